// libFuzzer target for both programs' command lines: the first byte picks the program, the rest
// is its arguments, one per line (FlowmillV2) or its whole command line (Reruzoziz).
#include "automaton/ReruzozizApp.h"
#include "core/CommandLine.h"
#include "core/FlowmillApp.h"
#include "platform/EventLog.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Any zero byte in the field is enough; it need not be the last one.
template <std::size_t N>
void checkEnds(const char (&field)[N]) {
    if (std::memchr(field, '\0', N) == nullptr) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Replaces the event log's sink once per process with one that drops its messages, so parsing
    // bad options doesn't write to the log on each run.
    static const bool quiet = [] {
        platform::SetEventLogSink([](const std::string&, const std::string&) {});
        return true;
    }();
    (void)quiet;
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 1) == 0) {
        std::vector<std::string> arguments;
        // The <= gives one empty argument for empty text and a last empty one after a closing
        // newline: "a\n" yields "a" and "". Without a further newline, end becomes text.size(), so
        // start passes it and the loop stops.
        for (std::size_t start = 0; start <= text.size();) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            arguments.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        auto app = std::make_unique<CFlowmillApp>();
        app->ParseCommandLineOptions(arguments);
        checkEnds(app->m_StartupContext);
        checkEnds(app->m_ReruzozizPath);
        // Runs on the object just parsed, so it sees whatever odd mix of options the input has
        // set.
        commandLineLetsStartGoOn(*app);
    } else {
        auto app = std::make_unique<reruzoziz::CReruzozizApp>();
        app->ParseReruzozizCommandLine(text);
    }
    return 0;
}
