#pragma once
// The pipe tables: a pipe named by its standard, nominal size and schedule gives the pipe bore D20
// as the table's inside diameter. JIS G 3452 (SGP), G 3454 (STPG) and G 3459 (SUS-TP), ASME
// B36.10M and B36.19M; the rows, their sources and checks in tests/data/pipe-tables/.
//
// A pipe is found by its key alone, matched as a name (letter case aside, blanks around it
// ignored): a pair that its table lacks is refused, never answered by interpolation, by the
// nearest size or by the row of another standard (JIS and ASME outside diameters differ below
// 100A: 15A is 21.7 mm, NPS 1/2 21.3 mm).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sizing/sizing.hpp"

namespace sizing::pipes {

// One row of a table; lengths in hundredths of a millimetre, ID = OD - 2 wall.
struct Row {
    const char* standard;  // "JIS G 3454", "ASME B36.10M"
    const char* size;      // JIS "100A"; ASME the NPS, "1 1/4"
    const char* schedule;  // "40", "10S", "STD"; "-" for SGP, which has one wall a size
    std::int32_t od, wall, id;
    bool confirmed;  // false: the row rests on one source (or on one of two that disagree)
};
// The rows of every table, JIS then ASME, in the tables' order.
std::span<const Row> rows();

// The standards with the grade of pipe they cover, in the order of rows().
struct Standard {
    const char* name;
    const char* grade;
};
extern const std::array<Standard, 5> kStandards;
// The standard that `name` names, or none.
const Standard* standard_named(std::string_view name);
// The refusal of a name that is none of them: "the standard X is not one of JIS G 3452, ...".
std::string unknown_standard(std::string_view name);

// A pipe as a caller names it; the schedule of SGP is empty or "-".
struct Name {
    std::string_view standard, size, schedule;
};
// The pipe's row, or nullptr with the reason in `refusal`.
const Row* find(const Name& pipe, std::string& refusal);
// The pipe of a row as the messages name it: "JIS G 3454 400A Sch40", "JIS G 3452 100A",
// "ASME B36.10M NPS 4 Sch40", "ASME B36.10M NPS 4 STD".
std::string label(const Row& row);
// A length of the table in mm with its 2 decimals: "102.26".
std::string mm(std::int32_t hundredths);

// The field of a refused pipe, and of its check message.
inline constexpr const char* kField = "PIPE";
// How far a D20 given with a pipe may stand from the table's ID, in micrometres: each is taken to
// the nearest micrometre, and they agree within 0.005 mm.
inline constexpr std::int64_t kAgreementUm = 5;

// The bore D20 of a tag that names its pipe: without a D20 given (`given` false) the table's ID,
// read as the D20 question reads it typed; with one, that D20, which must agree with the ID. The
// refusal, or empty; a row that rests on one source sets `check` to its message ("PIPE: JIS G
// 3454 400A Sch40 rests on one source"), which comes first in the tag's check.
std::string bore(const Name& pipe, bool given, float& d20, std::string& check);

// The batch form's pipe columns, whose cells sizing::read_row reads (RowCells::pipe).
inline constexpr std::array<const char*, 3> kColumns = {"PIPE_STANDARD", "PIPE_SIZE", "PIPE_SCHEDULE"};

// The table as `orifice --pipes` lists it: one line a row (standard, size, schedule, OD, wall and
// ID in mm, and "one source" where the row rests on one), of every standard or of one.
std::string listing(const Standard* only = nullptr);

}  // namespace sizing::pipes
