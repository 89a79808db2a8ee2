// The material catalogue box and the material report lines.
//
// Widths count CP932 bytes: the half-width katakana middle dot "･" takes one column, the
// full-width "・", the full-width colon "：", kanji and kana take two.
#include "materials/materials.hpp"

namespace materials {

namespace {

using textio::Text;
using textio::X;

// Each line is 44 columns wide, so the right-hand frame lines up under the full-width title.
constexpr Text kCatalogue[] = {
    "********************************************",
    "*                                          *",
    "*  配管・オリフィス・ノズル・ベンチュリ管  *",
    "*  ----------  一  覧  表  --------------  *",
    "*                                          *",
    "*  1･･SS41P (SS41,SGP,STPG etc.)           *",
    "*  2･･SCPH2 (SCPH2,SCPH21,MCB etc.)        *",
    "*  3･･FC20  (FC20,FCBM,SC49,etc.)          *",
    "*  4･･SUS410(SUS410,SUS430,630,440A etc.)  *",
    "*  5･･SUS310(SUS310S,NAR-A,NAR-B etc.)     *",
    "*  6･･SUS304(SUS304,SUS309 etc.)           *",
    "*  7･･SUS316(SUS316,317,SUS347 etc.)       *",
    "*  8･･HC    (H-C etc.)                     *",
    "*  9･･TITAN (Titan etc.)                   *",
    "*                               May.26,92  *",
    "********************************************",
};

// The report texts of codes 1..9.
constexpr Text kReportText[] = {
    "SS41P(SS41 SGP STPG etc.)",
    "SCPH2(SCPH2 SCPH21 MCB etc.)",
    "FC20(FC20 FCBM SC49 etc.)",
    "SUS410(SUS410 SUS430 SUS630 SUS440A etc.)",
    "SUS310(SUS310S NAR-A NAR-B etc.)",
    "SUS304(SUS304 SUS309 etc.)",
    "SUS316(SUS316 SUS317 SUS347 etc.)",
    "HC(H-C etc.)",
    "TITAN(Titan etc.)",
};

// ' ' 6X label 13X text: the 16-column label puts the material text in column 36, where the
// other identification lines of the report place their values.
void report_line(textio::Io& io, int unit, Text label, std::int32_t code) {
    if (!valid(code)) return;
    io.record(unit, ' ', {X{6}, label, X{13}, kReportText[code - 1]});
}

}  // namespace

void MATLST(textio::Io& io, int unit) {
    io.box(unit, ' ', 1, kCatalogue);
    io.record(unit, ' ');  // a blank line under the box
}

void MATLNP(textio::Io& io, int unit, std::int32_t code) {
    report_line(io, unit, "配 管 の 材 質：", code);
}

void MATLNO(textio::Io& io, int unit, std::int32_t code) {
    report_line(io, unit, "オリフィス材質：", code);
}

}  // namespace materials
