// Tables of mean linear thermal-expansion coefficients (1/deg C), one per material code. Their
// source is not stated; the values are kept as the reports have them. No range is checked: a
// temperature beyond a table takes its end row.
#include <span>

#include "materials/materials.hpp"

namespace materials {

namespace {

struct Row {
    float theta;  // tabulated temperature, deg C
    float a;      // mean linear expansion coefficient, 1/deg C
};

// 1 SS41P (SS41, SGP, STPG)
constexpr Row kSS41P[] = {
    {0.0f, 1.080e-5f},   {20.0f, 1.096e-5f},  {40.0f, 1.110e-5f},  {60.0f, 1.123e-5f},
    {80.0f, 1.136e-5f},  {100.0f, 1.150e-5f}, {120.0f, 1.163e-5f}, {140.0f, 1.177e-5f},
    {160.0f, 1.191e-5f}, {180.0f, 1.208e-5f}, {200.0f, 1.225e-5f}, {220.0f, 1.240e-5f},
    {240.0f, 1.256e-5f}, {260.0f, 1.270e-5f}, {280.0f, 1.285e-5f}, {300.0f, 1.299e-5f},
    {320.0f, 1.313e-5f}, {340.0f, 1.328e-5f}, {400.0f, 1.390e-5f}, {500.0f, 1.430e-5f},
    {600.0f, 1.470e-5f},
};

// 2 SCPH2 (SCPH2, SCPH21, MCB)
constexpr Row kSCPH2[] = {
    {0.0f, 1.240e-5f},   {20.0f, 1.249e-5f},  {40.0f, 1.260e-5f},  {60.0f, 1.271e-5f},
    {80.0f, 1.281e-5f},  {100.0f, 1.314e-5f}, {120.0f, 1.324e-5f}, {140.0f, 1.335e-5f},
    {160.0f, 1.343e-5f}, {180.0f, 1.350e-5f}, {200.0f, 1.357e-5f}, {220.0f, 1.368e-5f},
    {240.0f, 1.379e-5f}, {260.0f, 1.390e-5f}, {280.0f, 1.397e-5f}, {300.0f, 1.404e-5f},
    {320.0f, 1.412e-5f}, {340.0f, 1.419e-5f},
};

// 3 FC20 (FC20, FCBM, SC49)
constexpr Row kFC20[] = {
    {0.0f, 9.80e-6f},    {20.0f, 9.90e-6f},   {40.0f, 1.001e-5f},  {60.0f, 1.012e-5f},
    {80.0f, 1.023e-5f},  {100.0f, 1.034e-5f}, {120.0f, 1.044e-5f}, {140.0f, 1.055e-5f},
    {160.0f, 1.066e-5f}, {180.0f, 1.077e-5f}, {200.0f, 1.087e-5f}, {220.0f, 1.098e-5f},
    {240.0f, 1.109e-5f}, {260.0f, 1.120e-5f}, {280.0f, 1.135e-5f}, {300.0f, 1.149e-5f},
    {320.0f, 1.164e-5f}, {340.0f, 1.178e-5f},
};

// 4 SUS410 (SUS410, SUS430, SUS630, SUS440A)
constexpr Row kSUS410[] = {
    {0.0f, 9.55e-6f},    {20.0f, 9.62e-6f},   {40.0f, 9.69e-6f},   {60.0f, 9.76e-6f},
    {80.0f, 9.84e-6f},   {100.0f, 9.91e-6f},  {120.0f, 9.98e-6f},  {140.0f, 1.005e-5f},
    {160.0f, 1.016e-5f}, {180.0f, 1.027e-5f}, {200.0f, 1.038e-5f}, {220.0f, 1.048e-5f},
    {240.0f, 1.059e-5f}, {260.0f, 1.070e-5f}, {280.0f, 1.081e-5f}, {300.0f, 1.092e-5f},
    {320.0f, 1.102e-5f}, {340.0f, 1.132e-5f},
};

// 5 SUS310 (SUS310S, NAR-A, NAR-B)
constexpr Row kSUS310[] = {
    {0.0f, 1.355e-5f},   {20.0f, 1.362e-5f},  {40.0f, 1.369e-5f},  {60.0f, 1.376e-5f},
    {80.0f, 1.383e-5f},  {100.0f, 1.391e-5f}, {120.0f, 1.398e-5f}, {140.0f, 1.405e-5f},
    {160.0f, 1.419e-5f}, {180.0f, 1.434e-5f}, {200.0f, 1.448e-5f}, {220.0f, 1.456e-5f},
    {240.0f, 1.463e-5f}, {260.0f, 1.470e-5f}, {280.0f, 1.485e-5f}, {300.0f, 1.499e-5f},
    {320.0f, 1.514e-5f}, {340.0f, 1.528e-5f},
};

// 6 SUS304 (SUS304, SUS309): rows at 316 where SUS316 and HC have 315.
constexpr Row kSUS304[] = {
    {-184.0f, 1.33e-5f}, {-73.0f, 1.33e-5f}, {-17.8f, 1.48e-5f}, {21.0f, 1.57e-5f},
    {100.0f, 1.73e-5f},  {316.0f, 1.78e-5f}, {538.0f, 1.84e-5f}, {650.0f, 1.89e-5f},
};

// 7 SUS316 (SUS316, SUS317, SUS347)
constexpr Row kSUS316[] = {
    {0.0f, 1.58e-5f},   {100.0f, 1.60e-5f}, {315.0f, 1.62e-5f},
    {538.0f, 1.75e-5f}, {650.0f, 1.85e-5f}, {816.0f, 2.00e-5f},
};

// 8 HC (H-C)
constexpr Row kHC[] = {
    {0.0f, 1.13e-5f},   {100.0f, 1.13e-5f}, {315.0f, 1.27e-5f},
    {427.0f, 1.31e-5f}, {538.0f, 1.34e-5f}, {650.0f, 1.40e-5f},
};

// 9 TITAN: one coefficient for every temperature; with a single row its temperature never
// decides anything.
constexpr Row kTITAN[] = {
    {0.0f, 8.4e-6f},
};

constexpr std::span<const Row> kTables[] = {
    kSS41P, kSCPH2, kFC20, kSUS410, kSUS310, kSUS304, kSUS316, kHC, kTITAN,
};

// Step lookup without interpolation: a row's coefficient holds from the previous tabulated
// temperature, exclusive, up to its own, inclusive; outside the table the nearer end row holds.
float lookup(std::span<const Row> rows, float t) {
    if (t <= rows.front().theta) return rows.front().a;
    for (std::size_t k = 1; k < rows.size(); ++k)
        if (rows[k].theta >= t) return rows[k].a;
    return rows.back().a;
}

}  // namespace

void MATEXP(std::int32_t code, float t, float& coefficient) {
    if (!valid(code)) return;
    coefficient = lookup(kTables[code - 1], t);
}

}  // namespace materials
