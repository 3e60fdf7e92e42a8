// libFuzzer entry for the HTML label's parser: outside bytes as UTF-8 and as Latin-1 text.
#include "controls/XHtmlParser.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const auto n = static_cast<qsizetype>(size);
    for (const QString& text : {QString::fromUtf8(bytes, n), QString::fromLatin1(bytes, n)}) {
        for (const HtmlRun& run : parseXHtml(text, 0x000000, 0xFFFFFF)) {
            if (run.sizeDelta < -200 || run.sizeDelta > 200 || run.ruleSize < 0) __builtin_trap();
        }
    }
    return 0;
}
