#include "state/state.hpp"

#include "numeric/numeric.hpp"

float working_pressure(std::int32_t IPUNIT, float P1) {
    if (IPUNIT != PressureUnit::kg_cm2) return P1;
    numeric::begin();
    return numeric::store(numeric::wide(P1) * 10000);
}
