// Statistical laws: draws, bounds and bucket probabilities.
#include "core/Laws.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <random>

#include "platform/Random.h"

namespace {

constexpr std::uint32_t kShiftRegisterStart = 0x80000000u;
constexpr std::uint32_t kUpperHalf = 0x7FFFFFFFu;
// One below the first tail pair's phi: a larger d is answered from kTail, the rest from the normal
// table.
constexpr std::uint32_t kTailStart = 0xFFAACD9Cu;
constexpr int kNormalEntries = 300;
// A Gauss law that almost never gives a non-negative value must not hold its caller forever.
constexpr int kMaxGaussRedraws = 10'000;

// One register serves all threads, so the Gauss sequence a thread sees depends on the draws of the
// others. The start must not be zero, since zero steps to zero.
std::atomic<std::uint32_t> g_shiftRegister{kShiftRegisterStart};

struct TailPair {
    double z;
    std::uint32_t phi;
};
// phi must rise strictly, because gaussZFromScaled divides by the unsigned difference of two
// neighbours.
constexpr std::array<TailPair, 9> kTail{{
    {3.0, 0xFFAACD9Du},
    {3.291, 0xFFDF3B63u},
    {3.891, 0xFFFCB922u},
    {4.417, 0xFFFFAC1Cu},
    {4.892, 0xFFFFF79Bu},
    {5.327, 0xFFFFFF28u},
    {5.731, 0xFFFFFFE9u},
    {6.109, 0xFFFFFFFCu},
    {7.0, 0xFFFFFFFFu},
}};

std::array<std::uint32_t, kNormalEntries> buildNormalTable() {
    std::array<std::uint32_t, kNormalEntries> t{};
    for (int i = 0; i < kNormalEntries; ++i) {
        // Phi(z) is erfc(-z / sqrt 2) / 2. Entry 0 becomes 0x7FFFFFFF, the smallest d
        // gaussFromRegister passes, so its lookups never fall before the table.
        const double phi = 0.5 * std::erfc(-(i / 100.0) / std::sqrt(2.0));
        double value = std::round(phi * 1e4) / 1e4;
        // Near z = 3 four decimals repeat a value; a fifth keeps the table strictly rising,
        // which the interpolation divides by.
        if (i > 0 && static_cast<std::uint32_t>(value * 4'294'967'295.0) <= t[i - 1])
            value = std::round(phi * 1e5) / 1e5;
        t[i] = static_cast<std::uint32_t>(value * 4'294'967'295.0);
    }
    return t;
}

const std::array<std::uint32_t, kNormalEntries>& normalTable() {
    static const auto table = buildNormalTable();
    return table;
}

// Negative and NaN become 0; beyond the largest double becomes the largest double.
double clampBound(double v) {
    if (!(v > 0.0)) return 0.0;
    return std::min(v, DBL_MAX);
}

double truncSaturated(double v) {
    // Largest double below 2^63, so the result still fits a signed 64-bit integer.
    constexpr double kI64Max = 9.2233720368547748e18;
    if (std::isnan(v)) return 0.0;
    return std::trunc(std::clamp(v, -kI64Max, kI64Max));
}

}  // namespace

std::uint32_t normalTableEntry(int i) {
    return normalTable()[static_cast<std::size_t>(std::clamp(i, 0, kNormalEntries - 1))];
}

double uniformFromDraw(double low, double high, std::uint32_t r) {
    // Both ends can occur: r = 0 gives low, r = 32,767 gives high. The span is cut into 32,767
    // steps, so 0 to 65,534 yields even numbers only.
    return low + (high - low) * r / static_cast<double>(kRandomDrawMax);
}

double exponentialFromDraw(double lambda, std::uint32_t r) {
    // Inverts the survival function exp(-lambda x), with r / 32,767 as the probability: r = 32,767
    // gives 0, r = 1 about 10.4 / lambda, and r = 0 would be infinite.
    return -std::log(r / static_cast<double>(kRandomDrawMax)) / lambda;
}

double paretoFromDraw(double scale, double shape, std::uint32_t r) {
    const double u = r / static_cast<double>(kRandomDrawMax);
    // Equals scale / (1 - u)^(1 / shape): r = 0 gives the scale itself, and r = 32,767 would take
    // the logarithm of zero.
    return scale * std::exp(-std::log(1.0 - u) / shape);
}

double gaussZFromScaled(std::uint32_t d) {
    if (d > kTailStart) {
        std::size_t i = 0;
        while (kTail[i].phi < d) ++i;  // the last pair is 0xFFFFFFFF, so this ends
        // A d equal to the first phi returns here, so the i - 1 below never wraps.
        if (kTail[i].phi == d || i == 0) return kTail[i].z;
        const TailPair& lo = kTail[i - 1];
        const TailPair& hi = kTail[i];
        return lo.z + (hi.z - lo.z) * (static_cast<double>(d) - lo.phi) / (hi.phi - lo.phi);
    }
    const auto& t = normalTable();
    // First entry above d, less one: entry f <= d < entry f+1, f at most 298.
    const auto above = std::upper_bound(t.begin(), t.end(), d);
    const int f = std::clamp(static_cast<int>(above - t.begin()) - 1, 0, kNormalEntries - 2);
    const double lo = t[static_cast<std::size_t>(f)];
    const double hi = t[static_cast<std::size_t>(f) + 1];
    if (hi <= lo) return f / 100.0;
    return (f + (d - lo) / (hi - lo)) / 100.0;
}

// A c in the lower half is complemented and its z subtracted instead of added, which mirrors the
// upper half. With mean 100 and sd 10, c = 0xC0000000 lies at 0.75 of the range, z is about
// 0.6745, and 107.245 truncates to 107.
double gaussFromRegister(double mean, double sd, std::uint32_t c) {
    const bool upper = c >= kUpperHalf;
    const std::uint32_t d = upper ? c : ~c;
    const double z = gaussZFromScaled(d);
    return truncSaturated(upper ? 0.5 + mean + sd * z : 0.5 + mean - sd * z);
}

std::uint32_t RandomDraw() {
    std::uniform_int_distribution<std::uint32_t> dist(0, kRandomDrawMax);
    return dist(platform::ThreadRandom());
}

std::uint32_t NextShiftRegister() {
    std::uint32_t state = g_shiftRegister.load(std::memory_order_relaxed);
    std::uint32_t next;
    // Feedback from bits 0, 10, 30 and 31 enters at the top, so 0x80000000 becomes 0xC0000000. A
    // failed exchange reloads state, and the step is computed again from the other thread's value.
    do {
        const std::uint32_t bit =
            (state ^ (state >> 10) ^ (state >> 30) ^ (state >> 31)) & 1u;
        next = (bit << 31) | (state >> 1);
    } while (!g_shiftRegister.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return next;
}

void ResetShiftRegister() {
    g_shiftRegister.store(kShiftRegisterStart, std::memory_order_relaxed);
}

double DrawUniform(double low, double high) { return uniformFromDraw(low, high, RandomDraw()); }

double DrawExponential(double lambda) {
    std::uint32_t r;
    do r = RandomDraw();
    while (r == 0);
    return exponentialFromDraw(lambda, r);
}

double DrawPareto(double scale, double shape) {
    std::uint32_t r;
    do r = RandomDraw();
    while (r == kRandomDrawMax);
    return paretoFromDraw(scale, shape, r);
}

double DrawGauss(double mean, double sd) {
    return gaussFromRegister(mean, sd, NextShiftRegister());
}

double SampleLaw(const LawRecord& law) {
    double x = 0.0;
    switch (static_cast<LawKind>(law.kind)) {
    case LawKind::Uniform: x = DrawUniform(law.p1, law.p2); break;
    case LawKind::Exponential: x = DrawExponential(law.p1); break;
    case LawKind::Pareto: x = DrawPareto(law.p1, law.p2); break;
    case LawKind::Gauss:
        // DrawGauss gives whole numbers, so the 0.5 added at the end leaves their integer part
        // alone. Values between -1 and 0 have already truncated to zero and are kept; lower ones
        // are drawn again, and after 10,000 redraws 0 is taken.
        x = DrawGauss(law.p1, law.p2);
        for (int i = 0; x < 0.0 && i < kMaxGaussRedraws; ++i) x = DrawGauss(law.p1, law.p2);
        if (x < 0.0) x = 0.0;
        break;
    default: return 0.0;
    }
    return clampBound(x + 0.5);
}

double GetExponentialMaximum(double lambda) {
    // The draw for r = 1, the smallest that DrawExponential accepts: lambda 0.001 gives about
    // 10,397.
    return -std::log(1.0 / kRandomDrawMax) / lambda;
}

double GetParetoMaximum(double scale, double shape) {
    // The point exceeded with probability one in a million: shape 2 gives about 1,000 times the
    // scale.
    return scale * std::exp(-std::log(1.0 - 0.999999) / shape);
}

double GetGaussMaximum(double mean, double sd) { return truncSaturated(0.5 + mean + sd * 7.0); }

double GetLawMinimum(const LawRecord& law) {
    switch (static_cast<LawKind>(law.kind)) {
    case LawKind::Uniform:
    case LawKind::Pareto: return clampBound(law.p1);
    default: return 0.0;
    }
}

double GetLawMaximum(const LawRecord& law) {
    switch (static_cast<LawKind>(law.kind)) {
    case LawKind::Uniform: return clampBound(law.p2);
    case LawKind::Exponential: return clampBound(GetExponentialMaximum(law.p1));
    case LawKind::Pareto: return clampBound(GetParetoMaximum(law.p1, law.p2));
    case LawKind::Gauss: return clampBound(GetGaussMaximum(law.p1, law.p2));
    default: return 0.0;
    }
}

double ExponentialBucketProbability(double lambda, double k) {
    // Difference of the survival function at the two bucket edges. At k = 0 the bucket is cut to
    // 0..0.5, so lambda 1 gives 0.393 there and 0.383 at k = 1.
    if (k - 0.5 > 0.0) return std::exp(-(k - 0.5) * lambda) - std::exp(-(k + 0.5) * lambda);
    return 1.0 - std::exp(-0.5 * lambda);
}

// Shape comes before scale here, unlike in DrawPareto. With scale 10 and shape 1, k = 9 gives 0, k
// = 10 gives 1 - 10 / 10.5 = 0.048, as the scale cuts the bucket, and k = 11 gives 10 / 10.5 - 10
// / 11.5 = 0.083.
double ParetoBucketProbability(double shape, double scale, double k) {
    if (scale < k - 0.5) return std::pow(scale / (k - 0.5), shape) - std::pow(scale / (k + 0.5), shape);
    if (scale >= k + 0.5) return 0.0;  // draws never fall below the scale
    return 1.0 - std::pow(scale / (k + 0.5), shape);
}

double GaussDensity(double mean, double sd, double k) {
    // For a bucket one unit wide the density at k approximates its probability; sd must not be 0.
    const double dk = k - mean;
    return std::exp(-dk * dk / (2.0 * sd * sd)) / (sd * std::sqrt(2.0 * M_PI));
}
