// Checked floating-point evaluation: the exception flags and the checked math functions.
#include "numeric/numeric.hpp"

#include <cfenv>

#include "textio/stops.hpp"

namespace numeric {

namespace {

constexpr int kReported = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

using textio::math_error;
using textio::MathFailure;

}  // namespace

// Clears the flags of both units directly: fnclex for x87, the six flag bits of MXCSR for SSE.
// feclearexcept(FE_ALL_EXCEPT) does the same by saving and reloading the whole x87 environment,
// which costs as much as a tenth of a whole calculation.
// MXCSR is loaded again only when a reported flag is up in it (loading it waits for the
// operations before it); its inexact, underflow and denormal flags are never read.
void begin() {
    unsigned int mxcsr;
    asm volatile("fnclex\n\tstmxcsr %0" : "=m"(mxcsr) : : "memory");
    if ((mxcsr & kReported) == 0) return;
    mxcsr &= ~0x3fu;
    asm volatile("ldmxcsr %0" : : "m"(mxcsr) : "memory");
}

// The reported flags of both units, read directly as fetestexcept reads them (the x87 status
// word and MXCSR keep them in the same bits as FE_*), without the call into the math library
// that each checked store would otherwise make.
namespace {

int raised_flags() {
    unsigned short status;
    unsigned int mxcsr;
    asm volatile("fnstsw %0\n\tstmxcsr %1" : "=m"(status), "=m"(mxcsr) : : "memory");
    return static_cast<int>(status | mxcsr) & kReported;
}

}  // namespace

bool raised() { return raised_flags() != 0; }

// An x87 trap would stop at the first faulting operation; of several flags raised within one
// stored formula, a division by zero or an invalid operation comes before the overflow they
// may lead to.
void check() {
    const int raised = raised_flags();
    if (raised == 0) return;
    if (raised & FE_DIVBYZERO) textio::arithmetic_exception(textio::Arith::divide_by_zero);
    if (raised & FE_INVALID) textio::arithmetic_exception(textio::Arith::invalid);
    textio::arithmetic_exception(textio::Arith::overflow);
}

// The volatile store keeps the rounding to float ahead of the flag test.
float checked_store(long double v) {
    volatile float stored = static_cast<float>(v);
    check();
    return stored;
}

float checked_store(double v) {
    volatile float stored = static_cast<float>(v);
    check();
    return stored;
}

// Each function first reports any exception still pending from the operations that formed its
// argument, then its own failure.
namespace {

template <class T>
T sqrt_of(T x) {
    check();
    if (x < 0) math_error("sqrt", MathFailure::domain);
    return std::sqrt(x);
}

template <class T>
T log_of(T x) {
    check();
    if (x < 0) math_error("log", MathFailure::domain);
    if (x == 0) math_error("log", MathFailure::sing);
    return std::log(x);
}

template <class T>
T exp_of(T x) {
    check();
    const T r = std::exp(x);
    if (std::isinf(r)) math_error("exp", MathFailure::overflow);
    return r;
}

}  // namespace

long double checked_sqrt(long double x) { return sqrt_of(x); }
long double checked_log(long double x) { return log_of(x); }
long double checked_exp(long double x) { return exp_of(x); }
double checked_log(double x) { return log_of(x); }
double checked_exp(double x) { return exp_of(x); }

// x to the real power y: a negative base with a power that is not whole is outside the domain,
// zero to a negative power is a singularity, a result beyond double is an overflow.
double checked_pow(double x, double y) {
    check();
    if (x < 0 && std::trunc(y) != y) math_error("pow", MathFailure::domain);
    if (x == 0 && y < 0) math_error("pow", MathFailure::sing);
    const double r = std::pow(x, y);
    if (std::isinf(r)) math_error("pow", MathFailure::overflow);
    return r;
}

}  // namespace numeric
