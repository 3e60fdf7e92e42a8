// libFuzzer target for the context loader: any file of one of the six layout lengths, old
// layouts converted, every text of the image ending with a zero, and the image listed whole.
#include "core/ContextConversion.h"
#include "core/ContextDump.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kLayoutCount = sizeof kContextLayouts / sizeof kContextLayouts[0];

template <std::size_t N>
void checkEnds(const char (&field)[N]) {
    if (field[N - 1] != '\0') __builtin_trap();
}

}  // namespace

// The first byte picks the layout (its high bit keeps the input's own version word, so that
// mismatches are tried too; bit 6 lists the image); the rest fills the file, zero-padded to the
// layout's length.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t which = (data[0] & 0x3F) % kLayoutCount;
    const ContextLayout& layout = kContextLayouts[which];
    // Buffers of each layout's exact length (a read past the end still trips the sanitizer),
    // kept between runs: a fresh allocation of this size per run costs it far more than the
    // loader itself.
    static std::vector<unsigned char> files[kLayoutCount];
    static auto image = std::make_unique<ContextBlock>();
    std::vector<unsigned char>& file = files[which];
    file.assign(layout.length, 0);
    std::memcpy(file.data(), data + 1, std::min(size - 1, file.size()));
    if ((data[0] & 0x80) == 0) {
        const auto version = static_cast<std::uint32_t>(layout.version);
        std::memcpy(file.data(), &version, sizeof version);
    }
    if (BuildContextImage(file.data(), file.size(), *image) != ContextCheck::Ok) return 0;
    for (const ConnectionConfig& c : image->sender) {
        checkEnds(c.address);
        checkEnds(c.fileName);
        checkEnds(c.interfaceName);
        checkEnds(c.generator.fileToSend);
    }
    for (const ConnectionConfig& c : image->receiver) {
        checkEnds(c.address);
        checkEnds(c.fileName);
        checkEnds(c.interfaceName);
    }
    for (const LawRecord& law : image->volumeLaws.law) checkEnds(law.name);
    for (const LawRecord& law : image->delayLaws.law) checkEnds(law.name);
    // The list is slow beside the conversion: only inputs that ask for it (bit 6) are listed.
    if ((data[0] & 0x40) != 0 && DumpContext(*image).empty()) __builtin_trap();
    return 0;
}
