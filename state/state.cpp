#include "state/state.hpp"

#include "numeric/numeric.hpp"

namespace {

constexpr int kMmH2OPerKgCm2 = 10000;  // 1 Kg/cm2 = 10000 Kg/m2, taken as mmH2O

}  // namespace

// Rounded once, to the float that the calculation takes as its operand.
float working_pressure(std::int32_t IPUNIT, float P1) {
    if (IPUNIT != PressureUnit::kg_cm2) return P1;
    numeric::begin();
    return numeric::store(numeric::wide(P1) * kMmH2OPerKgCm2);
}
