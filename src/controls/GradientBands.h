// Bands of the gradient progress bar: which colour fills which columns. Pure; any thread.
#pragma once
#include <cstdint>
#include <vector>

struct GradientBand {
    int left = 0;   // first column
    int right = 0;  // one past the last column
    std::uint32_t color = 0;  // COLORREF
};

// Filled width in pixels for `position` in [lower, upper] on a bar `width` wide; -1 when the
// bar shows only its background (position at or below lower, or above upper). An upper bound
// of 0 or less takes the fraction of the range instead of dividing by it.
int gradientLimit(int lower, int upper, int position, int width);

// The bands from `start` to `end` over `width` columns, stopping after the first band whose
// right edge passes `limit`; `backgroundFrom` receives where the background fill begins
// (`width` when every band is shown). Equal colours make one band.
std::vector<GradientBand> gradientBands(std::uint32_t start, std::uint32_t end, int width,
                                        int limit, int& backgroundFrom);
