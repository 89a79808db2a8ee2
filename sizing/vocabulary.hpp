#pragma once
// The conditions' table: each condition declared once, with its names in every face (the batch
// column, the public C++ member and Python keyword), its unit, what it is, the rule of its
// question and the State member it is stored in. read_conditions, the library's reading of
// orifice::Conditions, the batch's column names and the Python keywords are derived from it.

#include <array>
#include <cstdint>

#include <orifice/orifice.hpp>

#include "sizing/sizing.hpp"

namespace sizing {

// What the question of a code or a real accepts, and the reason a refused value is given.
struct Rule {
    bool (*code)(std::int32_t);
    bool (*real)(float);
    const char* refused;
};

struct ConditionRow {
    orifice::Condition word;  // the names, unit and text of the faces, and the public member
    Field field;
    // The State member it is stored in, of its kind.
    textio::Text20 State::*text;
    std::int32_t State::*code;
    float State::*real;
    Rule rule;
    bool wet_only;  // PHAI: read for a wet gas only
};
extern const std::array<ConditionRow, kFields> kConditions;

}  // namespace sizing
