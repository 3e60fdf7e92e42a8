// CReruzozizApp::ParseReruzozizCommandLine: the "-START:", "-STOP" and scenario-path forms.
#include "automaton/ReruzozizApp.h"

#include "common/TextHelpers.h"
#include "common/Trace.h"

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

// The scenario path of the command line: every double quote removed and, in the "-START:"
// form, every "-START:" (in any case). The path keeps its case: Linux file names are
// case-sensitive.
std::string scenarioPath(std::string_view text, bool startForm) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (startForm && startsWithNoCase(text.substr(i), kStartOption)) {
            i += kStartOption.size();
            continue;
        }
        if (text[i] != '"') out += text[i];
        ++i;
    }
    return out;
}

}  // namespace

void CReruzozizApp::ParseReruzozizCommandLine(std::string_view commandLine) {
    TraceWriter& trace = ReruzozizTrace();
    m_silent = true;
    const std::string text = plainTypography(commandLine);

    if (text.size() > 6) {
        trace.write(TraceLevel::Automation, "Automation Tool - Tiret: %x %x", static_cast<unsigned char>(text[0]),
                    static_cast<unsigned char>(kStartOption[0]));
        trace.write(TraceLevel::Automation, "Automation Tool - Guillemet: %x %x",
                    text.size() > 7 ? static_cast<unsigned char>(text[7]) : 0u, static_cast<unsigned char>('"'));
        if (startsWithNoCase(text, kStartOption)) {
            m_commandLineScenario = scenarioPath(text, true);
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

    m_commandLineScenario = scenarioPath(text, false);
    m_scenarioOnCommandLine = true;
    m_startOnLaunch = false;
    m_silent = false;
}

}  // namespace reruzoziz
