// The properties of water and steam through the library, as the Python face hands them over: the
// first 16 bytes are the pressure and the temperature as two doubles (of the machine's order),
// the rest the names of the pressure unit and the temperature unit separated by the byte 0x1F.
//
// Checked: steam_properties returns, never throws; a refusal names one of its fields and a rule,
// an unknown unit's rule lists the accepted names; a computed state has a region of 1 or 2 and
// viscosity, kappa and speed of sound finite and above 0 (the density 0 or more), and a saturation temperature,
// when it has one, on the saturation line (273.15 K to 647.096 K); the names in capitals give
// the same answer.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <orifice/orifice.hpp>

namespace {

[[noreturn]] void fail(const char* what, std::string_view input) {
    std::fprintf(stderr, "broken invariant: %s\ninput (%zu bytes): ", what, input.size());
    for (unsigned char c : input) std::fprintf(stderr, "%02x", c);
    std::fprintf(stderr, "\n");
    std::abort();
}

bool positive(double v) { return std::isfinite(v) && v > 0; }

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (size < 16) return 0;
    double p = 0, T = 0;
    std::memcpy(&p, data, 8);
    std::memcpy(&T, data + 8, 8);
    const std::string_view names = input.substr(16);
    const std::size_t split = names.find('\x1f');
    orifice::SteamUnits units;
    units.pressure = names.substr(0, split);
    if (split != std::string_view::npos) units.temperature = names.substr(split + 1);

    const orifice::SteamProperties s = orifice::steam_properties(p, T, units);
    if (s.status == orifice::Status::refused) {
        const std::string& f = s.refusal.field;
        if (f != "pressure" && f != "temperature" && f != "state" && f != "pressure_unit" && f != "temperature_unit")
            fail("a refusal of no field of the call", input);
        if (s.refusal.rule.empty()) fail("a refusal without its rule", input);
        if ((f == "pressure_unit" || f == "temperature_unit") && s.refusal.rule.rfind("not one of the units K", 0) != 0 &&
            s.refusal.rule.rfind("not one of the units Pa a", 0) != 0)
            fail("an unknown unit without the accepted names", input);
    } else {
        if (s.status != orifice::Status::ok) fail("neither computed nor refused", input);
        if (s.region != 1 && s.region != 2) fail("a region other than 1 and 2", input);
        // The density of a pressure near 0 may be 0 as a double.
        if (!(std::isfinite(s.density) && s.density >= 0) || !positive(s.viscosity) || !positive(s.kappa) ||
            !positive(s.speed_of_sound))
            fail("a property not finite and above 0", input);
        if (s.t_sat && !(*s.t_sat >= 273.15 - 1e-6 && *s.t_sat <= 647.096 + 1e-6)) fail("a saturation temperature off the line", input);
    }
    const orifice::SteamProperties again = orifice::steam_properties(p, T, {upper(units.pressure), upper(units.temperature)});
    if (again.status != s.status || again.refusal.field != s.refusal.field || again.refusal.rule != s.refusal.rule ||
        (s.status == orifice::Status::ok && std::memcmp(&again.density, &s.density, sizeof s.density) != 0))
        fail("the names in capitals answer otherwise", input);
    return 0;
}
