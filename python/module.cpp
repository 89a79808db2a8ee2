// The Python module orifice: the sizing of one flow tag, or of many in one call, by the C++
// library, with the digits of the program's report. Python values are taken here and handed to
// orifice::size as they are; every rule of what a condition accepts stays in the library.
#include <Python.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <orifice/orifice.hpp>

#include "python/docs.hpp"

namespace py = pybind11;

namespace {

// ---------------------------------------------------------------------------------------------
// The errors, classes of the module made once at import and kept for the life of the process.

PyObject* input_error = nullptr;
PyObject* calculation_error = nullptr;
PyObject* no_bore_error = nullptr;  // a CalculationError

struct Keyword;
const char* keyword_of_column(const std::string& column);

// "qmax" for a single tag, "qmax[3]" for the fourth of many.
std::string where(const char* name, Py_ssize_t index) {
    return index < 0 ? std::string(name) : std::string(name) + "[" + std::to_string(index) + "]";
}

// An InputError instance: the message, then the batch column and the rule as attributes, with
// the keyword and the tag's index in a call of many when the error is one of size().
py::object make_input_error(const std::string& field, const std::string& rule, const char* keyword,
                            Py_ssize_t index) {
    std::string message = keyword ? where(keyword, index) + " (" + field + "): " + rule : field + ": " + rule;
    py::object e = py::reinterpret_steal<py::object>(PyObject_CallFunction(input_error, "s", message.c_str()));
    if (!e) throw py::error_already_set();
    e.attr("field") = field;
    e.attr("rule") = rule;
    e.attr("keyword") = keyword ? py::object(py::str(keyword)) : py::none();
    e.attr("index") = index < 0 ? py::none() : py::object(py::int_(index));
    return e;
}

// A CalculationError instance: the two lines of the report the program would end with, its code
// and exit status.
py::object make_calculation_error(const orifice::Failure& f, Py_ssize_t index) {
    std::string message = (index < 0 ? "" : "tag " + std::to_string(index) + ": ") + f.lines[0] + "\n" + f.lines[1];
    if (!f.cause.empty()) message += "\n" + f.cause;
    py::object e = py::reinterpret_steal<py::object>(
        PyObject_CallFunction(calculation_error, "s", message.c_str()));
    if (!e) throw py::error_already_set();
    e.attr("code") = f.code;
    e.attr("lines") = py::make_tuple(f.lines[0], f.lines[1]);
    e.attr("exit_status") = f.exit_status;
    e.attr("cause") = f.cause;
    e.attr("index") = index < 0 ? py::none() : py::object(py::int_(index));
    return e;
}

// A NoBoreError instance: a sizing whose result has no plate. The message is the batch's status,
// reason the rule; the program itself does not stop, so code is empty, lines the status and an
// empty line, and exit_status 0.
py::object make_no_bore_error(const std::string& reason, const std::string& status, Py_ssize_t index) {
    std::string message = (index < 0 ? "" : "tag " + std::to_string(index) + ": ") + status;
    py::object e = py::reinterpret_steal<py::object>(PyObject_CallFunction(no_bore_error, "s", message.c_str()));
    if (!e) throw py::error_already_set();
    e.attr("reason") = reason;
    e.attr("code") = "";
    e.attr("lines") = py::make_tuple(status, "");
    e.attr("exit_status") = 0;
    e.attr("index") = index < 0 ? py::none() : py::object(py::int_(index));
    return e;
}

// Of qmax and differential_pressure a rating takes exactly one: the field of its refusal, and
// the InputError of a tag that gives both or neither.
constexpr const char* kQmaxOrDp = "QMAX, DP";
constexpr const char* kExactlyOne = "give exactly one";
py::object make_exactly_one_error(Py_ssize_t index) {
    const std::string keywords = where("qmax", index) + ", " + where("differential_pressure", index);
    py::object e = py::reinterpret_steal<py::object>(
        PyObject_CallFunction(input_error, "s", (keywords + ": " + kExactlyOne).c_str()));
    if (!e) throw py::error_already_set();
    e.attr("field") = kQmaxOrDp;
    e.attr("rule") = kExactlyOne;
    e.attr("keyword") = "qmax, differential_pressure";
    e.attr("index") = index < 0 ? py::none() : py::object(py::int_(index));
    return e;
}

[[noreturn]] void raise(const py::object& e) {
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(e.ptr())), e.ptr());
    throw py::error_already_set();
}

// The error an outcome (a Result or a Rating) that is not ok stands for, None for an ok one;
// `keywords` names the keyword of a refused field, or leaves the batch column alone (size_row).
template <class Outcome> py::object error_of(const Outcome& r, bool keywords, Py_ssize_t index);

// ---------------------------------------------------------------------------------------------
// The keywords of one tag: each Python name, its batch column, and how its value is taken.

// One value of a keyword: a Python object, or a number read from a buffer of doubles.
struct Item {
    py::handle object;
    const double* number = nullptr;
};

using Put = void (*)(orifice::Conditions& c, const Item& item, const Keyword& k, Py_ssize_t index);

enum class Kind { text, real, code, pipe };

struct Keyword {
    const char* name;    // the Python keyword
    const char* column;  // the batch column, the field of a refusal
    Kind kind;
    bool required;       // else a text is empty, a gas dry, a humidity not given
    Put put;
    const orifice::Condition* word;  // its condition of the library's vocabulary; none for the pipe
    // The names a code may be given by, in the order of their codes.
    const orifice::CodeName* begin() const { return word->names; }
    const orifice::CodeName* end() const { return word->names + word->name_count; }
};

[[noreturn]] void type_error(const Keyword& k, Py_ssize_t index, const char* wanted, py::handle got) {
    throw py::type_error(where(k.name, index) + ": " + wanted + ", not " + Py_TYPE(got.ptr())->tp_name);
}

void put_text(orifice::Conditions& c, const Item& item, const Keyword& k, Py_ssize_t index) {
    if (!PyUnicode_Check(item.object.ptr())) type_error(k, index, "a str", item.object);
    Py_ssize_t size = 0;
    const char* s = PyUnicode_AsUTF8AndSize(item.object.ptr(), &size);
    if (!s) {
        // A lone surrogate has no UTF-8 form, nor a CP932 one.
        if (!PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) throw py::error_already_set();
        PyErr_Clear();
        raise(make_input_error(k.column, "a character with no CP932 form", k.name, index));
    }
    c.*k.word->text = std::string(s, static_cast<std::size_t>(size));
}

// A number as a double: a text is not one here (the cells of a CSV row are read by size_row), nor
// a bool; an int beyond the range of a double is refused as beyond the range of a real, under
// the name and the column given.
double number_of(py::handle object, const char* name, const char* column, Py_ssize_t index) {
    PyObject* o = object.ptr();
    const auto not_a_number = [&] {
        throw py::type_error(where(name, index) + ": a number, not " + Py_TYPE(o)->tp_name);
    };
    if (PyUnicode_Check(o) || PyBytes_Check(o) || PyBool_Check(o)) not_a_number();
    const double v = PyFloat_AsDouble(o);
    if (v == -1.0 && PyErr_Occurred()) {
        const bool overflow = PyErr_ExceptionMatches(PyExc_OverflowError);
        PyErr_Clear();
        if (overflow) raise(make_input_error(column, "beyond the range of a real", name, index));
        not_a_number();
    }
    return v;
}

void put_real(orifice::Conditions& c, const Item& item, const Keyword& k, Py_ssize_t index) {
    c.*k.word->real = item.number ? *item.number : number_of(item.object, k.name, k.column, index);
}

// A code given by its number (an int, or an integer of numpy) or by one of its names, in any
// letter case. A number is handed on as it is, for the library to accept or refuse; one beyond
// the range of an int is handed on as the nearest int, which no code has.
void put_code(orifice::Conditions& c, const Item& item, const Keyword& k, Py_ssize_t index) {
    PyObject* o = item.object.ptr();
    if (PyUnicode_Check(o)) {
        std::string given = py::reinterpret_borrow<py::str>(o);
        auto same = [&](const char* name) {
            return std::equal(given.begin(), given.end(), name, name + std::strlen(name),
                              [](char a, char b) { return std::tolower(a) == std::tolower(b); });
        };
        for (const orifice::CodeName& n : k)
            if (same(n.name)) {
                k.word->set_code(c, n.code);
                return;
            }
        std::string rule = "not one of";
        for (const orifice::CodeName& n : k) rule += std::string(&n == k.begin() ? " \"" : ", \"") + n.name + "\"";
        raise(make_input_error(k.column, rule + " (or the code " + std::to_string(k.begin()->code) + " to " +
                                             std::to_string((k.end() - 1)->code) + ")",
                               k.name, index));
    }
    if (PyFloat_Check(o) || PyBool_Check(o) || !PyIndex_Check(o)) type_error(k, index, "a name (str) or a code (int)", item.object);
    int overflow = 0;
    const long v = PyLong_AsLongAndOverflow(py::reinterpret_steal<py::object>(PyNumber_Index(o)).ptr(), &overflow);
    if (v == -1 && !overflow && PyErr_Occurred()) throw py::error_already_set();
    const long code = overflow ? (overflow > 0 ? INT_MAX : INT_MIN) : std::clamp<long>(v, INT_MIN, INT_MAX);
    k.word->set_code(c, static_cast<int>(code));
}

// The name of a unit, handed on for the library to accept or refuse.
template <auto member>
void put_unit(orifice::Conditions& c, const Item& item, const Keyword& k, Py_ssize_t index) {
    if (!PyUnicode_Check(item.object.ptr())) type_error(k, index, "a str", item.object);
    c.units.*member = py::reinterpret_borrow<py::str>(item.object.ptr()).cast<std::string>();
}

