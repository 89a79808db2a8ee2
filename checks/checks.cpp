// The range-of-application check. Every bound is inclusive and compared as a float constant
// with the stored float value, so a value stored as the bound itself passes. The bounds are kept
// as the reports have them; their source is not stated. RNGCHK bounds the use of the ISO
// 5167-1:1991 discharge coefficient and expansion forms A and B (calc/correlations.hpp), RNGVC
// that of the vena-contracta correlation and its tap table.
#include "checks/checks.hpp"

#include "numeric/numeric.hpp"
#include "state/state.hpp"

namespace checks {

void RNGCHK(std::int32_t ITAP, float Dt, float dt, float BETA, float REDAV, const Message& message) {
    const bool corner = ITAP == Tap::corner;  // otherwise D and D/2 or flange taps

    if (dt < 12.5f) message("      絞り径(dt)が適用範囲を満足しません");

    if (Dt < 50.0f || Dt > (corner ? 1000.0f : 760.0f))
        message("      管内径(Dt)が適用範囲を満足しません");

    if (corner) {
        if (BETA < 0.23f || BETA > 0.8f) message("       BETA が適用範囲を満足しません");
    } else {
        if (BETA < 0.2f || BETA > 0.75f) message("      BETA が適用範囲を満足しません");
    }

    if (corner) {
        // The lowest Reynolds number of corner taps rises with the diameter ratio; outside
        // 0.23..0.8 (already reported) the 5000 of the smallest ratios applies.
        float lower = 5000.0f;  // BETA 0.23..0.45, and outside 0.23..0.8
        if (BETA > 0.45f && BETA <= 0.77f) lower = 10000.0f;
        else if (BETA > 0.77f && BETA <= 0.8f) lower = 20000.0f;
        if (REDAV < lower || REDAV > 1.0e8f) message("      Red(ﾚｲﾉﾙｽﾞ･ｽｳ)が適用範囲を外れています。");
    } else {
        // Lowest Reynolds number of D and D/2 and flange taps, 1260 beta^2 D with D in mm,
        // taken with the actual BETA even when it is out of range.
        using numeric::wide;
        numeric::begin();
        const float REMIN = numeric::store(((wide(Dt) * wide(BETA)) * wide(BETA)) * 1260.0f);
        if (REMIN > REDAV || REDAV > 1.0e8f) message("      Red(ﾚｲﾉﾙｽﾞ･ｽｳ)が適用範囲を外れています。");
    }
}

// ITAP is 4 here; the pipe bore checked is the one entered, at 20 deg C, and the orifice bore
// is not checked.
void RNGVC(float D20, float BETA, float REDAV, const Message& message) {
    if (D20 < 50.0f || D20 > 760.0f) message("      管内径が範囲を外れています。");
    if (BETA < 0.1f || BETA > 0.8f) message("      Beta が範囲を外れています。");
    if (REDAV < 6000.0f || REDAV > 1.0e7f) message("      レイノズル数が範囲を外れています。");
}

}  // namespace checks
