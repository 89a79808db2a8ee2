// Checked floating-point evaluation and the math-error and arithmetic-exception reports.
#include <cfenv>
#include <cmath>

#include "textio.hpp"
#include "textio_internal.hpp"

namespace textio {

namespace {

constexpr int kReported = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

}  // namespace

void math_error(const char* function, MathFailure kind) {
    static const char* const kinds[] = {"", ": DOMAIN error", ": SING error", ": OVERFLOW error"};
    const int n = static_cast<int>(kind);
    throw ProgramEnd{1, stop_report("M620" + std::to_string(n), "MATH",
                                    std::string(function) + kinds[n])};
}

void arithmetic_exception(Arith kind) {
    const int nn = static_cast<int>(kind);
    const char* reason = kind == Arith::invalid          ? "invalid"
                         : kind == Arith::divide_by_zero ? "divide by 0"
                                                         : "overflow";
    throw ProgramEnd{128 + nn, stop_report("M610" + std::to_string(nn), "MATH",
                                           std::string("floating-point error: ") + reason)};
}

// Clears the flags of both units directly: fnclex for x87, the six flag bits of MXCSR for SSE.
// feclearexcept(FE_ALL_EXCEPT) does the same by saving and reloading the whole x87 environment,
// which costs as much as a tenth of a whole calculation.
void fp_begin() {
    unsigned int mxcsr;
    asm volatile("fnclex\n\tstmxcsr %0" : "=m"(mxcsr) : : "memory");
    mxcsr &= ~0x3fu;
    asm volatile("ldmxcsr %0" : : "m"(mxcsr) : "memory");
}

// An x87 trap would stop at the first faulting operation; of several flags raised within one
// stored formula, a division by zero or an invalid operation comes before the overflow they
// may lead to.
void fp_check() {
    const int raised = std::fetestexcept(kReported);
    if (raised == 0) return;
    if (raised & FE_DIVBYZERO) arithmetic_exception(Arith::divide_by_zero);
    if (raised & FE_INVALID) arithmetic_exception(Arith::invalid);
    arithmetic_exception(Arith::overflow);
}

// The volatile store keeps the rounding to float ahead of the flag test.
float fp_store(long double v) {
    volatile float stored = static_cast<float>(v);
    fp_check();
    return stored;
}

float fp_store(double v) {
    volatile float stored = static_cast<float>(v);
    fp_check();
    return stored;
}

namespace {

template <class T>
T checked_sqrt(T x) {
    fp_check();
    if (x < 0) math_error("sqrt", MathFailure::domain);
    return std::sqrt(x);
}

template <class T>
T checked_log(T x) {
    fp_check();
    if (x < 0) math_error("log", MathFailure::domain);
    if (x == 0) math_error("log", MathFailure::sing);
    return std::log(x);
}

template <class T>
T checked_exp(T x) {
    fp_check();
    const T r = std::exp(x);
    if (std::isinf(r)) math_error("exp", MathFailure::overflow);
    return r;
}

}  // namespace

long double fp_sqrt(long double x) { return checked_sqrt(x); }
long double fp_log(long double x) { return checked_log(x); }
long double fp_exp(long double x) { return checked_exp(x); }
double fp_sqrt(double x) { return checked_sqrt(x); }
double fp_log(double x) { return checked_log(x); }
double fp_exp(double x) { return checked_exp(x); }

// x to the real power y: a negative base with a power that is not whole is outside the domain,
// zero to a negative power is a singularity, a result beyond double is an overflow.
double fp_pow(double x, double y) {
    fp_check();
    if (x < 0 && std::trunc(y) != y) math_error("pow", MathFailure::domain);
    if (x == 0 && y < 0) math_error("pow", MathFailure::sing);
    const double r = std::pow(x, y);
    if (std::isinf(r)) math_error("pow", MathFailure::overflow);
    return r;
}

}  // namespace textio
