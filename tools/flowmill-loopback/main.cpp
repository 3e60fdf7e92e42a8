// flowmill-loopback: runs sender and receiver rows of a context on this machine without a
// window and prints what their runtime records and series counted, as one JSON object.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LoopbackDriver.h"
#include "LoopbackJson.h"
#include "LoopbackOptions.h"
#include "common/Trace.h"
#include "core/ContextFile.h"
#include "core/Settings.h"

// Exit status is 2 for bad options, context or settings, 1 for a run that was not clean or got
// stuck, and 0 otherwise.
int main(int argc, char** argv) {
    std::setlocale(LC_NUMERIC, "C");
    std::vector<std::string> args(argv + 1, argv + argc);
    LoopbackOptions options;
    std::string error;
    if (!ParseLoopbackOptions(args, options, error)) {
        std::fprintf(stderr, "flowmill-loopback: %s\n%s", error.c_str(), LoopbackUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(LoopbackUsage(), stdout);
        return 0;
    }
    if (options.contextFile.empty()) {
        g_Context = MakeLoopbackContext();
    } else if (const ContextReadResult r = ReadContextFile(options.contextFile, g_Context, error);
               r != ContextReadResult::Ok) {
        std::fprintf(stderr, "flowmill-loopback: cannot load the context '%s': %s\n", options.contextFile.c_str(),
                     ContextReadFailureText(r, error).c_str());
        return 2;
    }
    // Settings go on top of the loaded or built-in context, in the order given; the first failure
    // ends the program before anything runs.
    for (const RowSetting& s : options.settings) {
        if (!ApplyRowSetting(g_Context, s, error)) {
            std::fprintf(stderr, "flowmill-loopback: %s\n", error.c_str());
            return 2;
        }
    }
    // Sizes are checked only after the whole loop, because a later setting may change the protocol
    // or RTT option: 65,520 fits TCP but exceeds the 65,507 limit otherwise.
    if (!CheckSetSizes(g_Context, options.settings, error)) {
        std::fprintf(stderr, "flowmill-loopback: %s\n", error.c_str());
        return 2;
    }
    if (options.socketBuffer != 0) g_Context.socketReceiveBuffer = g_Context.socketSendBuffer = options.socketBuffer;
    if (options.tcpReceiveSize != 0) g_TcpReceiverPacketSize = options.tcpReceiveSize;
    FlowmillTrace().setMask(options.traceMask);

    // The driver receives just the row lists and the duration, so the globals above must be final
    // by now.
    LoopbackDriver driver(options.senders, options.receivers);
    const bool clean = driver.run(options.seconds);
    std::printf("%s\n", LoopbackJson(driver).c_str());
    // Needed before _Exit, which need not flush stdio buffers and could lose the JSON.
    std::fflush(stdout);
    // Skips the driver's destructor and static destructors, unlike the return below.
    if (driver.stuck()) std::_Exit(1);  // a worker still runs: nothing may wait for it
    return clean ? 0 : 1;
}