// IPUNIT by its code or its names, "Kg/cm2" and "mmH2O"; any other text is a unit of P1 that
// decides it ("bar g", "kPa a").
void put_pressure_unit(orifice::Conditions& c, const Item& item, const Keyword& k, Py_ssize_t index) {
    if (PyUnicode_Check(item.object.ptr())) {
        const std::string given = py::reinterpret_borrow<py::str>(item.object.ptr());
        const bool code_name = std::any_of(k.begin(), k.end(), [&](const orifice::CodeName& n) {
            return given.size() == std::strlen(n.name) &&
                   std::equal(given.begin(), given.end(), n.name,
                              [](char a, char b) { return std::tolower(a) == std::tolower(b); });
        });
        if (!code_name) {
            c.units.pressure = given;
            return;
        }
    }
    put_code(c, item, k, index);
}

// A pipe as a tuple of str: (standard, size, schedule), or (standard, size) for SGP, whose
// schedule may be None too.
void put_pipe(orifice::Conditions& c, const Item& item, const Keyword& k, Py_ssize_t index) {
    PyObject* o = item.object.ptr();
    const char* wanted = "a tuple (standard, size, schedule) of str";
    if (!PyTuple_Check(o) || PyTuple_GET_SIZE(o) < 2 || PyTuple_GET_SIZE(o) > 3) type_error(k, index, wanted, item.object);
    std::string parts[3];
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(o); ++i) {
        PyObject* part = PyTuple_GET_ITEM(o, i);
        if (i == 2 && part == Py_None) continue;
        if (!PyUnicode_Check(part)) type_error(k, index, wanted, item.object);
        Py_ssize_t size = 0;
        const char* s = PyUnicode_AsUTF8AndSize(part, &size);
        if (!s) {
            // A lone surrogate names no pipe of the tables.
            if (!PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) throw py::error_already_set();
            PyErr_Clear();
            raise(make_input_error(k.column, "a character with no UTF-8 form", k.name, index));
        }
        parts[i].assign(s, static_cast<std::size_t>(size));
    }
    c.pipe = orifice::Pipe{parts[0], parts[1], parts[2]};
}

using U = orifice::Units;

// The fluid's kind and a liquid's density, which the gas sizing's questions do not ask.
constexpr orifice::CodeName kFluidKinds[] = {{"gas", 0}, {"steam", 1}, {"water", 2}, {"liquid", 3}};
const orifice::Condition kFluidKindWord{
    "fluid_kind", "FLUID_KIND", orifice::Condition::Kind::code, true, "", "kind of fluid", nullptr, nullptr,
    [](const orifice::Conditions& c) { return static_cast<int>(c.fluid_kind); },
    [](orifice::Conditions& c, int v) { c.fluid_kind = static_cast<orifice::FluidKind>(v); }, kFluidKinds, 4, false};
const orifice::Condition kDensityWord{"density", "RHO1", orifice::Condition::Kind::real, true, "kg/m3",
                                  "a liquid's density at flowing conditions", nullptr, &orifice::Conditions::density,
                                  nullptr, nullptr, nullptr, 0, false};

// The keywords of the library's conditions, in the order of the program's questions, with the
// pipe, which gives pipe_bore, before it; then the fluid's kind and density; then the units of the reals, by name, whose refusal's
// field is the keyword itself.
std::vector<Keyword> make_keywords() {
    std::vector<Keyword> made;
    for (const orifice::Condition& w : orifice::conditions()) {
        if (std::strcmp(w.name, "pipe_bore") == 0) made.push_back({"pipe", "PIPE", Kind::pipe, false, put_pipe, nullptr});
        switch (w.kind) {
        case orifice::Condition::Kind::text: made.push_back({w.name, w.column, Kind::text, !w.optional, put_text, &w}); break;
        case orifice::Condition::Kind::code:
            made.push_back({w.name, w.column, Kind::code, !w.optional,
                            std::strcmp(w.column, "IPUNIT") == 0 ? put_pressure_unit : put_code, &w});
            break;
        case orifice::Condition::Kind::real: made.push_back({w.name, w.column, Kind::real, !w.optional, put_real, &w}); break;
        }
    }
    made.push_back({kFluidKindWord.name, kFluidKindWord.column, Kind::code, false, put_code, &kFluidKindWord});
    made.push_back({kDensityWord.name, kDensityWord.column, Kind::real, false, put_real, &kDensityWord});
    const std::pair<const char*, Put> units[] = {
        {"flow_unit", put_unit<&U::flow>},         {"dp_unit", put_unit<&U::differential_pressure>},
        {"temperature_unit", put_unit<&U::temperature>}, {"viscosity_unit", put_unit<&U::viscosity>},
        {"length_unit", put_unit<&U::length>},     {"density_unit", put_unit<&U::density>}};
    for (const auto& [name, put] : units) made.push_back({name, "", Kind::text, false, put, nullptr});
    return made;
}
const std::vector<Keyword> keywords = make_keywords();
std::size_t keyword_index(std::string_view name) {
    return static_cast<std::size_t>(
        std::find_if(keywords.begin(), keywords.end(), [&](const Keyword& k) { return name == k.name; }) - keywords.begin());
}
const std::size_t kPipe = keyword_index("pipe"), kPipeBore = keyword_index("pipe_bore");
// The keyword read for a wet gas only, the humidity: it has no default then.
const std::size_t kHumidity = static_cast<std::size_t>(
    std::find_if(keywords.begin(), keywords.end(), [](const Keyword& k) { return k.word && k.word->wet_only; }) -
    keywords.begin());
void check_humidity(const orifice::Conditions& c, bool given, Py_ssize_t index) {
    // A wet gas has no default humidity: the batch refuses a wet row without PHAI too.
    if (c.gas == orifice::Gas::wet && !given)
        raise(make_input_error(keywords[kHumidity].column, "no value, and the gas is wet", keywords[kHumidity].name, index));
}

// Whether keyword i must be given: pipe_bore need not be with a pipe, which gives it.
bool needed(std::size_t i, bool pipe) { return keywords[i].required && !(i == kPipeBore && pipe); }

// The keywords of the instruments' uncertainties, and of the installed bore, with their columns.
const std::array<orifice::Instrument, 4>& instrument_keywords = orifice::instruments();
constexpr const char* kBore = "bore";
constexpr const char* kBoreColumn = "BORE_INSTALLED";

// The keyword that gives a column, or nullptr.
const char* keyword_of_column(const std::string& column) {
    for (const Keyword& k : keywords)
        if (*k.column && column == k.column) return k.name;
    for (const orifice::Instrument& u : instrument_keywords)
        if (column == u.column) return u.name;
    return column == kBoreColumn ? kBore : nullptr;
}

// The keywords of a gas alone: a call that gives fluid_kind need not give them, and the library
// refuses a gas that lacks one by its rule ("GAMMAN: not greater than 0"), a steam, water or
// liquid tag that lacks what its kind reads the same way.
bool gas_only(std::size_t i) {
    for (const char* name : {"qav", "normal_density", "compressibility", "kappa", "viscosity"})
        if (std::strcmp(keywords[i].name, name) == 0) return true;
    return false;
}

// Whether a call must give the keyword: with units= the pressure's unit is given by it.
bool required(std::size_t i, bool pipe, const py::object& units, const py::object& kind = {}) {
    if (kind && !kind.is_none() && gas_only(i)) return false;
    return needed(i, pipe) && !(units && !units.is_none() && std::strcmp(keywords[i].name, "pressure_unit") == 0);
}
const std::size_t kFluidKind = keyword_index("fluid_kind");

// The options of size() and rate(), in the order their arguments take after the conditions'
// keywords; the first two differ, the rest are common to both.
constexpr std::array<const char*, 7> kSizeOptions = {"report", "iso2003", "errors", "uncertainty", "units", "base", "threads"};
constexpr std::array<const char*, 7> kRateOptions = {"bore", "edition", "errors", "uncertainty", "units", "base", "threads"};
namespace option {
constexpr std::size_t report = 0, iso2003 = 1;  // size()
constexpr std::size_t bore = 0, edition = 1;    // rate()
constexpr std::size_t errors = 2, uncertainty = 3, units = 4, base = 5, threads = 6;
}  // namespace option
constexpr bool named(const std::array<const char*, 7>& options, std::size_t at, std::string_view name) {
    return std::string_view(options[at]) == name;
}
static_assert(named(kSizeOptions, option::report, "report") && named(kSizeOptions, option::iso2003, "iso2003") &&
              named(kRateOptions, option::bore, "bore") && named(kRateOptions, option::edition, "edition"));
static_assert(named(kSizeOptions, option::errors, "errors") && named(kSizeOptions, option::uncertainty, "uncertainty") &&
              named(kSizeOptions, option::units, "units") && named(kSizeOptions, option::base, "base") &&
              named(kSizeOptions, option::threads, "threads"));
static_assert(std::equal(kSizeOptions.begin() + option::errors, kSizeOptions.end(), kRateOptions.begin() + option::errors,
                         [](const char* a, const char* b) { return std::string_view(a) == b; }));

// The argument of an option (one of option::) in the arguments of a call.
const py::object& option_of(const std::vector<py::object>& arguments, std::size_t option) {
    return arguments[keywords.size() + option];
}

