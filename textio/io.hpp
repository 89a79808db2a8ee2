#pragma once
// The record-oriented text layer of one run: every line is written and every answer read
// through it. Output is made of records. The first character of a record is its carriage control
// (' ' new line, '0' one blank line first, '1' new page); the line end of a record is written by
// the advance of the next one. Two units: the console (0) and, once connected, the printer (6).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "textio/devices.hpp"
#include "textio/fields.hpp"
#include "textio/records.hpp"
#include "textio/stops.hpp"

namespace textio {

inline constexpr int kConsole = 0;  // unit of the console
inline constexpr int kPrinter = 6;  // unit connected to "PRN"

class Io {
public:
    explicit Io(const Devices& devices);
    ~Io();
    Io(const Io&) = delete;
    Io& operator=(const Io&) = delete;

    // Formatted record output: one record to the unit (kConsole, or kPrinter once connected),
    // its items in the order of the layout.
    void record(int unit, char cc, std::initializer_list<Item> items = {});
    // The records of a framed box, each line after `indent` blanks: the first record with
    // carriage control `first`, the others ' '.
    template <std::size_t N>
    void box(int unit, char first, int indent, const Text (&lines)[N]) {
        for (std::size_t i = 0; i < N; ++i) record(unit, i == 0 ? first : ' ', {X{indent}, lines[i]});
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

    // Shows the pause message and waits for a line; a reply of two or more characters, after
    // its trailing blanks and tabs, runs as a command, unless it is longer than 128 bytes or holds
    // a NUL byte: then, as when the command cannot be started, a message says it was not run.
    void pause();
    // Shows the stop message and ends the program with exit status 0.
    [[noreturn]] void stop();
    // Connects unit 6 to "PRN" (once; a later call changes nothing). A report on unit 6 is held
    // from its first record and written in one write by its new-page record; a report that is
    // not completed is never written, and the printer is left as it was before it began.
    void connect_printer();
    // Whether "PRN" could be connected now (the devices' check, which creates nothing); when it
    // could not, one screen record "PRN cannot be opened: <reason>" says why.
    bool printer_ready();

    // Sends what the units hold to their devices; a report being formed on the printer waits
    // for its end.
    void flush_all();
    // Program end: a report not completed is dropped; every unit whose line is open gets
    // CR LF; all output is flushed.
    void finish();

private:
    struct Unit;
    struct Keyboard;

    void write_record(int unit, char cc, std::string_view text, bool leave_open);
    Unit& unit(int number);
    void flush(Unit& u);
    void begin_report();
    void write_report();
    void abandon_report();
    int interrupted() const;
    bool fill_keyboard();
    void skip_byte_order_mark();
    std::string_view read_line(std::size_t keep, bool& code26, std::size_t* beyond = nullptr);
    std::string_view read_answer(bool& code26);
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
// arithmetic-exception report M61nn, 128 + the signal number after a termination signal.
int run(const Devices& devices, const std::function<void(Io&)>& program);

}  // namespace textio
