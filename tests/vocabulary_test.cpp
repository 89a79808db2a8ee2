// The conditions' table against what is written by hand beside it: the public struct
// orifice::Conditions, the help texts of the Python module and its type stub. Each member, each
// keyword, each column and each unit text of the table is found where a user reads it.
#include <orifice/orifice.hpp>

#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "python/docs.hpp"
#include "sizing/sizing.hpp"
#include "sizing/units.hpp"
#include "sizing/vocabulary.hpp"
#include "tests/support.hpp"

namespace {

using orifice::Condition;
using orifice::Conditions;

// The members of struct Conditions as the public header declares them, in order, each with the
// comment on its line.
struct Member {
    std::string name, comment;
};
std::vector<Member> public_members(const std::string& type = "Conditions") {
    const std::string header = test::read_file(std::string(ORIFICE_SOURCE_DIR) + "/include/orifice/orifice.hpp");
    const std::size_t open = header.find("struct " + type + " {");
    const std::size_t close = header.find("\n};", open);
    std::istringstream body(header.substr(open, close - open));
    const std::regex member(R"(^    [\w:<>]+ (\w+)(?: = [^;]+)?;\s*(?://\s*(.*))?$)");
    std::vector<Member> members;
    std::smatch m;
    for (std::string line; std::getline(body, line);)
        if (std::regex_match(line, m, member)) members.push_back({m[1], m[2]});
    return members;
}

TEST(Vocabulary, ThePublicStructHasEachConditionInTheTablesOrderWithItsColumnAndUnit) {
    const auto members = public_members();
    const auto& words = orifice::conditions();
    // After the conditions, the members that are not questions of the gas sizing: the pipe, the
    // units, the fluid's kind and a liquid's density.
    ASSERT_EQ(members.size(), words.size() + 4);
    EXPECT_EQ(members[words.size()].name, "pipe");
    EXPECT_EQ(members[words.size() + 1].name, "units");
    EXPECT_EQ(members[words.size() + 2].name, "fluid_kind");
    EXPECT_EQ(members[words.size() + 3].name, "density");
    for (std::size_t i = 0; i < words.size(); ++i) {
        SCOPED_TRACE(words[i].name);
        EXPECT_EQ(members[i].name, words[i].name);
        EXPECT_EQ(members[i].comment.substr(0, std::string(words[i].column).size()), words[i].column);
        EXPECT_NE(members[i].comment.find(words[i].unit), std::string::npos) << members[i].comment;
    }
}

TEST(Vocabulary, EachConditionIsGivenInItsOwnPublicMember) {
    // The members by hand, as the header declares them.
    const struct {
        const char* name;
        std::string Conditions::*text;
        double Conditions::*real;
    } texts_and_reals[] = {
        {"tag_no", &Conditions::tag_no, nullptr},  {"seiban", &Conditions::seiban, nullptr},
        {"fluid", &Conditions::fluid, nullptr},    {"qmax", nullptr, &Conditions::qmax},
        {"qav", nullptr, &Conditions::qav},        {"normal_density", nullptr, &Conditions::normal_density},
        {"humidity", nullptr, &Conditions::humidity}, {"temperature", nullptr, &Conditions::temperature},
        {"pressure", nullptr, &Conditions::pressure}, {"compressibility", nullptr, &Conditions::compressibility},
        {"viscosity", nullptr, &Conditions::viscosity}, {"kappa", nullptr, &Conditions::kappa},
        {"pipe_bore", nullptr, &Conditions::pipe_bore},
        {"differential_pressure", nullptr, &Conditions::differential_pressure},
    };
    std::size_t found = 0;
    for (const Condition& w : orifice::conditions())
        for (const auto& e : texts_and_reals)
            if (std::string(e.name) == w.name) {
                ++found;
                EXPECT_EQ(w.text, e.text) << w.name;
                EXPECT_EQ(w.real, e.real) << w.name;
            }
    EXPECT_EQ(found, std::size(texts_and_reals));
    // A code set by its condition is read back from the member of its name: gas wet 2, tap flange
    // 3, pressure_unit mmH2O 2, the materials SUS304 6 and TITAN 9.
    Conditions c;
    for (const Condition& w : orifice::conditions()) {
        if (w.kind != Condition::Kind::code) continue;
        const std::string name = w.name;
        const int code = name == "gas" || name == "pressure_unit" ? 2 : name == "tap" ? 3 : name == "pipe_material" ? 6 : 9;
        w.set_code(c, code);
        EXPECT_EQ(w.code_of(c), code) << name;
    }
    EXPECT_EQ(c.gas, orifice::Gas::wet);
    EXPECT_EQ(c.tap, orifice::Tap::flange);
    EXPECT_EQ(c.pressure_unit, orifice::PressureUnit::mmH2O);
    EXPECT_EQ(c.pipe_material, orifice::Material::SUS304);
    EXPECT_EQ(c.plate_material, orifice::Material::TITAN);
}

TEST(Vocabulary, TheBatchColumnsAreTheTablesColumnsInTheOrderOfTheQuestions) {
    const std::vector<std::string> columns = {"TAGNO", "SEIBAN", "FLUID", "IGAS", "ITAP", "QMAX", "QAV",
                                              "GAMMAN", "PHAI", "T1", "IPUNIT", "P1", "K", "IITA",
                                              "KAPPA", "IMATP", "D20", "IMATO", "DP"};
    ASSERT_EQ(orifice::conditions().size(), columns.size());
    for (std::size_t f = 0; f < columns.size(); ++f) {
        EXPECT_EQ(orifice::conditions()[f].column, columns[f]);
        EXPECT_EQ(sizing::kFieldNames[f], columns[f]);
    }
}

// The first line of a help text: the signature that help() shows.
std::string signature(const char* doc) { return std::string(doc).substr(0, std::string(doc).find('\n')); }

TEST(Vocabulary, ThePythonHelpNamesEachKeywordWithItsColumnAndUnit) {
    const std::string doc = size_doc;
    for (const Condition& w : orifice::conditions()) {
        SCOPED_TRACE(w.name);
        const std::regex keyword("[(, ]" + std::string(w.name) + "[,=)]");
        EXPECT_TRUE(std::regex_search(signature(size_doc), keyword));
        EXPECT_TRUE(std::regex_search(signature(rate_doc), keyword));
        // Its line in the list of conditions: the keyword first, then the column, then the unit.
        const std::regex line("\n    (?:\\w+, )*" + std::string(w.name) + "[ ,][^\n]*" + w.column + "[^\n]*");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(doc, m, line));
        EXPECT_NE(m.str().find(w.unit, m.str().find(w.column)), std::string::npos) << m.str();
        for (int n = 0; n < w.name_count; ++n) {
            const std::string named = "\"" + std::string(w.names[n].name) + "\" " + std::to_string(w.names[n].code);
            if (std::string(w.name) != "plate_material") {
                EXPECT_NE(doc.find(named), std::string::npos) << named;
            }
        }
    }
}