// The conditions that the options units= and base= start a call's tags from: units="SI" sets
// the SI unit of every quantity, base=(deg C, kPa absolute) the base of a standard volume; the
// keywords of a unit then change theirs.
orifice::Conditions start_of(const py::object& units, const py::object& base) {
    orifice::Conditions c;
    if (units && !units.is_none()) {
        const std::string name = py::str(units);
        if (name != "SI" && name != "si") throw py::value_error("units: \"SI\" or None, not \"" + name + "\"");
        c.units = orifice::si_units();
    }
    if (base && !base.is_none()) {
        if (!PySequence_Check(base.ptr()) || PyUnicode_Check(base.ptr()) || PyObject_Length(base.ptr()) != 2)
            throw py::type_error("base: (temperature in deg C, pressure in kPa absolute)");
        const py::sequence pair = py::reinterpret_borrow<py::sequence>(base);
        c.units.base_temperature = pair[0].cast<double>();
        c.units.base_pressure = pair[1].cast<double>();
    }
    return c;
}

// Why no plate has the result: a Result's reason; a rating always finds its plate.
std::pair<std::string, std::string> no_bore_of(const orifice::Result& r) { return {r.no_bore, r.status_text}; }
std::pair<std::string, std::string> no_bore_of(const orifice::Rating&) { return {}; }

template <class Outcome> py::object error_of(const Outcome& r, bool named, Py_ssize_t index) {
    switch (r.status) {
    case orifice::Status::ok: return py::none();
    case orifice::Status::refused: {
        return make_input_error(r.refusal.field, r.refusal.rule, named ? keyword_of_column(r.refusal.field) : nullptr,
                                index);
    }
    case orifice::Status::failed: return make_calculation_error(r.failure, index);
    case orifice::Status::no_bore: {
        const auto [reason, status] = no_bore_of(r);
        return make_no_bore_error(reason, status, index);
    }
    }
    return py::none();
}

// ---------------------------------------------------------------------------------------------
// The values of one keyword in a call: one for every tag, or one a tag.

class Values {
public:
    Values() = default;
    Values(const Values&) = delete;
    Values& operator=(const Values&) = delete;
    ~Values() {
        if (buffer_.obj) PyBuffer_Release(&buffer_);
    }

    // Takes the argument: a sequence (not a text, nor the tuple of a pipe) gives one value a tag;
    // anything else is one value for every tag. A one-dimensional buffer of doubles (a numpy
    // array) is read directly.
    void take(py::handle argument, Kind kind) {
        object_ = argument;
        PyObject* o = argument.ptr();
        if (!o) return;  // not given
        if (PyUnicode_Check(o) || PyBytes_Check(o) || PyByteArray_Check(o) || !PySequence_Check(o)) return;
        if (kind == Kind::pipe && PyTuple_Check(o)) return;
        const bool numbers = kind == Kind::real;
        if (numbers && PyObject_CheckBuffer(o) && PyObject_GetBuffer(o, &buffer_, PyBUF_RECORDS_RO) == 0) {
            const char* f = buffer_.format ? buffer_.format : "B";
            if (buffer_.ndim == 1 && (std::strcmp(f, "d") == 0 || std::strcmp(f, "<d") == 0 || std::strcmp(f, "=d") == 0)) {
                length_ = buffer_.shape[0];
                return;
            }
            PyBuffer_Release(&buffer_);
            buffer_.obj = nullptr;
        }
        PyErr_Clear();
        const Py_ssize_t n = PyObject_Length(o);
        if (n < 0) {  // a sequence without a length, such as a 0-d array: one value
            PyErr_Clear();
            return;
        }
        sequence_ = py::reinterpret_steal<py::object>(PySequence_Fast(o, "a sequence"));
        if (!sequence_) throw py::error_already_set();
        length_ = PySequence_Fast_GET_SIZE(sequence_.ptr());
    }

    // The number of values, -1 for one value for every tag.
    Py_ssize_t length() const { return length_; }
    // Whether the keyword was given, and not as None.
    bool given() const { return object_ && !object_.is_none(); }

    Item item(Py_ssize_t i) const {
        if (buffer_.obj)
            return {object_, reinterpret_cast<const double*>(static_cast<const char*>(buffer_.buf) + i * buffer_.strides[0])};
        if (sequence_) return {PySequence_Fast_GET_ITEM(sequence_.ptr(), i)};
        return {object_};
    }

private:
    py::handle object_;
    py::object sequence_;
    Py_buffer buffer_{};
    Py_ssize_t length_ = -1;
};

enum class Errors { raise, keep };

Errors errors_of(const std::string& errors) {
    if (errors == "raise") return Errors::raise;
    if (errors == "keep") return Errors::keep;
    throw py::value_error("errors: \"raise\" or \"keep\", not \"" + errors + "\"");
}

// Sizes one tag or many. The conditions are taken with the interpreter held; the sizing runs
// without it, so that other Python threads run meanwhile and may size at once.
// Takes into c the values of tag t of the keywords given once for every tag (each = false), or
// of those given one a tag (each = true); index names the tag in an error, -1 for none. Returns
// whether a humidity was among them.
// A real that a tag leaves out: not given, None, or NaN (an empty cell of a DataFrame).
bool left_out(const Item& item) {
    if (item.number) return std::isnan(*item.number);
    PyObject* o = item.object.ptr();
    if (!o || o == Py_None) return true;
    if (PyUnicode_Check(o) || PyBytes_Check(o) || !PyNumber_Check(o)) return false;
    const double v = PyFloat_AsDouble(o);
    if (v == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        return false;
    }
    return std::isnan(v);
}

// `optional`: bits 1 << i of the keywords that may be left out, whatever they require (rate's
// qmax, qav and differential_pressure): such a condition stays 0.
bool take_conditions(orifice::Conditions& c, const std::vector<Values>& values, bool each, Py_ssize_t t,
                     Py_ssize_t index, unsigned optional = 0) {
    bool humidity = false;
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        if ((values[i].length() >= 0) != each) continue;
        const Item item = values[i].item(t);
        if ((optional >> i & 1) && left_out(item)) continue;
        // None leaves a condition that has a default at it (a text empty, a gas dry).
        if (!item.number && (!item.object || item.object.is_none())) {
            // A pressure's unit that units= gave stands for pressure_unit.
            const bool given_by_units = std::strcmp(keywords[i].name, "pressure_unit") == 0 && !c.units.pressure.empty();
            const bool by_kind = gas_only(i) && values[kFluidKind].given();
            if (needed(i, values[kPipe].given()) && !given_by_units && !by_kind)
                type_error(keywords[i], index, "a value", item.object);
            continue;
        }
        keywords[i].put(c, item, keywords[i], index);
        humidity = humidity || i == kHumidity;
    }
    return humidity;
}

// The tags of a many-tag call, a chunk of them at a time: take(chunk, from, n) takes the
// conditions of tags from to from + n with the interpreter held; work(chunk) sizes or rates them
// without it, so that other Python threads run meanwhile and may size at once; give(chunk) makes
// their results with the interpreter held, the chunks in their order. On one thread the chunks
// are worked on this one; on more, chunks are worked side by side while this thread takes the
// next chunks and gives those before (a chunk for each thread and as many again in flight).
// Ctrl-C ends the call between two chunks.
constexpr Py_ssize_t kChunk = 256;
template <class Chunk, class Take, class Work, class Give>
void in_chunks(Py_ssize_t count, unsigned threads, Take take, Work work, Give give) {
    threads = static_cast<unsigned>(std::min<Py_ssize_t>(threads, (count + kChunk - 1) / kChunk));
    std::vector<Chunk> chunks(threads <= 1 ? 1 : 2 * threads);
    std::deque<std::pair<Chunk*, std::uint64_t>> flight;  // the chunks handed over, and their jobs
    orifice::Workers workers(threads <= 1 ? 0 : threads);  // after the chunks, which its jobs use
    const auto finish = [&] {
        const auto [c, job] = flight.front();
        flight.pop_front();
        {
            py::gil_scoped_release unlocked;
            workers.wait(job);
        }
        give(*c);
    };
    for (Py_ssize_t from = 0, k = 0; from < count; from += kChunk, ++k) {
        Chunk& c = chunks[static_cast<std::size_t>(k) % chunks.size()];
        if (flight.size() == chunks.size()) finish();
        if (from > 0 && PyErr_CheckSignals() != 0) throw py::error_already_set();
        take(c, from, static_cast<std::size_t>(std::min(kChunk, count - from)));
        py::gil_scoped_release unlocked;
        flight.emplace_back(&c, workers.hand([&c, &work] { work(c); }));
    }
    while (!flight.empty()) finish();
}

