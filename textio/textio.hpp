#pragma once
// Console and printer I/O: the record-oriented text layer through which every line is written
// and every answer is read, and the orderly stops that end the program.
//
// Output is made of records. The first character of a record is its carriage control
// (' ' new line, '0' one blank line first, '1' new page); the line end of a record is written by
// the advance of the next one. Program texts are UTF-8 in the source and are sent in code page 932;
// texts the user typed are bytes and are sent as they are.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace textio {

// ---------------------------------------------------------------------------------------------
// Devices. Injectable, so that the whole dialogue can run in-process.

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to n bytes into buf; returns how many, 0 at the end of input.
    virtual std::size_t read(char* buf, std::size_t n) = 0;
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes all n bytes; on failure returns false and says why.
    virtual bool write(const char* p, std::size_t n, std::string& why) = 0;
};

struct Devices {
    ByteSource* keyboard = nullptr;  // console input
    ByteSink* screen = nullptr;      // console output (screens, PAUSE and STOP messages)
    ByteSink* errors = nullptr;      // the reports of the orderly stops
    // Connects the printer device "PRN"; nullptr, with the reason, when it cannot be opened.
    std::function<std::unique_ptr<ByteSink>(std::string& why)> open_printer;
    // Runs a PAUSE reply as a command and waits for it.
    std::function<void(const std::string& command)> run_command;
};

// Standard input, output and error; "PRN" is the file PRN in the current directory, opened for
// appending; a PAUSE reply runs under /bin/sh -c.
class SystemDevices {
public:
    SystemDevices();
    ~SystemDevices();
    const Devices& devices() const { return devices_; }

private:
    struct Fds;
    std::unique_ptr<Fds> fds_;
    Devices devices_;
};

// ---------------------------------------------------------------------------------------------
// Record items, in the order of a record layout.

// A text of the program: a string literal, UTF-8 in the source, CP932 on the device.
class Text {
public:
    template <std::size_t N>
    constexpr Text(const char (&s)[N]) : s_(s), n_(N - 1) {}
    constexpr std::string_view utf8() const { return {s_, n_}; }

private:
    const char* s_;
    std::size_t n_;
};

// A 20-byte text typed by the user (field A20), blank-padded; written as it stands.
using Text20 = std::array<char, 20>;

struct X {  // nX: n blanks
    int n;
};
struct F {  // Fw.d: a real right-aligned in w positions with d decimals
    int w;
    int d;
    float v;
};

// The CP932 bytes of a program text. Ends the program if the text has no CP932 form.
std::string_view cp932(Text t);
// Converts UTF-8 to CP932; false when some character has no CP932 form.
bool to_cp932(std::string_view utf8, std::string& out);

// Fixed-point output Fw.d: the exact decimal value of v rounded half up at the first digit cut
// off, to d decimals but at most 7 significant digits (later positions written as 0); no leading
// zero; w asterisks when the result does not fit.
std::string format_f(float v, int w, int d);

// ---------------------------------------------------------------------------------------------
// Input conversion of one field taken from the start of a line.

enum class Conv {
    ok,
    integer_overflow,  // F6100
    invalid_integer,   // F6101
    invalid_real,      // F6103
    real_overflow,     // F6104
};

// Iw: up to w bytes, ending early at a comma; blanks and tabs ignored; empty reads as 0.
Conv parse_integer(std::string_view line, int w, std::int32_t& v);
// Fw.0: as Iw, with a decimal point and an exponent (E or D, or a sign alone: 15+2 is 1500);
// the nearest float to the decimal typed.
Conv parse_real(std::string_view line, int w, float& v);
// Aw with w = 20: the first 20 bytes, blank-padded.
Text20 take_a20(std::string_view line);

// ---------------------------------------------------------------------------------------------
// The text layer of one run of the program.

inline constexpr int kConsole = 0;  // unit of the console
inline constexpr int kPrinter = 6;  // unit connected to "PRN"

class Io {
public:
    explicit Io(const Devices& devices);
    ~Io();
    Io(const Io&) = delete;
    Io& operator=(const Io&) = delete;

