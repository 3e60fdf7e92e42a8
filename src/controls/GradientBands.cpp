/*
 * Works out in whole pixels how far a progress bar is filled and which colour each strip of the
 * fill takes. The width from gradientLimit serves gradientBands as its limit, and the fill ends
 * with the band that crosses it.
 */
#include "controls/GradientBands.h"

#include <algorithm>
#include <cstdlib>

namespace {
int channel(std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }
}  // namespace

int gradientLimit(int lower, int upper, int position, int width) {
    if (position <= lower || position > upper) return -1;
    float fraction = 0.0f;
    if (upper > 0) {
        fraction = static_cast<float>(position) / static_cast<float>(upper);
    } else {
        // position > lower and position <= upper, so the span is positive.
        fraction = static_cast<float>(static_cast<long long>(position) - lower) /
                   static_cast<float>(static_cast<long long>(upper) - lower);
    }
    // Position 50 with bounds 0 and 100 on 200 columns gives 100. A negative position under a
    // positive upper bound gives a negative product, which the clamp turns into 0, distinct from
    // the -1 above.
    const float x = fraction * static_cast<float>(width);
    return std::clamp(static_cast<int>(x), 0, std::max(width, 0));
}

std::vector<GradientBand> gradientBands(std::uint32_t start, std::uint32_t end, int width,
                                        int limit, int& backgroundFrom) {
    std::vector<GradientBand> bands;
    backgroundFrom = std::max(width, 0);
    if (width <= 0) return bands;
    const int d[3] = {channel(end, 0) - channel(start, 0), channel(end, 8) - channel(start, 8),
                      channel(end, 16) - channel(start, 16)};
    // Equal colours have no difference to spread: one band of the start colour.
    const int n = std::max({std::abs(d[0]), std::abs(d[1]), std::abs(d[2]), 1});
    // From 0xE4E4E4 to 0x646464 each channel falls by 128, so n is 128; on 256 columns each band
    // is 2 wide and one shade darker. With limit 100 the last band made covers 100 to 102.
    const float w = static_cast<float>(width) / static_cast<float>(n);
    float inc[3];
    for (int k = 0; k < 3; ++k) inc[k] = static_cast<float>(d[k]) / static_cast<float>(n);
    bands.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        GradientBand b;
        // Both edges come from the same product, so a band starts exactly where the previous one
        // ended; with more bands than columns some are empty.
        b.left = static_cast<int>(static_cast<float>(i) * w);
        b.right = static_cast<int>(static_cast<float>(i + 1) * w);
        std::uint32_t rgb = 0;
        for (int k = 0; k < 3; ++k) {
            const int v = static_cast<int>(static_cast<float>(channel(start, 8 * k)) +
                                           static_cast<float>(i) * inc[k]);
            rgb |= static_cast<std::uint32_t>(v & 0xFF) << (8 * k);
        }
        b.color = rgb;
        bands.push_back(b);
        if (b.right > limit) {
            backgroundFrom = b.right;
            break;
        }
    }
    return bands;
}