// Sizes one tag or many, in chunks (in_chunks); each result is made in the place that the Python
// object then owns.
py::object size(const std::vector<py::object>& arguments, const orifice::Options& options, Errors on_error,
                unsigned threads) {
    const orifice::Conditions start = start_of(option_of(arguments, option::units), option_of(arguments, option::base));
    std::vector<Values> values(keywords.size());
    Py_ssize_t tags = -1;
    const Keyword* first = nullptr;
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        values[i].take(arguments[i], keywords[i].kind);
        const Py_ssize_t n = values[i].length();
        if (n < 0) continue;
        if (tags >= 0 && n != tags)
            throw py::value_error(std::string("the sequences of one call have one length: ") + first->name + " has " +
                                  std::to_string(tags) + " values, " + keywords[i].name + " " + std::to_string(n));
        tags = n;
        if (!first) first = &keywords[i];
    }

    const Py_ssize_t count = tags < 0 ? 1 : tags;
    py::list list(tags < 0 ? 0 : tags);
    py::object one;
    // What is given once is taken once.
    orifice::Conditions common = start;
    const bool common_humidity = take_conditions(common, values, false, 0, -1);
    struct Chunk {
        Py_ssize_t from = 0;
        std::vector<orifice::Conditions> conditions;
        std::vector<std::unique_ptr<orifice::Result>> results;
    };
    in_chunks<Chunk>(
        count, threads,
        [&](Chunk& c, Py_ssize_t from, std::size_t n) {
            c.from = from;
            c.conditions.assign(n, common);
            for (std::size_t t = 0; t < n; ++t) {
                const Py_ssize_t index = tags < 0 ? -1 : from + static_cast<Py_ssize_t>(t);
                const bool humidity = take_conditions(c.conditions[t], values, true, index, index) || common_humidity;
                check_humidity(c.conditions[t], humidity, index);
            }
            c.results.resize(n);
        },
        [&options](Chunk& c) {
            for (std::size_t t = 0; t < c.results.size(); ++t)
                c.results[t].reset(new orifice::Result(orifice::size(c.conditions[t], options)));
        },
        [&](Chunk& c) {
            for (std::size_t t = 0; t < c.results.size(); ++t) {
                const Py_ssize_t index = tags < 0 ? -1 : c.from + static_cast<Py_ssize_t>(t);
                if (on_error == Errors::raise && c.results[t]->status != orifice::Status::ok)
                    raise(error_of(*c.results[t], true, index));
                py::object result = py::cast(c.results[t].release(), py::return_value_policy::take_ownership);
                if (tags < 0) one = std::move(result);
                else PyList_SET_ITEM(list.ptr(), index, result.release().ptr());
            }
        });
    if (tags < 0) return one;
    return list;
}

// The cells of a mapping as the library reads them: text keys only (csv.DictReader keeps the
// cells beyond the header under None), None as an empty cell, a float (as a workbook library
// gives a number cell) as a number, any other value as its str().
// A str as its UTF-8 bytes; a lone surrogate, which has none, as the bytes that surrogatepass
// gives, which no column names and no cell rule reads as valid UTF-8.
std::string bytes_of(py::handle text) {
    py::object bytes = py::reinterpret_steal<py::object>(PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogatepass"));
    if (!bytes) throw py::error_already_set();
    return std::string(PyBytes_AS_STRING(bytes.ptr()), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr())));
}

std::map<std::string, std::string> cells_of(py::handle row, std::map<std::string, double>& numbers) {
    const auto not_a_mapping = [&] {
        throw py::type_error(std::string("row: a mapping of column names to cells, not ") + Py_TYPE(row.ptr())->tp_name);
    };
    // A list has the mapping protocol's subscript too, but no items.
    if (!PyMapping_Check(row.ptr()) || PySequence_Check(row.ptr())) not_a_mapping();
    std::map<std::string, std::string> cells;
    py::object items = py::reinterpret_steal<py::object>(PyMapping_Items(row.ptr()));
    if (!items) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError) && !PyErr_ExceptionMatches(PyExc_TypeError))
            throw py::error_already_set();
        PyErr_Clear();
        not_a_mapping();
    }
    for (py::handle pair : items) {
        py::handle key = PyTuple_GET_ITEM(pair.ptr(), 0), value = PyTuple_GET_ITEM(pair.ptr(), 1);
        if (!PyUnicode_Check(key.ptr())) continue;
        if (PyFloat_Check(value.ptr())) numbers[bytes_of(key)] = PyFloat_AS_DOUBLE(value.ptr());
        else cells[bytes_of(key)] = value.is_none() ? std::string() : bytes_of(py::str(value));
    }
    return cells;
}

orifice::Result size_row(py::handle row, bool report, bool iso2003, bool uncertainty) {
    std::map<std::string, double> numbers;
    const std::map<std::string, std::string> cells = cells_of(row, numbers);
    const orifice::Options options{.report = report, .iso2003 = iso2003, .uncertainty = iso2003 && uncertainty};
    py::gil_scoped_release unlocked;
    return orifice::size_row(cells, numbers, options);
}

// ---------------------------------------------------------------------------------------------
// The keywords of a call: the conditions, then the options of the function, then the
// instruments' uncertainties. A keyword's name is found by the identity of its interned str
// first, as a call names it, then by its text.

std::vector<PyObject*> interned_names(const std::array<const char*, 7>& options) {
    std::vector<PyObject*> names;
    for (const Keyword& k : keywords) names.push_back(PyUnicode_InternFromString(k.name));
    for (const char* option : options) names.push_back(PyUnicode_InternFromString(option));
    for (const orifice::Instrument& u : instrument_keywords) names.push_back(PyUnicode_InternFromString(u.name));
    return names;
}

// The keywords are parsed here by hand, not by pybind11's py::arg and py::kw_only, for speed:
// on the 14 keywords of the worked example (of the 30 that size() takes), a pybind11 function
// whose body does nothing took 1.71-1.76 us a call with 30 py::arg against 0.26-0.28 us with this
// lookup of interned names, about 1.45 us more a call, where the whole of orifice.size on one tag
// adds 1.8 us to the C++ call (bench/python.sh on a loaded machine; +1.4 us unloaded) and the
// goal is 1.5 us.
std::vector<py::object> arguments_of(const std::string& function, const std::vector<PyObject*>& names,
                                     const py::args& positional, const py::kwargs& named) {
    // One dict of the keywords stands for them, as multiprocessing's Pool.map hands over one item.
    const bool one_dict = positional.size() == 1 && PyDict_Check(positional[0].ptr());
    if (!positional.empty() && !(one_dict && named.empty()))
        throw py::type_error(function + "() takes keyword arguments only, or one dict of them");
    std::vector<py::object> arguments(names.size());
    for (auto [key, value] : one_dict ? py::dict(positional[0]) : py::dict(named)) {
        if (!PyUnicode_Check(key.ptr())) throw py::type_error(function + "(): a keyword is a str");
        auto at = std::find(names.begin(), names.end(), key.ptr());
        if (at == names.end())
            at = std::find_if(names.begin(), names.end(), [&](PyObject* n) { return PyUnicode_Compare(n, key.ptr()) == 0; });
        if (at == names.end())
            throw py::type_error(function + "() got an unexpected keyword argument '" + py::str(key).cast<std::string>() + "'");
        arguments[static_cast<std::size_t>(at - names.begin())] = py::reinterpret_borrow<py::object>(value);
    }
    return arguments;
}

bool truth(const py::object& o) {
    const int yes = o ? PyObject_IsTrue(o.ptr()) : 0;
    if (yes < 0) throw py::error_already_set();
    return yes == 1;
}

// The uncertainty option and the instruments' uncertainties (the last arguments), each a number
// or None.
void instruments_of(const std::vector<py::object>& arguments, orifice::Options& options) {
    const std::size_t first = arguments.size() - instrument_keywords.size();
    options.uncertainty = truth(option_of(arguments, option::uncertainty));
    for (std::size_t k = 0; k < instrument_keywords.size(); ++k) {
        const orifice::Instrument& u = instrument_keywords[k];
        const py::object& o = arguments[first + k];
        if (!o || o.is_none()) continue;
        options.instruments.*u.value = number_of(o, u.name, u.column, -1);
    }
}

// The threads keyword: an int from 0 (one a core the process may run on) to 1024; 1 when not
// given.
unsigned threads_of(const py::object& o) {
    if (!o || o.is_none()) return 1;
    if (!PyLong_Check(o.ptr()) || PyBool_Check(o.ptr()))
        throw py::type_error(std::string("threads: an int, not ") + Py_TYPE(o.ptr())->tp_name);
    int overflow = 0;
    const long n = PyLong_AsLongAndOverflow(o.ptr(), &overflow);
    if (overflow != 0 || n < 0 || n > 1024)
        throw py::value_error("threads: from 0 (one a core) to 1024, not " + py::repr(o).cast<std::string>());
    return n == 0 ? orifice::cores() : static_cast<unsigned>(n);
}

// The error of a rating that is not ok, None for an ok one.
py::object rating_error(const orifice::Rating& r, Py_ssize_t index = -1) {
    if (r.status == orifice::Status::refused && r.refusal.field == kQmaxOrDp) return make_exactly_one_error(index);
    return error_of(r, true, index);
}

