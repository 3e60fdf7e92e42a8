// The statistical laws (uniform, exponential, Pareto, Gauss): their draws, bounds and the
// bucket probabilities the law graph plots. Any thread; draws use this thread's generator.
#pragma once
#include <cstdint>

#include "core/ContextBlock.h"

// Largest value RandomDraw returns; the laws' draw granularity.
constexpr std::uint32_t kRandomDrawMax = 32'767;

// One draw of `law` plus 0.5, clamped to [0, largest finite double]; 0 for an unknown kind.
// Callers keep the integer part, so the draw is rounded to the nearest integer.
double SampleLaw(const LawRecord& law);

// Smallest value the law gives: uniform and Pareto p1, exponential and Gauss 0. Never
// negative, never above the largest double; 0 for an unknown kind.
double GetLawMinimum(const LawRecord& law);
// Largest value the law gives (uniform p2, the others from the draw at the table's end).
// Never negative, never above the largest double; 0 for an unknown kind.
double GetLawMaximum(const LawRecord& law);

double GetExponentialMaximum(double lambda);
double GetParetoMaximum(double scale, double shape);
// Integer part of 0.5 + mean + 7 sd (the last tail entry), as a double.
double GetGaussMaximum(double mean, double sd);

// Probability that an exponential draw falls into the unit bucket (k - 0.5, k + 0.5].
double ExponentialBucketProbability(double lambda, double k);
// Probability, as a fraction, that a Pareto draw of scale `scale` and shape `shape` falls
// into the unit bucket around k; buckets wholly below the scale get 0.
double ParetoBucketProbability(double shape, double scale, double k);
// Normal density at k.
double GaussDensity(double mean, double sd, double k);

// A value 0..32767 from this thread's generator (seeded once, never per draw).
std::uint32_t RandomDraw();
// Steps the shared shift register of the Gauss sampler and returns the new state. Any
// thread: the step is one atomic update.
std::uint32_t NextShiftRegister();
// Puts the shift register back to its start state 0x80000000 (tests).
void ResetShiftRegister();

double DrawUniform(double low, double high);
double DrawExponential(double lambda);
double DrawPareto(double scale, double shape);
// Integer-valued result, saturated to the range of a 64-bit integer.
double DrawGauss(double mean, double sd);

// The draws for a given r (0..32767) or shift-register state c. Pure.
double uniformFromDraw(double low, double high, std::uint32_t r);
double exponentialFromDraw(double lambda, std::uint32_t r);
double paretoFromDraw(double scale, double shape, std::uint32_t r);
double gaussFromRegister(double mean, double sd, std::uint32_t c);
// Standard normal quantile z >= 0 for d, the distribution function of |z| scaled by 2^32
// (d >= 0x7FFFFFFF): table bisection and interpolation, tail pairs beyond z = 3.
double gaussZFromScaled(std::uint32_t d);
// Entry i (0..299) of the normal table: Phi(i / 100) to 4 decimals (5 where 4 would repeat
// the entry before) times 4,294,967,295.
std::uint32_t normalTableEntry(int i);
