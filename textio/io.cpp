// Units, records with carriage control, line input, PAUSE, STOP and the end of the program.
#include <algorithm>
#include <cstring>
#include <memory>

#include "textio/io.hpp"

#include "textio/console.hpp"

namespace textio {

namespace {

constexpr std::size_t kKeep = 132;              // bytes of a line kept for its field
constexpr std::size_t kPauseKeep = 128;         // bytes of a PAUSE reply
constexpr std::size_t kFlushAt = 1 << 16;       // output held before it is sent regardless
constexpr std::size_t kTextLineBytes = 78;      // bytes of a text line per record
constexpr char kEndOfFile = 26;                 // the end-of-file character of the console
// The advance of a '1' record: CR LF ends the open line, FF starts a new page, and BS SP CR puts
// one blank on the new page and returns to its left margin, so that the printer starts the page
// at once instead of holding the form feed until the next text.
constexpr std::string_view kNewPage = "\r\n\f\b \r";

ProgramEnd input_stop(Conv c) {
    struct Row {
        Conv conv;
        const char* number;
        const char* reason;
    };
    static const Row rows[] = {
        {Conv::integer_overflow, "F6100", "INTEGER overflow on input"},
        {Conv::invalid_integer, "F6101", "invalid INTEGER"},
        {Conv::invalid_real, "F6103", "invalid REAL"},
        {Conv::real_overflow, "F6104", "REAL math overflow"},
    };
    for (const Row& r : rows)
        if (r.conv == c) return {1, stop_report(r.number, "READ(CON)", r.reason)};
    return {1, stop_report("F6103", "READ(CON)", "invalid REAL")};
}

ProgramEnd end_of_file_stop() {
    return {1, stop_report("F6501", "READ(CON)", "end of file encountered")};
}

ProgramEnd signal_stop(int signal) { return {128 + signal, "", signal}; }

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// One output unit: its device, the bytes not yet sent, and the line-open / prompt-open states.
struct Io::Unit {
    ByteSink* sink = nullptr;
    std::unique_ptr<ByteSink> owned;
    const char* device = "CON";
    std::string pending;
    bool line_open = false;
    bool prompt_open = false;
    bool failed = false;  // the console refused a write: nothing more is sent to it
    bool utf8 = false;    // the console of a UTF-8 terminal: bytes converted as they are sent
    // The printer's line states before the report being formed, to go back to when the report
    // is not completed.
    bool line_open_before = false;
    bool prompt_open_before = false;
};

// The console input: a buffer over the keyboard and the line being read.
struct Io::Keyboard {
    ByteSource* source = nullptr;
    static constexpr std::size_t kSize = 1 << 16;
    std::unique_ptr<char[]> buffer{new char[kSize]};  // filled by read(): no need to clear it
    std::size_t pos = 0;
    std::size_t end = 0;
    bool ended = false;
    bool started = false;  // a read has been made
    std::string line;
    std::string converted;  // the line typed in UTF-8, as CP932
    bool utf8_named = false;  // the note on answers that look like UTF-8 has been written
};

Io::Io(const Devices& devices)
    : devices_(devices), console_(std::make_unique<Unit>()), keyboard_(std::make_unique<Keyboard>()) {
    console_->sink = devices_.screen;
    console_->utf8 = devices_.screen_encoding == ConsoleEncoding::utf8;
    keyboard_->source = devices_.keyboard;
}

Io::~Io() = default;

Io::Unit& Io::unit(int number) {
    return number == kPrinter && printer_ ? *printer_ : *console_;
}

void Io::write_record(int number, char cc, std::string_view text, bool leave_open) {
    const bool report = number == kPrinter && printer_;
    if (report && printer_->pending.empty()) begin_report();
    Unit& u = unit(number);
    if (u.prompt_open) {
        u.pending += cc;  // after an open prompt the record goes out whole, with no advance
    } else if (cc == '1') {
        u.pending += kNewPage;
    } else if (cc == '0') {
        u.pending += u.line_open ? "\r\n\r\n" : "\r\n";
    } else if (u.line_open) {
        u.pending += "\r\n";
    }
    u.pending += text;
    u.line_open = true;
    u.prompt_open = leave_open;
    if (report) {
        if (cc == '1') write_report();
    } else if (u.pending.size() >= kFlushAt) {
        flush(u);
    }
}

void Io::record(int unit, char cc, std::initializer_list<Item> items) {
    std::string text;
    for (const Item& item : items) item.append_to(text);
    write_record(unit, cc, text, false);
}

void Io::prompt(Text t) {
    const std::string_view bytes = t.bytes();
    write_record(kConsole, bytes[0], bytes.substr(1), true);
}

void Io::text_line(Text t) {
    std::string_view bytes = t.bytes();
    do {
        write_record(kConsole, ' ', bytes.substr(0, kTextLineBytes), false);
        bytes.remove_prefix(std::min(bytes.size(), kTextLineBytes));
    } while (!bytes.empty());
}

void Io::empty_line() { write_record(kConsole, ' ', "", false); }

// On a terminal the cursor is homed first, so that each screen starts at the top.
void Io::clear_screen() {
    write_record(kConsole, ' ', devices_.screen_is_terminal ? "\x1b[H\x1b[2J" : "\x1b[2J", false);
}

void Io::flush(Unit& u) {
    if (u.pending.empty()) return;
    std::string why;
    if (u.utf8 && !u.failed) u.pending = screen_utf8(u.pending);
    const bool ok = u.failed || u.sink->write(u.pending.data(), u.pending.size(), why);
    u.pending.clear();
    if (!ok) {
        if (const int signal = interrupted()) throw signal_stop(signal);
        u.failed = true;
        throw ProgramEnd{1, stop_report("F6422", std::string("WRITE(") + u.device + ")",
                                        "cannot write: " + why)};
    }
}

// The first record of a report on the printer. The name PRN must still name the file that was
// connected; when it does not (renamed or removed), the report goes to the file the name gives
// now, a new connection that starts with its line closed, and the old file gets no more bytes.
void Io::begin_report() {
    if (!printer_->sink->still_named()) {
        printer_.reset();
        connect_printer();
    }
    printer_->line_open_before = printer_->line_open;
    printer_->prompt_open_before = printer_->prompt_open;
}

// The new-page record has ended the report: all of it goes to the printer in one write. A failed
// write leaves the printer as it was before the report (the device takes back what it wrote).
void Io::write_report() {
    Unit& p = *printer_;
    std::string why;
    if (interrupted() == 0 && p.sink->write(p.pending.data(), p.pending.size(), why)) {
        p.pending.clear();
        return;
    }
    abandon_report();
    if (const int signal = interrupted()) throw signal_stop(signal);
    throw ProgramEnd{1, stop_report("F6422", "WRITE(PRN)", "cannot write: " + why)};
}

void Io::abandon_report() {
    if (!printer_ || printer_->pending.empty()) return;
    printer_->pending.clear();
    printer_->line_open = printer_->line_open_before;
    printer_->prompt_open = printer_->prompt_open_before;
}

int Io::interrupted() const { return devices_.signal ? devices_.signal() : 0; }

void Io::flush_all() { flush(*console_); }

// Refills the keyboard buffer; false at the end of input. A read that fails otherwise ends the
// program.
bool Io::fill_keyboard() {
    Keyboard& k = *keyboard_;
    if (k.ended) return false;
    k.pos = 0;
    k.end = k.source->read(k.buffer.get(), Keyboard::kSize);
    if (!k.started && devices_.keyboard_encoding == ConsoleEncoding::utf8) skip_byte_order_mark();
    k.started = true;
    if (k.end != 0) return true;
    if (const int signal = interrupted()) throw signal_stop(signal);
    if (const std::string why = k.source->failure(); !why.empty())
        throw ProgramEnd{1, stop_report("F6500", "READ(CON)", why)};
    k.ended = true;
    return false;
}

// A UTF-8 stream of answers may begin with a byte order mark (as editors save it), which is no
// part of the first answer. Its bytes may come in more than one read.
void Io::skip_byte_order_mark() {
    Keyboard& k = *keyboard_;
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    while (k.end > 0 && k.end < bom.size() && bom.starts_with(std::string_view(k.buffer.get(), k.end))) {
        const std::size_t n = k.source->read(k.buffer.get() + k.end, Keyboard::kSize - k.end);
        if (n == 0) break;
        k.end += n;
    }
    if (std::string_view(k.buffer.get(), k.end).starts_with(bom)) k.pos = bom.size();
}

void Io::write_raw_console(std::string_view bytes) { console_->pending += bytes; }

// Reads one line, ended by LF (one CR right before it dropped) or by the end of the input, and
// keeps its first `keep` bytes, however long it is; code26 tells whether the line held only the
// end-of-file character. `beyond`, when given, counts the bytes after the kept ones that are
// neither blanks nor tabs.
std::string_view Io::read_line(std::size_t keep, bool& code26, std::size_t* beyond) {
    Keyboard& k = *keyboard_;
    k.line.clear();
    std::size_t length = 0;
    char last = 0;
    bool ended_by_lf = false;
    std::size_t far = 0;
    while (!ended_by_lf) {
        if (k.pos == k.end) {
            // The screen is sent whenever the program is about to wait for the keyboard: on a
            // terminal before every answer, for a file of answers only when its buffer runs out.
            flush_all();
            if (!fill_keyboard()) {
                if (length == 0) throw end_of_file_stop();
                break;
            }
        }
        const char* start = k.buffer.get() + k.pos;
        const std::size_t avail = k.end - k.pos;
        const char* lf = static_cast<const char*>(std::memchr(start, '\n', avail));
        const std::size_t n = lf ? static_cast<std::size_t>(lf - start) : avail;
        k.line.append(start, std::min(n, keep + 1 - std::min(keep + 1, k.line.size())));
        if (beyond)
            for (std::size_t i = std::max(keep, length) - length; i < n; ++i) far += !blank(start[i]);
        if (n > 0) last = start[n - 1];
        length += n;
        k.pos += lf ? n + 1 : n;
        ended_by_lf = lf != nullptr;
    }
    if (ended_by_lf && length > 0 && last == '\r') {
        --length;
        if (k.line.size() > length) k.line.resize(length);
        if (length >= keep) far -= far > 0;  // the CR dropped was counted
    }
    if (beyond) *beyond = far;
    if (k.line.size() > keep) k.line.resize(keep);
    code26 = length == 1 && k.line[0] == kEndOfFile;
    return k.line;
}

// The line of an answer, as CP932 whatever the keyboard speaks. A line read as CP932 that has a
// byte above 0x7F and is valid UTF-8 (which CP932 Japanese text almost never is) was most likely
// saved as UTF-8: when the encoding was not chosen, the first such line gets a note.
std::string_view Io::read_answer(bool& code26) {
    const std::string_view line = read_line(kKeep, code26);
    if (devices_.keyboard_encoding != ConsoleEncoding::utf8) {
        Keyboard& k = *keyboard_;
        if (devices_.name_utf8_answers && !k.utf8_named && devices_.errors &&
            std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) &&
            valid_utf8(line)) {
            constexpr std::string_view note = "orifice: the answers look like UTF-8; give --encoding=utf-8 to read them so\n";
            std::string why;
            devices_.errors->write(note.data(), note.size(), why);
            k.utf8_named = true;
        }
        return line;
    }
    keyboard_->converted = typed_cp932(line);
    return keyboard_->converted;
}

void Io::line_end_before_input() {
    if (console_->line_open && !console_->prompt_open) console_->pending += "\r\n";
}

template <class T>
bool Io::read_field(T& v, Conv (*parse)(std::string_view, int, T&), int w, bool error_return) {
    line_end_before_input();
    bool code26 = false;
    const std::string_view line = read_answer(code26);
    console_->prompt_open = false;
    if (code26) {
        if (error_return) return false;
        throw end_of_file_stop();
    }
    T value{};
    const Conv c = parse(line, w, value);
    if (c != Conv::ok) {
        if (error_return) return false;
        throw input_stop(c);
    }
    v = value;
    console_->line_open = false;
    return true;
}

bool Io::try_read_i2(std::int32_t& v) { return read_field(v, parse_integer, 2, true); }
bool Io::try_read_f10(float& v) { return read_field(v, parse_real, 10, true); }

std::int32_t Io::read_i2() {
    std::int32_t v = 0;
    read_field(v, parse_integer, 2, false);
    return v;
}

float Io::read_f10() {
    float v = 0;
    read_field(v, parse_real, 10, false);
    return v;
}

Text20 Io::read_a20() {
    line_end_before_input();
    bool code26 = false;
    const std::string_view line = read_answer(code26);
    console_->prompt_open = false;
    if (code26) throw end_of_file_stop();
    console_->line_open = false;
    return take_a20(line);
}

void Io::pause() {
    if (console_->line_open) write_raw_console("\r\n");
    write_raw_console("Pause - Please enter a blank line (to continue) or a DOS command.\r\n");
    bool code26 = false;
    std::size_t beyond = 0;
    std::string command(read_line(kPauseKeep, code26, &beyond));
    if (code26) throw end_of_file_stop();
    command.erase(command.find_last_not_of(" \t") + 1);
    // A reply is run whole or not at all: its first 128 bytes, or the bytes before a NUL, can
    // be another command than the one typed.
    if (command.size() < 2 && beyond == 0) return;
    if (beyond > 0) {
        write_raw_console("Pause - command not run: longer than 128 bytes.\r\n");
    } else if (command.find('\0') != std::string::npos) {
        write_raw_console("Pause - command not run: it holds a NUL byte.\r\n");
    } else if (devices_.run_command) {
        flush_all();
        const std::string why = devices_.run_command(command);
        if (const int signal = interrupted()) throw signal_stop(signal);
        if (!why.empty()) write_raw_console("Pause - command not run: " + why + "\r\n");
    }
}

void Io::stop() {
    if (console_->line_open) write_raw_console("\r\n");
    write_raw_console("Stop - Program terminated.\r\n");
    throw ProgramEnd{0, ""};
}

void Io::connect_printer() {
    if (printer_) return;
    std::string why;
    std::unique_ptr<ByteSink> sink = devices_.open_printer ? devices_.open_printer(why) : nullptr;
    if (!sink) throw ProgramEnd{1, stop_report("F6422", "WRITE(PRN)", "cannot open: " + why)};
    printer_ = std::make_unique<Unit>();
    printer_->owned = std::move(sink);
    printer_->sink = printer_->owned.get();
    printer_->device = "PRN";
}

bool Io::printer_ready() {
    if (!devices_.check_printer) return true;
    const std::string why = devices_.check_printer();
    if (why.empty()) return true;
    write_record(kConsole, ' ', "PRN cannot be opened: " + why, false);
    return false;
}

void Io::finish() {
    abandon_report();
    for (Unit* u : {console_.get(), printer_.get()}) {
        if (u && u->line_open) u->pending += "\r\n";
    }
    // Both units are flushed even when the first one fails.
    try {
        flush(*console_);
    } catch (const ProgramEnd&) {
        if (printer_) try { flush(*printer_); } catch (const ProgramEnd&) {}
        throw;
    }
    if (printer_) flush(*printer_);
}

int run(const Devices& devices, const std::function<void(Io&)>& program) {
    Io io(devices);
    ProgramEnd end{0, ""};
    bool reported = false;
    auto settle = [&](auto&& step) {
        try {
            step();
        } catch (ProgramEnd& e) {
            // The first end with a report decides, unless a termination signal comes before
            // the report is written: that end has none.
            if ((end.report.empty() && end.signal == 0) || (e.signal != 0 && !reported))
                end = std::move(e);
        }
    };
    settle([&] { program(io); });
    settle([&] { io.flush_all(); });  // what was shown before the end comes before its report
    auto report = [&] {
        if (reported || end.report.empty()) return;
        std::string why;
        if (devices.errors) devices.errors->write(end.report.data(), end.report.size(), why);
        reported = true;
    };
    report();
    settle([&] { io.finish(); });
    report();
    return end.status;
}

}  // namespace textio
