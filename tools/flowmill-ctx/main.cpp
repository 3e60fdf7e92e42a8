// flowmill-ctx: writes the default context file, lists a context file's fields, or converts
// a context file of any supported layout to the current one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/Context.h"
#include "core/ContextDump.h"
#include "core/ContextFile.h"
#include "core/LoopbackContext.h"

namespace {

// Returns 2, which tells a wrong call apart from a failed read or write, which ends with 1.
int usage() {
    std::fputs("usage: flowmill-ctx default OUT\n"
               "       flowmill-ctx loopback OUT PORT [EXPORTDIR]\n"
               "       flowmill-ctx dump IN\n"
               "       flowmill-ctx convert IN OUT\n", stderr);
    return 2;
}

// False after naming the file and the reason on standard error; the caller must then not use
// `block`.
bool load(const char* path, ContextBlock& block) {
    std::string error;
    const ContextReadResult r = ReadContextFile(path, block, error);
    if (r == ContextReadResult::Ok) return true;
    std::fprintf(stderr, "flowmill-ctx: %s: %s\n", path, ContextReadFailureText(r, error).c_str());
    return false;
}

bool save(const char* path, const ContextBlock& block) {
    std::string error;
    if (SaveContextFile(path, block, error)) return true;
    std::fprintf(stderr, "flowmill-ctx: %s: %s\n", path, error.c_str());
    return false;
}

}  // namespace

// Each command is taken only with its exact number of arguments; any other call falls through to
// usage() at the end.
int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string command = argv[1];
    auto block = std::make_unique<ContextBlock>();
    if (command == "default" && argc == 3) {
        *block = MakeDefaultContext();
        return save(argv[2], *block) ? 0 : 1;
    }
    if (command == "loopback" && (argc == 4 || argc == 5)) {
        const long port = std::strtol(argv[3], nullptr, 10);
        // Text without a leading number gives 0 and is refused here, as is a number too large for
        // long. What passes fits the 16-bit cast below, so 65536 cannot turn into port 0.
        if (port < 1 || port > 65535) return usage();
        *block = MakeLoopbackContext(static_cast<std::uint16_t>(port), argc == 5 ? argv[4] : "");
        return save(argv[2], *block) ? 0 : 1;
    }
    if (command == "dump" && argc == 3) {
        if (!load(argv[2], *block)) return 1;
        std::fputs(DumpContext(*block).c_str(), stdout);
        return 0;
    }
    if (command == "convert" && argc == 4) {
        // A failed read ends the program before save() is reached, so OUT is left as it was.
        if (!load(argv[2], *block)) return 1;
        return save(argv[3], *block) ? 0 : 1;
    }
    return usage();
}
