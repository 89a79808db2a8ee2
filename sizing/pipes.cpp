// The lookup of a pipe in the tables, the bore it gives a tag, and the listing of the tables.
#include "sizing/pipes.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <utility>
#include <vector>

namespace sizing::pipes {

const std::array<Standard, 5> kStandards = {{
    {"JIS G 3452", "SGP"},
    {"JIS G 3454", "STPG"},
    {"JIS G 3459", "SUS-TP"},
    {"ASME B36.10M", "welded and seamless wrought steel"},
    {"ASME B36.19M", "stainless steel"},
}};

namespace {

// A text without the blanks and tabs around it.
std::string_view stripped(std::string_view t) {
    const std::size_t b = t.find_first_not_of(" \t"), e = t.find_last_not_of(" \t");
    return b == std::string_view::npos ? std::string_view() : t.substr(b, e - b + 1);
}

// A name given, as a refusal repeats it: the text itself when it is a short line of printable
// ASCII, as every key of the tables is; else `otherwise`, so that no outside bytes of any
// encoding reach a status.
std::string echo(std::string_view given, const char* otherwise) {
    given = stripped(given);
    bool plain = !given.empty() && given.size() <= 20;
    for (const char c : given) plain = plain && c >= 0x20 && c < 0x7F;
    return plain ? std::string(given) : otherwise;
}

bool is_sgp(const Standard& s) { return std::string_view(s.name) == "JIS G 3452"; }

// The order of the schedules as the standards list them: by their number (5S with 5), then STD,
// XS and XXS.
int schedule_rank(std::string_view schedule) {
    int number = 0;
    const auto [end, error] = std::from_chars(schedule.data(), schedule.data() + schedule.size(), number);
    if (error == std::errc() && end != schedule.data()) return number;
    return schedule == "STD" ? 1000 : schedule == "XS" ? 1001 : schedule == "XXS" ? 1002 : 0;
}

}  // namespace

const Standard* standard_named(std::string_view name) {
    for (const Standard& s : kStandards)
        if (is_named(name, s.name)) return &s;
    return nullptr;
}

std::string unknown_standard(std::string_view name) {
    std::string why = stripped(name).empty() ? "the standard is empty; it is one of "
                                             : "the standard " + echo(name, "given") + " is not one of ";
    for (const Standard& s : kStandards) why.append(&s == kStandards.data() ? "" : ", ").append(s.name);
    return why;
}

std::string mm(std::int32_t hundredths) {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%02d", hundredths / 100, hundredths % 100);
    return text;
}

std::string label(const Row& row) {
    std::string l = row.standard;
    l += std::string_view(row.standard).starts_with("ASME") ? " NPS " : " ";
    l += row.size;
    const std::string_view schedule = row.schedule;
    if (schedule != "-") (l += schedule.front() >= '0' && schedule.front() <= '9' ? " Sch" : " ") += schedule;
    return l;
}

const Row* find(const Name& pipe, std::string& refusal) {
    const Standard* standard = standard_named(pipe.standard);
    if (!standard) {
        refusal = unknown_standard(pipe.standard);
        return nullptr;
    }
    const std::string name = standard->name;
    if (stripped(pipe.size).empty()) {
        refusal = "the size is empty";
        return nullptr;
    }
    // The rows of the size, whose schedules a refusal names.
    std::vector<const Row*> sized;
    const bool no_schedule = stripped(pipe.schedule).empty() || stripped(pipe.schedule) == "-";
    for (const Row& r : rows()) {
        if (name != r.standard || !is_named(pipe.size, r.size)) continue;
        if (is_sgp(*standard) ? no_schedule : is_named(pipe.schedule, r.schedule)) return &r;
        sized.push_back(&r);
    }
    if (sized.empty()) {
        refusal = name + " has no size " + echo(pipe.size, "of that name");
        return nullptr;
    }
    if (is_sgp(*standard)) {
        refusal = name + " (SGP) has one wall a size and no schedule: the schedule is empty or -, not " +
                  echo(pipe.schedule, "another");
        return nullptr;
    }
    std::stable_sort(sized.begin(), sized.end(),
                     [](const Row* a, const Row* b) { return schedule_rank(a->schedule) < schedule_rank(b->schedule); });
    std::string schedules;
    for (const Row* r : sized) schedules.append(schedules.empty() ? "" : ", ").append(r->schedule);
    const std::string size = name + " " + sized.front()->size;
    if (stripped(pipe.schedule).empty()) refusal = size + " needs a schedule (" + schedules + ")";
    else refusal = size + " has no schedule " + echo(pipe.schedule, "of that name") + " (only " + schedules + ")";
    return nullptr;
}

std::string bore(const Name& pipe, bool given, float& d20, std::string& check) {
    std::string refusal;
    const Row* row = find(pipe, refusal);
    if (!row) return refusal;
    if (given) {
        // Both to the nearest micrometre: the table's ID is a whole number of them.
        const std::int64_t d20_um = std::llround(double{d20} * 1000), id_um = std::int64_t{row->id} * 10;
        if (d20_um - id_um > kAgreementUm || id_um - d20_um > kAgreementUm) {
            char typed[32];
            const std::string_view d(typed, static_cast<std::size_t>(std::to_chars(typed, typed + sizeof typed, d20).ptr - typed));
            return "D20 " + std::string(d) + " and " + label(*row) + " (ID " + mm(row->id) +
                   " mm) differ by more than 0.005 mm";
        }
    } else if (const char* why = read_decimal(D20, mm(row->id), d20)) {
        return why;  // no ID of the tables is refused by D20's rule
    }
    if (!row->confirmed) check = std::string(kField) + ": " + label(*row) + " rests on one source";
    return {};
}

std::string listing(const Standard* only) {
    std::string out;
    char line[128];
    std::snprintf(line, sizeof line, "%-12s  %-5s  %-8s  %7s  %7s  %7s\n", "standard", "size", "schedule", "OD mm",
                  "wall mm", "ID mm");
    out += line;
    // By standard, then by size (the outside diameter grows with it), then by schedule.
    std::vector<const Row*> listed;
    for (const Row& r : rows())
        if (!only || std::string_view(only->name) == r.standard) listed.push_back(&r);
    const auto order = [](const Row* r) {
        return std::tuple(standard_named(r->standard) - kStandards.data(), r->od, schedule_rank(r->schedule));
    };
    std::stable_sort(listed.begin(), listed.end(), [&](const Row* a, const Row* b) { return order(a) < order(b); });
    for (const Row* row : listed) {
        const Row& r = *row;
        std::snprintf(line, sizeof line, "%-12s  %-5s  %-8s  %7s  %7s  %7s%s\n", r.standard, r.size, r.schedule,
                      mm(r.od).c_str(), mm(r.wall).c_str(), mm(r.id).c_str(), r.confirmed ? "" : "  one source");
        out += line;
    }
    return out;
}

}  // namespace sizing::pipes
