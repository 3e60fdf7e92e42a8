// flowmill-scn: prints the lines of a scenario file, or converts an older scenario file to the
// current format.
#include "automaton/CommandLineText.h"
#include "automaton/ScenarioFile.h"
#include "automaton/ToolSettings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

using namespace reruzoziz;

namespace {

// Tabs beyond this are not printed: the editor never nests deeper, and the indent is file input.
constexpr int kMaxPrintedIndent = 64;

int usage() {
    std::fputs("usage: flowmill-scn dump FILE\n"
               "       flowmill-scn upgrade IN OUT\n",
               stderr);
    return 2;
}

// Times and units as the automation tool shows them, from the same settings.
void printPart(const std::vector<ScenarioLine>& lines, const LineTextOptions& options) {
    for (const ScenarioLine& line : lines) {
        const std::string tabs(static_cast<std::size_t>(std::clamp(line.indent, 0, kMaxPrintedIndent)), '\t');
        std::printf("%s%s\n", tabs.c_str(), GetLineText(line, options).c_str());
    }
}

ScenarioReadResult load(const char* path) {
    ScenarioReadResult r = ReadScenarioFile(path);
    if (!r.accepted) std::fprintf(stderr, "%s: %s\n", path, r.message.c_str());
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0) {
        const ScenarioReadResult r = load(argv[2]);
        if (!r.accepted) return 1;
        const LineTextOptions options = lineTextOptions(readToolSettings());
        printPart(r.document.senderLines, options);
        std::printf("--- receiver ---\n");
        printPart(r.document.receiverLines, options);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "upgrade") == 0) {
        const ScenarioReadResult r = load(argv[2]);
        if (!r.accepted) return 1;
        if (!WriteScenarioFile(argv[3], r.document)) {
            std::fprintf(stderr, "%s: %s\n", argv[3], std::strerror(errno));
            return 1;
        }
        std::fprintf(stderr, "%d line(s) converted\n", r.convertedLines);
        return 0;
    }
    return usage();
}