    // Formatted record output: one record to the unit (kConsole, or kPrinter once connected).
    template <class... Items>
    void record(int unit, char cc, const Items&... items) {
        std::string text;
        (append(text, items), ...);
        write_record(unit, cc, text, false);
    }
    // The records of a framed box, each line after `indent` blanks: the first record with
    // carriage control `first`, the others ' '.
    template <std::size_t N>
    void box(int unit, char first, int indent, const Text (&lines)[N]) {
        for (std::size_t i = 0; i < N; ++i) record(unit, i == 0 ? first : ' ', X{indent}, lines[i]);
    }
    // A prompt: the first character of the literal is its carriage control; the record stays
    // open for the answer.
    void prompt(Text t);
    void text_line(Text t);  // one ' ' record holding the text
    void empty_line();       // one ' ' record holding nothing
    void clear_screen();     // the text line ESC "[2J"

    // Line input with error return: true when the line was read and converted; false after a
    // conversion error or a line holding only the end-of-file character (code 26), leaving v as
    // it was. When the input has ended, the program ends with the end-of-file report.
    bool try_read_i2(std::int32_t& v);
    bool try_read_f10(float& v);
    // Line input without error return: a line that cannot be converted, and the end of input,
    // end the program with the input-conversion report.
    std::int32_t read_i2();
    float read_f10();
    Text20 read_a20();

    // Shows the pause message and waits for a line; a reply of two or more characters runs as
    // a command.
    void pause();
    // Shows the stop message and ends the program with exit status 0.
    [[noreturn]] void stop();
    // Connects unit 6 to "PRN" (once; a later call changes nothing).
    void connect_printer();

    // Sends what the units hold to their devices.
    void flush_all();
    // Program end: every unit whose line is open gets CR LF; all output is flushed.
    void finish();

private:
    struct Unit;
    struct Keyboard;

    static void append(std::string& s, Text t) { s += cp932(t); }
    static void append(std::string& s, X x) { s.append(static_cast<std::size_t>(x.n), ' '); }
    static void append(std::string& s, F f) { s += format_f(f.v, f.w, f.d); }
    static void append(std::string& s, const Text20& t) { s.append(t.data(), t.size()); }

    void write_record(int unit, char cc, std::string_view text, bool leave_open);
    Unit& unit(int number);
    void flush(Unit& u);
    std::string_view read_line(std::size_t keep, bool& code26);
    void line_end_before_input();
    void write_raw_console(std::string_view bytes);
    template <class T>
    bool read_field(T& v, Conv (*parse)(std::string_view, int, T&), int w, bool error_return);

    Devices devices_;
    std::unique_ptr<Unit> console_;
    std::unique_ptr<Unit> printer_;
    std::unique_ptr<Keyboard> keyboard_;
};

// Runs the program on the devices and returns the exit status of whichever end it reached:
// 0 after STOP, 1 after an input, output or math-function report, 128 + nn after an
// arithmetic-exception report M61nn.
int run(const Devices& devices, const std::function<void(Io&)>& program);

// ---------------------------------------------------------------------------------------------
// Orderly stops. Each is thrown to run(), which writes the report on standard error, ends the
// open lines of every unit and returns the status.

struct ProgramEnd {
    int status;
    std::string report;  // the bytes for standard error, empty after STOP
};

// "run-time error M620n: MATH" / "- <function>: DOMAIN|SING|OVERFLOW error", exit status 1.
enum class MathFailure { domain = 1, sing = 2, overflow = 3 };
[[noreturn]] void math_error(const char* function, MathFailure kind);
// "run-time error M61nn: MATH" / "- floating-point error: <reason>", exit status 128 + nn.
enum class Arith { invalid = 1, divide_by_zero = 3, overflow = 4 };
[[noreturn]] void arithmetic_exception(Arith kind);

// ---------------------------------------------------------------------------------------------
// Checked floating-point evaluation for the calculation.
//
// A calculation starts with fp_begin(); every stored result passes fp_store(), which reports a
// division by zero, an invalid operation or an overflow raised while it was evaluated, or while
// it is rounded to float. The math functions report their own failures and, first, any
// exception still pending from the operations that formed their argument.

void fp_begin();
float fp_store(long double v);
float fp_store(double v);
void fp_check();  // reports a pending exception

long double fp_sqrt(long double x);
long double fp_log(long double x);
long double fp_exp(long double x);
double fp_sqrt(double x);
double fp_log(double x);
double fp_exp(double x);
double fp_pow(double x, double y);
// A float argument would silently pick the double overload: widen it explicitly.
float fp_sqrt(float) = delete;
float fp_log(float) = delete;
float fp_exp(float) = delete;

}  // namespace textio
