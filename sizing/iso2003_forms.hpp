#pragma once
// Inside the sizing only (no face includes it): the reasons and the uncertainty of the ISO
// 5167-2:2003 calculation in the sizing's own types, shared by the 2003 numbers of a gas tag and
// the sizing of steam, water and liquids.

#include "calc/iso2003.hpp"
#include "sizing/sizing.hpp"

namespace sizing::iso2003_forms {

inline NoResult why(calc::iso2003::NoRating r) {
    using calc::iso2003::NoRating;
    switch (r) {
        case NoRating::bore_not_smaller: return NoResult::bore_not_smaller;
        case NoRating::pressure: return NoResult::pressure;
        case NoRating::no_root: return NoResult::no_root;
        case NoRating::not_finite: return NoResult::not_finite;
        case NoRating::none: break;
    }
    return NoResult::none;
}

inline NoResult why(calc::iso2003::NoBore r) {
    using calc::iso2003::NoBore;
    switch (r) {
        case NoBore::pressure: return NoResult::pressure;
        case NoBore::no_root: return NoResult::no_root;
        case NoBore::not_finite: return NoResult::not_finite;
        case NoBore::none: break;
    }
    return NoResult::none;
}

// The 2003 uncertainty of a converged bore or rating.
inline Uncertainty uncertainty(const calc::iso2003::Iso2003Line& c, const calc::iso2003::Bore& b, const Instruments& u) {
    const calc::iso2003::Uncertainty x = calc::iso2003::uncertainty(c, b, {u.D, u.d, u.dp, u.rho1});
    return {x.stated, x.given, x.U_C, x.U_EPS, x.U_QM};
}

}  // namespace sizing::iso2003_forms