TEST(Vocabulary, TheTypeStubHasEachKeywordInEverySignature) {
    const std::string stub = test::read_file(std::string(ORIFICE_SOURCE_DIR) + "/python/orifice/__init__.pyi");
    std::vector<std::string> signatures;
    for (std::size_t at = 0; (at = stub.find("\ndef ", at)) != std::string::npos; ++at) {
        const std::string def = stub.substr(at, stub.find(") ->", at) - at);
        // The signatures of a gas's keywords: size() and rate() of one tag and of many (those of
        // steam, water and a liquid take the fluid's conditions alone).
        if ((def.rfind("\ndef size(", 0) == 0 || def.rfind("\ndef rate(", 0) == 0) && def.find("*,") != std::string::npos &&
            def.find("fluid_kind: FluidKind,") == std::string::npos)
            signatures.push_back(def);
    }
    ASSERT_EQ(signatures.size(), 4u);
    for (const std::string& def : signatures)
        for (const Condition& w : orifice::conditions()) {
            const std::regex keyword("[(, ]" + std::string(w.name) + ": [^,]*" +
                                     (w.kind == Condition::Kind::text   ? "str"
                                      : w.kind == Condition::Kind::code ? "Code"
                                                                        : "Number"));
            EXPECT_TRUE(std::regex_search(def, keyword)) << w.name << " in" << def;
        }
}

TEST(Vocabulary, EachUnitTextNamesTheLegacyUnitOfItsQuantityInTheTableOfUnits) {
    // The reals in units: the flows, the normal density, T1, P1 (its unit by IPUNIT), IITA, D20, DP.
    const std::set<std::string> in_units = {"QMAX", "QAV", "GAMMAN", "T1", "P1", "IITA", "D20", "DP"};
    for (const sizing::ConditionRow& row : sizing::kConditions) {
        SCOPED_TRACE(row.word.column);
        EXPECT_EQ(row.quantity.has_value(), in_units.count(row.word.column) == 1);
        EXPECT_EQ(row.legacy != nullptr, row.quantity.has_value());
        if (!row.quantity || row.field == sizing::P1) continue;
        // The text is a name of the legacy unit, or of one row of the same map ("deg C" of degC).
        const sizing::units::Unit* u = sizing::units::find(*row.quantity, row.word.unit);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->factor, row.legacy().factor);
        EXPECT_EQ(u->offset, row.legacy().offset);
        EXPECT_EQ(sizing::quantity_of(row.field), row.quantity);
    }
    EXPECT_EQ(&sizing::legacy_unit(sizing::P1, 1), sizing::units::find(sizing::units::Quantity::pressure, "kg/cm2 g"));
    EXPECT_EQ(&sizing::legacy_unit(sizing::P1, 2), sizing::units::find(sizing::units::Quantity::pressure, "mmH2O g"));
    // A result's unit text names a unit of its quantity.
    for (const sizing::ResultRow& r : sizing::kResultRows) {
        SCOPED_TRACE(r.word.name);
        EXPECT_EQ(r.quantity.has_value(), *r.word.unit != 0);
        if (r.quantity && std::string(r.word.name) != "PD" && std::string(r.word.name) != "GAMMA1" &&
            std::string(r.word.name) != "GAMMAD") {
            EXPECT_NE(sizing::units::find(*r.quantity, r.word.unit), nullptr);
        }
    }
}