// rate(): one plate or many, as size() takes them. Of qmax and differential_pressure each tag
// gives exactly one (the other left out: not given, None or NaN), which decides what is solved;
// a qav left out is none (no DP at QAV). The plates are rated in chunks (in_chunks).
py::object rate(std::vector<py::object>& arguments, unsigned threads) {
    const auto at = [&](const char* name) {
        for (std::size_t i = 0; i < keywords.size(); ++i)
            if (std::strcmp(keywords[i].name, name) == 0) return i;
        return keywords.size();
    };
    const std::size_t qmax = at("qmax"), dp = at("differential_pressure"), qav = at("qav");
    const unsigned optional = 1u << qmax | 1u << dp | 1u << qav;
    const auto missing = [&](std::size_t i) { return !arguments[i] || arguments[i].is_none(); };
    for (std::size_t i = 0; i < keywords.size(); ++i)
        if (required(i, !missing(kPipe), option_of(arguments, option::units), arguments[kFluidKind]) &&
            !(optional >> i & 1) && missing(i))
            throw py::type_error(std::string("rate() missing the keyword argument '") + keywords[i].name + "'");
    if (missing(keywords.size() + option::bore)) throw py::type_error("rate() missing the keyword argument 'bore'");
    const std::string edition = option_of(arguments, option::edition) ? py::str(option_of(arguments, option::edition)).cast<std::string>() : "1991";
    if (edition != "1991" && edition != "2003") throw py::value_error("edition: \"1991\" or \"2003\", not \"" + edition + "\"");
    const orifice::Edition rated_by = edition == "2003" ? orifice::Edition::iso_2003 : orifice::Edition::legacy_1991;
    const py::object& errors = option_of(arguments, option::errors);
    const Errors on_error = errors ? errors_of(py::str(errors)) : Errors::raise;
    orifice::Options options;
    instruments_of(arguments, options);

    std::vector<Values> values(keywords.size());
    Values bores;
    Py_ssize_t tags = -1;
    const char* first = nullptr;
    for (std::size_t i = 0; i <= keywords.size(); ++i) {
        Values& v = i < keywords.size() ? values[i] : bores;
        const char* name = i < keywords.size() ? keywords[i].name : "bore";
        v.take(i < keywords.size() ? arguments[i] : option_of(arguments, option::bore), i < keywords.size() ? keywords[i].kind : Kind::real);
        const Py_ssize_t n = v.length();
        if (n < 0) continue;
        if (tags >= 0 && n != tags)
            throw py::value_error(std::string("the sequences of one call have one length: ") + first + " has " +
                                  std::to_string(tags) + " values, " + name + " " + std::to_string(n));
        tags = n;
        if (!first) first = name;
    }

    const Py_ssize_t count = tags < 0 ? 1 : tags;
    py::list list(tags < 0 ? 0 : tags);
    py::object one;
    orifice::Conditions common = start_of(option_of(arguments, option::units), option_of(arguments, option::base));
    const bool common_humidity = take_conditions(common, values, false, 0, -1, optional);
    struct Plate {
        orifice::Conditions conditions;
        double bore = 0;
        bool exactly_one = true;  // of qmax and differential_pressure
        orifice::Solve solve = orifice::Solve::dp;
    };
    struct Chunk {
        Py_ssize_t from = 0;
        std::vector<Plate> plates;
        std::vector<std::unique_ptr<orifice::Rating>> ratings;
    };
    in_chunks<Chunk>(
        count, threads,
        [&](Chunk& c, Py_ssize_t from, std::size_t n) {
            c.from = from;
            c.plates.assign(n, Plate{common});
            for (std::size_t t = 0; t < n; ++t) {
                const Py_ssize_t index = tags < 0 ? -1 : from + static_cast<Py_ssize_t>(t);
                const Py_ssize_t i = tags < 0 ? 0 : index;
                Plate& p = c.plates[t];
                const bool humidity = take_conditions(p.conditions, values, true, i, index, optional) || common_humidity;
                check_humidity(p.conditions, humidity, index);
                const bool no_qmax = left_out(values[qmax].item(i)), no_dp = left_out(values[dp].item(i));
                p.exactly_one = no_qmax != no_dp;
                p.solve = no_qmax ? orifice::Solve::qmax : orifice::Solve::dp;
                const Item bore = bores.item(i);
                p.bore = bore.number ? *bore.number : number_of(bore.object, kBore, kBoreColumn, index);
            }
            c.ratings.resize(n);
        },
        [&](Chunk& c) {
            for (std::size_t t = 0; t < c.plates.size(); ++t) {
                const Plate& p = c.plates[t];
                if (p.exactly_one) {
                    c.ratings[t].reset(new orifice::Rating(orifice::rate(p.conditions, p.bore, p.solve, rated_by, options)));
                    continue;
                }
                c.ratings[t].reset(new orifice::Rating());
                c.ratings[t]->status_text = std::string("error: qmax, differential_pressure: ") + kExactlyOne;
                c.ratings[t]->refusal = {kQmaxOrDp, kExactlyOne};
                c.ratings[t]->edition = rated_by;
            }
        },
        [&](Chunk& c) {
            for (std::size_t t = 0; t < c.ratings.size(); ++t) {
                const Py_ssize_t index = tags < 0 ? -1 : c.from + static_cast<Py_ssize_t>(t);
                if (on_error == Errors::raise && c.ratings[t]->status != orifice::Status::ok)
                    raise(rating_error(*c.ratings[t], index));
                py::object rating = py::cast(c.ratings[t].release(), py::return_value_policy::take_ownership);
                if (tags < 0) one = std::move(rating);
                else PyList_SET_ITEM(list.ptr(), index, rating.release().ptr());
            }
        });
    if (tags < 0) return one;
    return list;
}

// ---------------------------------------------------------------------------------------------
// The texts of help().

// What a result is, from the library's table of results.
const char* result_doc(const char* column) {
    for (const orifice::Column& col : orifice::kColumns)
        if (std::strcmp(col.name, column) == 0) return col.what;
    return "";
}

std::string lower(const char* s) {
    std::string out(s);
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

// The ISO 5167-2:2003 numbers, with the batch columns of their printed fields, in the order of
// orifice::Iso2003::printed.
struct Iso2003Field {
    const char* name;
    const char* column;
    double orifice::Iso2003::*value;
    const char* text;
};
const Iso2003Field iso2003_fields[] = {
    {"beta", "BETA_2003", &orifice::Iso2003::beta, "diameter ratio, 6 decimals"},
    {"bore_t", "BORE_T_2003", &orifice::Iso2003::bore_t, "orifice bore at operating temperature, mm, 4 decimals"},
    {"bore_20", "BORE_20_2003", &orifice::Iso2003::bore_20, "orifice bore at 20 deg C, mm, 4 decimals"},
    {"c", "C_2003", &orifice::Iso2003::c, "discharge coefficient (Reader-Harris/Gallagher), 6 decimals"},
    {"eps", "EPS_2003", &orifice::Iso2003::eps, "expansibility factor, 6 decimals"},
    {"delta_bore_20_mm", "DELTA_BORE_20_MM", &orifice::Iso2003::delta_bore_20_mm, "bore_20 less the legacy bore_20 as computed, mm, 4 decimals"},
    {"delta_bore_20_pct", "DELTA_BORE_20_PCT", &orifice::Iso2003::delta_bore_20_pct, "the same in % of the legacy bore_20, 4 decimals"},
};

py::str utf8(const std::string& s) {
    return py::reinterpret_steal<py::str>(PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "strict"));
}

// A printed field as a plain value, as a spreadsheet reads the batch's cell: None for an empty
// one, a float for a number, the text itself otherwise (asterisks).
py::object plain(const std::string& printed) {
    if (printed.empty()) return py::none();
    char* end = nullptr;
    const double v = std::strtod(printed.c_str(), &end);
    return *end == '\0' ? py::object(py::float_(v)) : py::object(utf8(printed));
}

// Texts joined as the batch joins them in one cell.
py::str joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& line : lines) (s += s.empty() ? "" : " / ") += line;
    return utf8(s);
}

// The uncertainty columns of the batch.
void uncertainty_columns(py::dict& d, const std::optional<orifice::Uncertainty>& u) {
    const char* const columns[] = {"U_C_2003", "U_EPS_2003", "U_QM_2003"};
    for (std::size_t n = 0; n < std::size(columns); ++n) d[columns[n]] = u && u->stated ? plain(u->printed[n]) : py::none();
    d["U_GIVEN"] = u ? py::object(utf8(u->given)) : py::none();
}

py::list texts(const std::vector<std::string>& lines) {
    py::list list;
    for (const std::string& line : lines) list.append(utf8(line));
    return list;
}


// Whether an object holds results: an ok one, or a sizing whose result has no plate.
bool has_results(orifice::Status s) { return s == orifice::Status::ok || s == orifice::Status::no_bore; }

// An optional member of an object that Python holds, as a reference that keeps the object alive;
// None when empty.
template <class Owner, class T>
auto optional_member(std::optional<T> Owner::*member) {
    return [member](py::object self) -> py::object {
        const Owner& o = self.cast<const Owner&>();
        if (!(o.*member)) return py::none();
        return py::cast(&*(o.*member), py::return_value_policy::reference_internal, self);
    };
}

// The results of a Result or a Rating as floats by their lower-case column names, None where
// the object is not ok or the value is not shown.
template <class Owner>
void def_results(py::class_<Owner>& owner, const std::function<std::string(const char* column)>& doc) {
    for (const orifice::Column& col : orifice::kColumns)
        owner.def_property_readonly(
            lower(col.name).c_str(),
            [value = col.value](const Owner& r) -> py::object {
                const orifice::Value& v = r.results.*value;
                return has_results(r.status) && v.shown ? py::object(py::float_(v.in_units)) : py::none();
            },
            doc(col.name).c_str());
}

// ---------------------------------------------------------------------------------------------
// Copies and pickles: the members of each object in one list, which both writes the pickle's
// state and reads it back, so that the two never disagree. The state is the module's version
// and the members' bytes; a state of another version, or cut short, is refused.

// The docs of what a Result and a Rating share.
struct OutcomeDocs {
    const char *status, *ok, *error, *check;
};

// Binds what a Result and a Rating share: status, ok, error and check.
template <class Outcome>
void def_outcome(py::class_<Outcome>& c, std::type_identity_t<py::object (*)(const Outcome&)> error, const OutcomeDocs& docs) {
    c.def_property_readonly("status", [](const Outcome& r) { return utf8(r.status_text); }, docs.status);
    c.def_property_readonly("ok", [](const Outcome& r) { return r.status == orifice::Status::ok; }, docs.ok);
    c.def_property_readonly("error", error, docs.error);
    c.def_property_readonly("check", [](const Outcome& r) { return texts(r.check); }, docs.check);
}

