#pragma once
// The arithmetic of the calculation, in one place.
//
// Every quantity the program keeps is a float. A formula widens each stored operand with
// wide(), is evaluated in x87 extended precision (long double) with the grouping of its
// equation, and is rounded once by store() when its result is kept. Decimal constants are float
// literals (0.0029f), which widen exactly where they meet a long double operand; whole numbers
// such as 10332 are exact as they are. A value carried on unrounded simply stays a long double.
//
// Failures: a division by zero, an invalid operation or an overflow (a result too large for a
// float included) ends the program at the step that stores it, and SQRT, LOG, EXP and POW of an
// argument without value end it with the math-error report; underflow becomes zero silently.
// The reports and their order belong to the text layer (textio::fp_store, textio::fp_sqrt ...).
//
// Testing the exception flags after every stored result costs more than the arithmetic itself
// (reading the x87 status word waits for the whole x87 pipeline). So calculate() runs first
// with `gathering` set: results are merely rounded and the standard functions raise their
// (sticky) exception flags, which are tested once at the end. Only if some flag is up does it
// run again, checked, from the same conditions; the formulas being deterministic, that run ends
// the program at the same first failing step, with the same report, as a checked run alone.

#include <cmath>

#include "textio.hpp"

namespace calc::numeric {

// False: every step is checked at once. True: the flags are gathered for one test at the end.
inline bool gathering = false;

// A stored float as the operand of an extended-precision formula (exact).
inline long double wide(float x) { return x; }

// The one rounding of a formula's result to the float that is kept.
inline float store(long double v) { return gathering ? static_cast<float>(v) : textio::fp_store(v); }
// The same for the one routine that works in double (the water-vapour volume).
inline float store(double v) { return gathering ? static_cast<float>(v) : textio::fp_store(v); }

// Square root, natural logarithm, exponential, in extended precision (double for the
// water-vapour volume only). There are no float overloads: an operand must be widened first.
inline long double SQRT(long double x) { return gathering ? std::sqrt(x) : textio::fp_sqrt(x); }
inline long double LOG(long double x) { return gathering ? std::log(x) : textio::fp_log(x); }
inline long double EXP(long double x) { return gathering ? std::exp(x) : textio::fp_exp(x); }
inline double LOG(double x) { return gathering ? std::log(x) : textio::fp_log(x); }
inline double EXP(double x) { return gathering ? std::exp(x) : textio::fp_exp(x); }
// x to the real power y, by exp and log.
inline double POW(double x, double y) { return gathering ? std::pow(x, y) : textio::fp_pow(x, y); }
float SQRT(float) = delete;
float LOG(float) = delete;
float EXP(float) = delete;

}  // namespace calc::numeric
