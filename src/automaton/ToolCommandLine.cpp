// CReruzozizApp::ParseReruzozizCommandLine: the "-START:", "-STOP" and scenario-path forms.
#include "automaton/ReruzozizApp.h"

#include "common/TextHelpers.h"
#include "common/Trace.h"
#include "platform/AbsolutePath.h"

#include <array>
#include <cstdio>
#include <strings.h>

namespace reruzoziz {

namespace {

constexpr std::string_view kStartOption = "-START:";
constexpr std::array<std::string_view, 2> kOptionList = {"-START:", "-STOP"};

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && ::strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// The scenario path of the command line: the text after the leading option as given (Linux
// file names may hold any of the marks the options forgive, and keep their case), without its
// enclosing quotes, made absolute against the folder the tool was started in.
std::string scenarioPath(std::string_view text, std::size_t optionLength) {
    return platform::absolutePath(std::string(withoutEnclosingQuotes(text.substr(optionLength))));
}

}  // namespace

void CReruzozizApp::ParseReruzozizCommandLine(std::string_view commandLine) {
    TraceWriter& trace = ReruzozizTrace();
    m_silent = true;
    // Options are found in the plain form (a pasted line may hold typographic dashes and
    // quotes); the path is taken from the line as given.
    const std::string text = plainTypography(commandLine);

    if (text.size() > 6) {
        trace.write(TraceLevel::Automation, "Automation Tool - Tiret: %x %x", static_cast<unsigned char>(text[0]),
                    static_cast<unsigned char>(kStartOption[0]));
        trace.write(TraceLevel::Automation, "Automation Tool - Guillemet: %x %x",
                    text.size() > 7 ? static_cast<unsigned char>(text[7]) : 0u, static_cast<unsigned char>('"'));
        if (startsWithNoCase(text, kStartOption)) {
            // "-START:" after a dash of one or three bytes.
            m_commandLineScenario =
                scenarioPath(commandLine, dashLength(commandLine, isUtf8(commandLine)) + kStartOption.size() - 1);
            m_startOnLaunch = true;
            m_scenarioOnCommandLine = true;
            return;
        }
    }

    if (text.size() < 5) {
        char message[64];
        std::snprintf(message, sizeof message, "Parameter [%s] is invalid (size < 5 bytes)", text.c_str());
        trace.reportEvent(message);
        trace.writeText(TraceLevel::General, message);
        std::printf("%s\n", message);
        std::fflush(stdout);
        return;
    }

    const std::string head = text.substr(0, 5);
    trace.write(TraceLevel::Automation, "no START command line parameter found");
    trace.write(TraceLevel::Automation, "Command line parameter found:[%s] (length:%d)", head.c_str(),
                static_cast<int>(head.size()));
    for (const std::string_view option : kOptionList) {
        trace.write(TraceLevel::Automation, "Command line parameter list: %.*s (length:%d)",
                    static_cast<int>(option.size()), option.data(), static_cast<int>(option.size()));
        if (option == "-STOP" && ::strncasecmp(head.c_str(), option.data(), 5) == 0) {
            trace.write(TraceLevel::Automation, "STOP command line parameter found");
            m_stopOption = true;
            return;
        }
        trace.write(TraceLevel::Automation, "No matching");
    }

    m_commandLineScenario = scenarioPath(commandLine, 0);
    m_scenarioOnCommandLine = true;
    m_startOnLaunch = false;
    m_silent = false;
}

}  // namespace reruzoziz