template <class F> void members(orifice::Value& x, F&& f) { f(x.value), f(x.printed), f(x.shown), f(x.in_units); }
template <class F> void members(orifice::Results& x, F&& f) {
    for (const orifice::Column& col : orifice::kColumns) f(x.*col.value);
}
template <class F> void members(orifice::Refusal& x, F&& f) { f(x.field), f(x.rule); }
template <class F> void members(orifice::Failure& x, F&& f) { f(x.code), f(x.lines), f(x.exit_status), f(x.cause); }
template <class F> void members(orifice::Uncertainty& x, F&& f) {
    f(x.stated), f(x.u_c), f(x.u_eps), f(x.u_qm), f(x.printed), f(x.given);
}
template <class F> void members(orifice::Iso2003& x, F&& f) {
    f(x.found), f(x.beta), f(x.bore_t), f(x.bore_20), f(x.c), f(x.eps), f(x.delta_bore_20_mm), f(x.delta_bore_20_pct);
    f(x.printed), f(x.messages), f(x.uncertainty);
}
template <class F> void members(orifice::FluidState& x, F&& f) { f(x.rho1), f(x.mu), f(x.kappa), f(x.printed); }
template <class F> void members(orifice::Result& x, F&& f) {
    f(x.status), f(x.status_text), f(x.refusal), f(x.failure), f(x.no_bore), f(x.results), f(x.check), f(x.report_cp932);
    f(x.report_utf8), f(x.iso2003), f(x.solved), f(x.dp_rated), f(x.dp_av_rated), f(x.qmax_rated);
    f(x.dp_rated_2003), f(x.qmax_rated_2003), f(x.fluid);
}
template <class F> void members(orifice::Rating& x, F&& f) {
    f(x.status), f(x.status_text), f(x.refusal), f(x.failure), f(x.solved), f(x.edition), f(x.dp);
    f(x.dp_av), f(x.qmax), f(x.results), f(x.check), f(x.uncertainty), f(x.fluid);
}

template <class T> struct is_optional : std::false_type {};
template <class T> struct is_optional<std::optional<T>> : std::true_type {};
template <class T> struct is_vector : std::false_type {};
template <class T> struct is_vector<std::vector<T>> : std::true_type {};
template <class T> struct is_array : std::false_type {};
template <class T, std::size_t N> struct is_array<std::array<T, N>> : std::true_type {};

// Numbers, codes and flags as their bytes; a text, a list or an optional after its size.
class State {
public:
    State() = default;
    explicit State(std::string_view bytes) : in_(bytes) {}

    template <class T> void write(T& x) {
        if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
            out_.append(reinterpret_cast<const char*>(&x), sizeof x);
        } else if constexpr (std::is_same_v<T, std::string> || is_vector<T>::value) {
            std::uint64_t n = x.size();
            write(n);
            if constexpr (std::is_same_v<T, std::string>) out_ += x;
            else for (auto& e : x) write(e);
        } else if constexpr (is_optional<T>::value) {
            bool given = x.has_value();
            write(given);
            if (x) write(*x);
        } else if constexpr (is_array<T>::value) {
            for (auto& e : x) write(e);
        } else {
            members(x, [this](auto& m) { write(m); });
        }
    }

    template <class T> void read(T& x) {
        if constexpr (std::is_same_v<T, bool>) {
            const char b = *take(1);
            if (b != 0 && b != 1) refuse();
            x = b == 1;
        } else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
            std::memcpy(&x, take(sizeof x), sizeof x);
        } else if constexpr (std::is_same_v<T, std::string> || is_vector<T>::value) {
            std::uint64_t n = 0;
            read(n);
            if (n > in_.size()) refuse();  // each element takes a byte at least
            if constexpr (std::is_same_v<T, std::string>) x.assign(take(n), n);
            else for (x.resize(n); auto& e : x) read(e);
        } else if constexpr (is_optional<T>::value) {
            bool given = false;
            read(given);
            if (given) read(x.emplace());
            else x.reset();
        } else if constexpr (is_array<T>::value) {
            for (auto& e : x) read(e);
        } else {
            members(x, [this](auto& m) { read(m); });
        }
    }

    const std::string& bytes() const { return out_; }
    bool all_read() const { return in_.empty(); }
    [[noreturn]] static void refuse() { throw py::value_error("not the state of an object of orifice " ORIFICE_VERSION); }

private:
    const char* take(std::size_t n) {
        if (n > in_.size()) refuse();
        const char* p = in_.data();
        in_.remove_prefix(n);
        return p;
    }
    std::string out_;
    std::string_view in_;
};

// The module's functions as pybind11 binds them, called by those of the module.
PyObject* bound[3] = {};
template <int N>
PyObject* call(PyObject*, PyObject* args, PyObject* kwargs) {
    return PyObject_Call(bound[N], args, kwargs);
}

template <class T>
void def_copy_and_pickle(py::class_<T>& c) {
    c.def("__copy__", [](const T& x) { return T(x); });
    c.def("__deepcopy__", [](const T& x, py::handle) { return T(x); });
    c.def(py::pickle(
        [](const T& x) {
            State state;
            state.write(const_cast<T&>(x));
            return py::make_tuple(ORIFICE_VERSION, py::bytes(state.bytes()));
        },
        [](const py::tuple& t) {
            if (t.size() != 2 || !py::isinstance<py::str>(t[0]) || t[0].cast<std::string>() != ORIFICE_VERSION ||
                !py::isinstance<py::bytes>(t[1]))
                State::refuse();
            const std::string bytes = t[1].cast<std::string>();
            State state(bytes);
            T x;
            state.read(x);
            if (!state.all_read()) State::refuse();
            return x;
        }));
}

// The errors: InputError, CalculationError and NoBoreError, a CalculationError.
void bind_errors(py::module_& m) {
    input_error = PyErr_NewExceptionWithDoc("orifice.InputError", input_error_doc, PyExc_ValueError, nullptr);
    calculation_error =
        PyErr_NewExceptionWithDoc("orifice.CalculationError", calculation_error_doc, PyExc_ArithmeticError, nullptr);
    if (!input_error || !calculation_error) throw py::error_already_set();
    no_bore_error = PyErr_NewExceptionWithDoc("orifice.NoBoreError", no_bore_error_doc, calculation_error, nullptr);
    if (!no_bore_error) throw py::error_already_set();
    m.attr("InputError") = py::handle(input_error);
    m.attr("CalculationError") = py::handle(calculation_error);
    m.attr("NoBoreError") = py::handle(no_bore_error);
}

// Iso2003: the 2003 block of a sized tag.
void bind_iso2003(py::module_& m) {
    py::class_<orifice::Iso2003> iso(m, "Iso2003", iso2003_doc);
    def_copy_and_pickle(iso);
    iso.def_readonly("found", &orifice::Iso2003::found, "True when a bore was found; else messages say why");
    for (const Iso2003Field& f : iso2003_fields)
        iso.def_property_readonly(
            f.name,
            [value = f.value](const orifice::Iso2003& i) -> py::object {
                return i.found ? py::object(py::float_(i.*value)) : py::none();
            },
            (std::string(f.column) + ": " + f.text + "; None when no bore was found").c_str());
    iso.def_property_readonly(
        "printed",
        [](const orifice::Iso2003& i) {
            py::dict d;
            if (i.found)
                for (std::size_t n = 0; n < std::size(iso2003_fields); ++n) d[iso2003_fields[n].column] = i.printed[n];
            return d;
        },
        "The printed fields by batch column (BETA_2003 ...), empty when no bore was found");
    iso.def_property_readonly(
        "messages", [](const orifice::Iso2003& i) { return texts(i.messages); },
        "Why there is no bore, or the limits of use of ISO 5167-2:2003 not met (the batch's CHECK_2003)");
    iso.def("__repr__", [](const orifice::Iso2003& i) {
        return i.found ? "<orifice.Iso2003 BORE_20_2003 " + i.printed[2] + ">" : std::string("<orifice.Iso2003 no bore>");
    });

    iso.def_property_readonly(
        "uncertainty", optional_member(&orifice::Iso2003::uncertainty),
        "With uncertainty=True, the uncertainty of the 2003 flow at this bore (an Uncertainty); else None");
}

// Uncertainty: the uncertainty of a 2003 flow.
void bind_uncertainty(py::module_& m) {
    py::class_<orifice::Uncertainty> uncertainty(m, "Uncertainty", uncertainty_doc);
    def_copy_and_pickle(uncertainty);
    uncertainty.def_readonly("stated", &orifice::Uncertainty::stated,
                             "False outside the limits of use of ISO 5167-2:2003, where it states none");
    const std::pair<const char*, double orifice::Uncertainty::*> figures[] = {
        {"u_c", &orifice::Uncertainty::u_c}, {"u_eps", &orifice::Uncertainty::u_eps}, {"u_qm", &orifice::Uncertainty::u_qm}};
    const char* const figure_columns[] = {"U_C_2003", "U_EPS_2003", "U_QM_2003"};
    for (std::size_t n = 0; n < std::size(figures); ++n)
        uncertainty.def_property_readonly(
            figures[n].first,
            [value = figures[n].second](const orifice::Uncertainty& u) -> py::object {
                return u.stated ? py::object(py::float_(u.*value)) : py::none();
            },
            (std::string(figure_columns[n]) + ", %; None when not stated").c_str());
    uncertainty.def_property_readonly(
        "printed",
        [figure_columns](const orifice::Uncertainty& u) {
            py::dict d;
            if (u.stated)
                for (std::size_t n = 0; n < u.printed.size(); ++n) d[figure_columns[n]] = u.printed[n];
            return d;
        },
        "The three figures with 3 decimals by batch column (U_C_2003 ...), empty when not stated");
    uncertainty.def_readonly("given", &orifice::Uncertainty::given,
                             "U_GIVEN: the instruments' uncertainties given (\"U_DP\" ...), or \"none\"");
    uncertainty.def("__repr__", [](const orifice::Uncertainty& u) {
        return u.stated ? "<orifice.Uncertainty U_QM_2003 " + u.printed[2] + ", given " + u.given + ">"
                        : std::string("<orifice.Uncertainty not stated>");
    });
}

