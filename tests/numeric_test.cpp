// Checked floating-point evaluation: the reports of the math functions and of the arithmetic
// exceptions, and the flags cleared at the start of a calculation.
#include <cfenv>
#include <functional>

#include "numeric/numeric.hpp"
#include "tests/support.hpp"

using namespace numeric;
using test::run_in_process;

namespace {

// One failing evaluation together with the exit status and the report it must end with.
struct MathCase {
    std::function<void()> f;
    // 1 when a math function reports; for an arithmetic exception, 128 plus the last digit of the
    // code, so M6103 gives 131.
    int status;
    const char* report;
};

TEST(CheckedMath, FailuresEndWithTheirReports) {
    // The divisions by it run before the checked function is entered, which therefore finds their
    // exception already pending.
    const long double zero = 0;
    const MathCase cases[] = {
        {[] { checked_sqrt(-1.0L); }, 1, "M6201: MATH\r\n- sqrt: DOMAIN error"},
        {[] { checked_log(-1.0L); }, 1, "M6201: MATH\r\n- log: DOMAIN error"},
        {[] { checked_log(0.0L); }, 1, "M6202: MATH\r\n- log: SING error"},
        {[] { checked_exp(20000.0L); }, 1, "M6203: MATH\r\n- exp: OVERFLOW error"},
        {[] { checked_pow(-2.0, 0.5); }, 1, "M6201: MATH\r\n- pow: DOMAIN error"},
        {[] { checked_pow(0.0, -1.0); }, 1, "M6202: MATH\r\n- pow: SING error"},
        {[] { checked_pow(1e300, 5.0); }, 1, "M6203: MATH\r\n- pow: OVERFLOW error"},
        {[&] { checked_store(1.0L / zero); }, 131, "M6103: MATH\r\n- floating-point error: divide by 0"},
        {[&] { checked_store(zero / zero); }, 129, "M6101: MATH\r\n- floating-point error: invalid"},
        {[] { checked_store(1e39L); }, 132, "M6104: MATH\r\n- floating-point error: overflow"},
        {[] { checked_store(1e300); }, 132, "M6104: MATH\r\n- floating-point error: overflow"},
        // A division by zero inside the argument of a math function is reported first.
        {[&] { checked_log(1e6L / zero); }, 131, "M6103: MATH\r\n- floating-point error: divide by 0"},
    };
    for (const MathCase& c : cases) {
        // begin() comes first so that a flag left by earlier arithmetic cannot be reported in
        // place of the case's own.
        auto o = run_in_process("", [&](textio::Io&) {
            begin();
            c.f();
        });
        EXPECT_EQ(o.status, c.status) << c.report;
        EXPECT_EQ(o.err, std::string("\r\nrun-time error ") + c.report + "\r\n");
    }
}

TEST(CheckedMath, ValidArgumentsAndUnderflowPassSilently) {
    begin();
    EXPECT_EQ(checked_sqrt(4.0L), 2.0L);
    EXPECT_EQ(checked_exp(0.0L), 1.0L);
    EXPECT_EQ(checked_log(1.0L), 0.0L);
    // e^-20000 is about 1e-8686, too small even for an x87 long double; 1e-50 fits one and
    // underflows only on becoming a float.
    EXPECT_EQ(checked_store(checked_exp(-20000.0L)), 0.0f);  // underflow is zero, no report
    EXPECT_EQ(checked_store(1e-50L), 0.0f);
    // 0.1 has no exact binary form, so this store rounds, and inexactness must not be reported.
    EXPECT_EQ(checked_store(0.1L), 0.1f);
}

TEST(CheckedMath, BeginClearsTheFlagsOfBothUnits) {
    // volatile keeps the operations at run time; folded by the compiler, they would raise no
    // flags.
    volatile long double x87_zero = 0;
    volatile double sse_zero = 0;
    volatile double sse_big = 1e300;
    volatile long double a = 1.0L / x87_zero;  // x87: divide by zero
    volatile double b = sse_zero / sse_zero;   // SSE: invalid
    volatile double c = sse_big * sse_big;     // SSE: overflow
    (void)a, (void)b, (void)c;
    // Without this check the test could pass with nothing for begin() to clear.
    ASSERT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW),
              FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
    begin();
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
    EXPECT_EQ(checked_store(0.1L), 0.1f) << "nothing pending after begin()";
}

}  // namespace
