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
// The text layer writes both reports (textio/stops.hpp).
//
// Testing the exception flags after every stored result costs more than the arithmetic itself
// (reading the x87 status word waits for the whole x87 pipeline). So evaluate() runs a sequence
// of formulas first with the flags gathered: results are merely rounded and the standard
// functions raise their (sticky) exception flags, which are tested once at the end. Only if some
// flag is up does it run the formulas again, checked, from the same inputs; the formulas being
// deterministic, that run ends the program at the same first failing step, with the same report,
// as a checked run alone.

#include <cmath>

namespace numeric {

// False: every step is checked at once. True: the flags are gathered for one test at the end.
// Per thread, as the exception flags are, so that several threads may calculate at once.
inline thread_local bool gathering = false;

// Clears the exception flags of the x87 unit, and those of the SSE unit when a division by zero,
// an invalid operation or an overflow is among them (the others are never read).
void begin();
// Ends the program with the arithmetic-exception report of a flag raised since begin().
void check();
// True when a division by zero, an invalid operation or an overflow was raised since begin().
bool raised();

// The checked forms, used when the flags are not gathered.
float checked_store(long double v);
float checked_store(double v);
long double checked_sqrt(long double x);
long double checked_log(long double x);
long double checked_exp(long double x);
double checked_log(double x);
double checked_exp(double x);
double checked_pow(double x, double y);

// A stored float as the operand of an extended-precision formula (exact).
inline long double wide(float x) { return x; }

// The one rounding of a formula's result to the float that is kept.
inline float store(long double v) { return gathering ? static_cast<float>(v) : checked_store(v); }
// The same for the one routine that works in double (the water-vapour volume).
inline float store(double v) { return gathering ? static_cast<float>(v) : checked_store(v); }

// Square root, natural logarithm, exponential, in extended precision (double for the
// water-vapour volume only). There are no float overloads: an operand must be widened first.
inline long double SQRT(long double x) { return gathering ? std::sqrt(x) : checked_sqrt(x); }
inline long double LOG(long double x) { return gathering ? std::log(x) : checked_log(x); }
inline long double EXP(long double x) { return gathering ? std::exp(x) : checked_exp(x); }
inline double LOG(double x) { return gathering ? std::log(x) : checked_log(x); }
inline double EXP(double x) { return gathering ? std::exp(x) : checked_exp(x); }
// x to the real power y, by the C library's pow.
inline double POW(double x, double y) { return gathering ? std::pow(x, y) : checked_pow(x, y); }
float SQRT(float) = delete;
float LOG(float) = delete;
float EXP(float) = delete;

// Runs `formulas` from cleared flags, gathered; if a flag is raised, calls `reset` to restore
// the inputs and runs them again checked, which ends the program at the first failing step.
template <class Formulas, class Reset>
void evaluate(Formulas&& formulas, Reset&& reset) {
    begin();
    {
        struct Gathered {
            Gathered() { gathering = true; }
            ~Gathered() { gathering = false; }
        } scope;
        formulas();
    }
    if (!raised()) return;
    reset();
    begin();
    formulas();
}

}  // namespace numeric