// Rating: a plate rated by rate().
void bind_rating(py::module_& m) {
    py::class_<orifice::Rating> rating(m, "Rating", rating_doc);
    def_copy_and_pickle(rating);
    def_outcome(rating, [](const orifice::Rating& r) { return rating_error(r); },
                {"The batch form's STATUS: \"ok\", \"error: FIELD: rule\", \"error: rating: reason\" or \"failed: ...\"",
                 "True when the plate was rated",
                 "None when ok; else the InputError or CalculationError that orifice.rate raises for it",
                 "1991: the range check of the tap type at the rated point; 2003: the limits of use not met"});
    rating.def_property_readonly(
        "solved", [](const orifice::Rating& r) { return r.solved == orifice::Solve::qmax ? "QMAX" : "DP"; },
        "The batch's SOLVED: \"DP\" (at QMAX and QAV) or \"QMAX\" (at DP)");
    rating.def_property_readonly(
        "edition", [](const orifice::Rating& r) { return r.edition == orifice::Edition::iso_2003 ? "2003" : "1991"; },
        "\"1991\" or \"2003\"");
    const std::tuple<const char*, const char*, orifice::Value orifice::Rating::*> solved_values[] = {
        {"dp", "DP_RATED", &orifice::Rating::dp},
        {"dp_av", "DP_AV_RATED", &orifice::Rating::dp_av},
        {"qmax", "QMAX_RATED", &orifice::Rating::qmax}};
    for (const auto& [name, column, value] : solved_values)
        rating.def_property_readonly(
            name,
            [value = value](const orifice::Rating& r) -> py::object {
                const orifice::Value& v = r.*value;
                return r.status == orifice::Status::ok && v.shown ? py::object(py::float_(v.in_units)) : py::none();
            },
            (std::string(column) + " (its _2003 column for the 2003 edition); None where not solved").c_str());
    def_results(rating, [](const char* column) { return std::string(column) + " at the rated point; None where a rating has none"; });
    rating.def_property_readonly(
        "printed",
        [solved_values](const orifice::Rating& r) {
            py::dict d;
            if (r.status != orifice::Status::ok) return d;
            for (const auto& [name, column, value] : solved_values)
                if ((r.*value).shown) d[column] = (r.*value).printed;
            for (const orifice::Column& col : orifice::kColumns)
                if ((r.results.*col.value).shown) d[col.name] = (r.results.*col.value).printed;
            return d;
        },
        "The printed fields by batch column (\"DP_RATED\": \"2640.83\", \"BETA\": \".54663\"), those shown");
    rating.def(
        "to_dict",
        [solved_values](const orifice::Rating& r) {
            py::dict d;
            const bool ok = r.status == orifice::Status::ok;
            d["STATUS"] = utf8(r.status_text);
            d["SOLVED"] = ok ? py::object(py::str(r.solved == orifice::Solve::qmax ? "QMAX" : "DP")) : py::none();
            const auto value = [&](const orifice::Value& v) { return ok && v.shown ? plain(v.printed) : py::none(); };
            if (r.edition == orifice::Edition::legacy_1991) {
                for (const orifice::Column& col : orifice::kColumns) d[col.name] = value(r.results.*col.value);
                d["CHECK"] = joined(r.check);
                for (const auto& [name, column, member] : solved_values) d[column] = value(r.*member);
                return d;
            }
            // The 2003 block of a rated row: the bore given, beta, C and eps at the rated point.
            const std::pair<const char*, orifice::Value orifice::Results::*> block[] = {
                {"BETA_2003", &orifice::Results::beta}, {"BORE_T_2003", &orifice::Results::bore_t},
                {"BORE_20_2003", &orifice::Results::bore_20}, {"C_2003", &orifice::Results::c},
                {"EPS_2003", &orifice::Results::eps}};
            for (const auto& [column, member] : block) d[column] = value(r.results.*member);
            d["CHECK_2003"] = joined(r.check);
            d["DP_RATED_2003"] = value(r.dp);
            d["QMAX_RATED_2003"] = value(r.qmax);
            if (r.uncertainty) uncertainty_columns(d, r.uncertainty);
            return d;
        },
        "The batch's columns of this rating by name, as plain values (STATUS, SOLVED and CHECK as str,\n"
        "each number the float of its printed field, None for an empty cell): 1991 the result columns,\n"
        "CHECK, DP_RATED, DP_AV_RATED and QMAX_RATED; 2003 BETA_2003 ... EPS_2003, CHECK_2003,\n"
        "DP_RATED_2003, QMAX_RATED_2003 and with uncertainty=True U_C_2003 ... U_GIVEN.");
    rating.def_property_readonly(
        "uncertainty", optional_member(&orifice::Rating::uncertainty),
        "2003 with uncertainty=True: the uncertainty of the rated flow (an Uncertainty); else None");
    rating.def("__repr__", [](const orifice::Rating& r) {
        const orifice::Value& v = r.solved == orifice::Solve::qmax ? r.qmax : r.dp;
        const std::string s = r.status == orifice::Status::ok ? "ok, " + std::string(r.solved == orifice::Solve::qmax ? "QMAX " : "DP ") + v.printed : r.status_text;
        return utf8("<orifice.Rating " + s + ">");
    });

    rating.def_property_readonly("fluid", optional_member(&orifice::Rating::fluid),
                                 "A steam, water or liquid tag rated: its fluid (a Fluid); else None");
}

// Fluid: the fluid of a steam, water or liquid tag.
void bind_fluid(py::module_& m) {
    py::class_<orifice::FluidState> fluid(m, "Fluid",
                                          "The fluid of a steam, water or liquid tag at P1 and T1, as the sizing took it");
    def_copy_and_pickle(fluid);
    fluid.def_readonly("rho1", &orifice::FluidState::rho1, "The density at P1 and T1, kg/m3 (RHO1_CALC)");
    fluid.def_readonly("mu", &orifice::FluidState::mu, "The viscosity, Pa s (IITA_CALC in cP)");
    fluid.def_readonly("kappa", &orifice::FluidState::kappa,
                       "The isentropic exponent w^2 rho / p of steam and water (KAPPA_CALC); 0 for a liquid");
    fluid.def("__repr__", [](const orifice::FluidState& f) {
        return "<orifice.Fluid RHO1_CALC " + f.printed[0] + ", IITA_CALC " + f.printed[1] +
               (f.printed[2].empty() ? std::string() : ", KAPPA_CALC " + f.printed[2]) + ">";
    });
}

// Result: a tag sized by size() or a row by size_row().
void bind_result(py::module_& m) {
    py::class_<orifice::Result> result(m, "Result", result_doc_text);
    result.def_property_readonly("fluid", optional_member(&orifice::Result::fluid),
                                 "A steam, water or liquid tag sized: its fluid (a Fluid); else None");
    def_copy_and_pickle(result);
    def_outcome(result, [](const orifice::Result& r) { return error_of(r, false, -1); },
                {"The batch form's STATUS: \"ok\", \"error: FIELD: rule\" or \"failed: \" and the report's two lines",
                 "True when the tag was sized",
                 "None when ok; else the InputError or CalculationError that orifice.size raises for it",
                 "The messages of the range-of-application check, one str a limit not met (the batch's CHECK)"});
    def_results(result, [](const char* column) {
        return std::string(column) + ": " + result_doc(column) + ". None when the tag is not sized (ok, or no bore)";
    });
    // The rated quantities of a row that size_row rates.
    const std::tuple<const char*, const char*, orifice::Value orifice::Result::*> row_rated[] = {
        {"dp_rated", "DP_RATED", &orifice::Result::dp_rated},
        {"dp_av_rated", "DP_AV_RATED", &orifice::Result::dp_av_rated},
        {"qmax_rated", "QMAX_RATED", &orifice::Result::qmax_rated},
        {"dp_rated_2003", "DP_RATED_2003", &orifice::Result::dp_rated_2003},
        {"qmax_rated_2003", "QMAX_RATED_2003", &orifice::Result::qmax_rated_2003}};
    for (const auto& [name, column, value] : row_rated)
        result.def_property_readonly(
            name,
            [value = value](const orifice::Result& r) -> py::object {
                const orifice::Value& v = r.*value;
                return r.status == orifice::Status::ok && v.shown ? py::object(py::float_(v.in_units)) : py::none();
            },
            (std::string(column) + " of a row that size_row rates; None where not solved").c_str());
    result.def_property_readonly(
        "solved", [](const orifice::Result& r) -> py::object { return r.solved.empty() ? py::object(py::none()) : py::object(py::str(r.solved)); },
        "size_row: the batch's SOLVED, \"BORE\" for a row sized, \"DP\" or \"QMAX\" for a row rated (its\n"
        "BORE_INSTALLED not blank); None from size() and for a row not ok");
    result.def_property_readonly(
        "printed",
        [row_rated](const orifice::Result& r) {
            py::dict d;
            if (has_results(r.status)) {
                for (const orifice::Column& col : orifice::kColumns) {
                    const orifice::Value& v = r.results.*col.value;
                    if (v.shown) d[col.name] = v.printed;
                }
                for (const auto& [name, column, value] : row_rated)
                    if ((r.*value).shown) d[column] = (r.*value).printed;
            }
            return d;
        },
        "The report's printed field of each result, by batch column (\"BORE_20\": \"54.663\"), without\n"
        "blanks, asterisks where the report has them; the fields the report does not show are absent;\n"
        "of a row that size_row rates, the rated point's and the rated quantities (\"DP_RATED\")");
    result.def(
        "to_dict",
        [](const orifice::Result& r) {
            py::dict d;
            d["STATUS"] = utf8(r.status_text);
            for (const orifice::Column& col : orifice::kColumns) {
                const orifice::Value& v = r.results.*col.value;
                d[col.name] = has_results(r.status) && v.shown ? plain(v.printed) : py::none();
            }
            d["CHECK"] = joined(r.check);
            // A row of size_row with its question, in the batch's order of the groups: the rating,
            // the 2003 block, the 2003 rating, the uncertainty.
            const bool rated = !r.solved.empty();
            const auto value = [&](const orifice::Value& v) { return has_results(r.status) && v.shown ? plain(v.printed) : py::none(); };
            if (rated) {
                d["SOLVED"] = has_results(r.status) ? py::object(utf8(r.solved)) : py::none();
                d["DP_RATED"] = value(r.dp_rated);
                d["DP_AV_RATED"] = value(r.dp_av_rated);
                d["QMAX_RATED"] = value(r.qmax_rated);
            }
            if (r.iso2003) {
                for (std::size_t n = 0; n < std::size(iso2003_fields); ++n)
                    d[iso2003_fields[n].column] = r.iso2003->found ? plain(r.iso2003->printed[n]) : py::none();
                d["CHECK_2003"] = joined(r.iso2003->messages);
                if (rated) {
                    d["DP_RATED_2003"] = value(r.dp_rated_2003);
                    d["QMAX_RATED_2003"] = value(r.qmax_rated_2003);
                }
                if (r.iso2003->uncertainty) uncertainty_columns(d, r.iso2003->uncertainty);
            }
            return d;
        },
        "The batch's result columns of this tag by name, as plain values: STATUS and CHECK as str, each\n"
        "number as the float of its printed field, None for an empty cell; with iso2003=True the 2003\n"
        "columns and CHECK_2003, with uncertainty=True U_C_2003 ... U_GIVEN; a row of size_row its question,\n"
        "SOLVED and DP_RATED ... (and DP_RATED_2003, QMAX_RATED_2003), in the batch's order.\n"
        "pandas.DataFrame([r.to_dict() for r in results]) is the batch's result block.");
    result.def_property_readonly(
        "report",
        [](const orifice::Result& r) -> py::object {
            return has_results(r.status) && !r.report_utf8.empty() ? py::object(utf8(r.report_utf8)) : py::none();
        },
        "With report=True, the report page as the dialogue prints it (records ended by CR LF with\n"
        "their carriage control, the last a new page); else None");
    result.def_property_readonly(
        "report_cp932",
        [](const orifice::Result& r) -> py::object {
            return has_results(r.status) && !r.report_cp932.empty() ? py::object(py::bytes(r.report_cp932))
                                                                               : py::none();
        },
        "The same page as the bytes of PRN, in code page 932; else None");
    result.def_property_readonly(
        "iso2003", optional_member(&orifice::Result::iso2003),
        "With iso2003=True, the ISO 5167-2:2003 bore of an ok tag (an Iso2003); else None");
    result.def("__repr__", [](const orifice::Result& r) {
        const std::string s = r.status == orifice::Status::ok ? "ok, BORE_20 " + r.results.bore_20.printed : r.status_text;
        return utf8("<orifice.Result " + s + ">");
    });
}