TEST(Vocabulary, TheInstrumentsHaveTheirColumnKeywordAndMemberOnce) {
    const auto members = public_members("Instruments");
    const std::vector<std::string> columns = {"U_D20", "U_BORE", "U_DP", "U_RHO1"};
    ASSERT_EQ(members.size(), orifice::instruments().size());
    orifice::Instruments given;
    for (std::size_t k = 0; k < members.size(); ++k) {
        const orifice::Instrument& u = orifice::instruments()[k];
        SCOPED_TRACE(u.column);
        EXPECT_EQ(u.column, columns[k]);
        EXPECT_EQ(sizing::kInstrumentColumns[k], columns[k]);
        EXPECT_EQ(std::string(u.name), "u_" + members[k].name);
        EXPECT_EQ(members[k].comment.substr(0, columns[k].size()), columns[k]);
        given.*u.value = double(k);
        EXPECT_NE(signature(size_doc).find(std::string(u.name) + "=None"), std::string::npos);
        EXPECT_NE(signature(rate_doc).find(std::string(u.name) + "=None"), std::string::npos);
    }
    EXPECT_EQ(given.pipe_bore, 0);
    EXPECT_EQ(given.density, 3);
    // U_GIVEN names them in this order, by the bits 1 << k.
    EXPECT_EQ(sizing::given_names(0b1010), "U_BORE U_RHO1");
    EXPECT_EQ(sizing::given_names(0), "none");
}

TEST(Vocabulary, TheFormerCxxNamesStillReadTheRenamedMembers) {
    orifice::Rating r;
    r.dp.printed = "2640.83";
    r.dp_av.printed = "1000.00";
    r.qmax.printed = "1500.00";
    orifice::Iso2003 iso;
    iso.delta_bore_20_mm = 0.25;
    iso.delta_bore_20_pct = 0.5;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    EXPECT_EQ(r.dp_rated().printed, "2640.83");
    EXPECT_EQ(r.dp_av_rated().printed, "1000.00");
    EXPECT_EQ(r.qmax_rated().printed, "1500.00");
    EXPECT_EQ(iso.delta_mm(), 0.25);
    EXPECT_EQ(iso.delta_pct(), 0.5);
#pragma GCC diagnostic pop
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

TEST(Vocabulary, ThePublicResultsHaveEachColumnInTheTablesOrderWithItsUnit) {
    const auto members = public_members("Results");
    const std::vector<std::string> columns = {"GAMMA1", "GAMMAD", "PD",   "EPS",   "EAB2",  "AB2",  "BETA",
                                              "BETA2",  "C",      "ALPHA", "PIPE_T", "BORE_T", "BORE_20", "XU",
                                              "XD",     "PL",     "REDMX", "REDAV", "QCAL",  "E1",   "E2"};
    ASSERT_EQ(members.size(), orifice::kColumns.size());
    ASSERT_EQ(columns.size(), orifice::kColumns.size());
    for (std::size_t k = 0; k < members.size(); ++k) {
        const orifice::Column& col = orifice::kColumns[k];
        SCOPED_TRACE(col.name);
        EXPECT_EQ(col.name, columns[k]);
        EXPECT_EQ(sizing::kQuantities[k].column, columns[k]);
        EXPECT_EQ(members[k].name, lower(col.name));
        EXPECT_EQ(members[k].comment.substr(0, columns[k].size() + 2), columns[k] + ", ");
        EXPECT_NE(members[k].comment.find(col.unit), std::string::npos) << members[k].comment;
        EXPECT_NE(std::string(col.what).find(col.unit), std::string::npos) << col.what;
    }
    // Each column's member holds its own value.
    orifice::Results r;
    for (std::size_t k = 0; k < orifice::kColumns.size(); ++k) (r.*orifice::kColumns[k].value).value = double(k);
    EXPECT_EQ(r.gamma1.value, 0);
    EXPECT_EQ(r.c.value, 8);
    EXPECT_EQ(r.bore_20.value, 12);
    EXPECT_EQ(r.e2.value, 20);
}

TEST(Vocabulary, TheTypeStubHasEachResultAsAnAttribute) {
    const std::string stub = test::read_file(std::string(ORIFICE_SOURCE_DIR) + "/python/orifice/__init__.pyi");
    const std::size_t open = stub.find("class _Results:");
    ASSERT_NE(open, std::string::npos);
    const std::string body = stub.substr(open, stub.find("\n\n", open) + 1 - open);
    for (const orifice::Column& col : orifice::kColumns)
        EXPECT_NE(body.find("\n    " + lower(col.name) + ": Optional[float]\n"), std::string::npos) << col.name;
}

}  // namespace