// SteamProperties and steam_properties().
void bind_steam(py::module_& m) {
    py::class_<orifice::SteamProperties> steam(m, "SteamProperties", steam_doc);
    const std::tuple<const char*, double orifice::SteamProperties::*, const char*> steam_values[] = {
        {"density", &orifice::SteamProperties::density, "kg/m3"},
        {"viscosity", &orifice::SteamProperties::viscosity, "Pa s, by IAPWS R12-08 without the critical enhancement"},
        {"kappa", &orifice::SteamProperties::kappa, "The isentropic exponent of ISO 5167, w^2 rho / p"},
        {"speed_of_sound", &orifice::SteamProperties::speed_of_sound, "m/s"},
        {"enthalpy", &orifice::SteamProperties::enthalpy, "Specific enthalpy, J/kg"}};
    for (const auto& [name, value, doc] : steam_values) steam.def_readonly(name, value, doc);
    steam.def_readonly("region", &orifice::SteamProperties::region, "1 (liquid water) or 2 (steam) of IAPWS-IF97");
    steam.def_property_readonly(
        "t_sat", [](const orifice::SteamProperties& s) -> py::object { return s.t_sat ? py::object(py::float_(*s.t_sat)) : py::none(); },
        "The saturation temperature at the pressure, K; None above 22.064 MPa and below 611.213 Pa");
    steam.def("__repr__", [](const orifice::SteamProperties& s) {
        return "<orifice.SteamProperties region " + std::to_string(s.region) + ", density " +
               py::repr(py::float_(s.density)).cast<std::string>() + " kg/m3>";
    });
    m.def(
        "steam_properties",
        [](double pressure, double temperature, std::string pressure_unit, std::string temperature_unit) {
            orifice::SteamProperties s;
            {
                py::gil_scoped_release unlocked;
                s = orifice::steam_properties(pressure, temperature, {std::move(pressure_unit), std::move(temperature_unit)});
            }
            if (s.status != orifice::Status::ok) {
                py::object e = make_input_error(s.refusal.field, s.refusal.rule, nullptr, -1);
                // The field names the keyword, except "state", which is both.
                if (s.refusal.field != "state") e.attr("keyword") = s.refusal.field;
                raise(e);
            }
            return s;
        },
        py::arg("pressure"), py::arg("temperature"), py::arg("pressure_unit") = "MPa a", py::arg("temperature_unit") = "K",
        steam_properties_doc);
}

// size(), rate(), join_pages() and size_row().
void bind_functions(py::module_& m) {
    // The help of size() and rate() ends with the names of the units, from the library's table.
    static const std::string size_help = size_doc + ("\n\nThe names of the units:\n" + orifice::unit_names());
    static const std::string rate_help = rate_doc + ("\n\nThe units as for size(), by the same keywords:\n" + orifice::unit_names());
    // size() and rate(): the keywords are taken by the routines above, then the options.
    static const std::vector<PyObject*> size_names = interned_names(kSizeOptions);
    static const std::vector<PyObject*> rate_names = interned_names(kRateOptions);
    m.def(
        "size",
        [](py::args positional, py::kwargs named) -> py::object {
            const std::vector<py::object> arguments = arguments_of("size", size_names, positional, named);
            const auto missing = [&](std::size_t i) { return !arguments[i] || arguments[i].is_none(); };
            for (std::size_t i = 0; i < keywords.size(); ++i)
                if (required(i, !missing(kPipe), option_of(arguments, option::units), arguments[kFluidKind]) && missing(i))
                    throw py::type_error(std::string("size() missing the keyword argument '") + keywords[i].name + "'");
            orifice::Options options{.report = truth(option_of(arguments, option::report)),
                                     .iso2003 = truth(option_of(arguments, option::iso2003))};
            instruments_of(arguments, options);
            const py::object& errors = option_of(arguments, option::errors);
            return size(arguments, options, errors ? errors_of(py::str(errors)) : Errors::raise,
                        threads_of(option_of(arguments, option::threads)));
        },
        size_help.c_str());
    m.def(
        "rate",
        [](py::args positional, py::kwargs named) -> py::object {
            std::vector<py::object> arguments = arguments_of("rate", rate_names, positional, named);
            return rate(arguments, threads_of(option_of(arguments, option::threads)));
        },
        rate_help.c_str());
    m.def(
        "join_pages",
        [](py::iterable pages) {
            std::vector<std::string> bytes;
            for (py::handle page : pages) {
                if (!py::isinstance<py::bytes>(page))
                    throw py::type_error("join_pages() takes report pages as bytes (Result.report_cp932)");
                bytes.push_back(page.cast<std::string>());
            }
            return py::bytes(orifice::join_pages(bytes));
        },
        py::arg("pages"), join_pages_doc);
    m.def(
        "size_row",
        [](py::handle row, bool report, bool iso2003, bool uncertainty) { return size_row(row, report, iso2003, uncertainty); },
        py::arg("row"), py::kw_only(), py::arg("report") = false, py::arg("iso2003") = false,
        py::arg("uncertainty") = false, size_row_doc);

    // The functions again as the interpreter's own, bound to the module: pickle then names them by
    // the module and their name, as multiprocessing sends them, which pybind11's functions (bound
    // to a capsule) do not allow. Each calls its pybind11 function, kept for the life of the process.
    static PyMethodDef functions[] = {
        {"size", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(call<0>)), METH_VARARGS | METH_KEYWORDS, size_help.c_str()},
        {"rate", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(call<1>)), METH_VARARGS | METH_KEYWORDS, rate_help.c_str()},
        {"size_row", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(call<2>)), METH_VARARGS | METH_KEYWORDS,
         size_row_doc},
    };
    static_assert(std::size(functions) == std::size(bound));
    for (std::size_t n = 0; n < std::size(functions); ++n) {
        bound[n] = py::object(m.attr(functions[n].ml_name)).release().ptr();
        py::object f = py::reinterpret_steal<py::object>(PyCFunction_NewEx(&functions[n], m.ptr(), m.attr("__name__").ptr()));
        if (!f) throw py::error_already_set();
        m.attr(functions[n].ml_name) = f;
    }
}

}  // namespace

PYBIND11_MODULE(_orifice, m) {
    py::options options;
    options.disable_function_signatures();
    m.doc() = module_doc;
    m.attr("__version__") = ORIFICE_VERSION;

    bind_errors(m);
    bind_iso2003(m);
    bind_uncertainty(m);
    bind_rating(m);
    bind_fluid(m);
    bind_result(m);
    bind_steam(m);
    bind_functions(m);
}
