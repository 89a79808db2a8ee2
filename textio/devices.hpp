#pragma once
// The devices under the text layer: the keyboard, the screen, standard error, the printer
// device "PRN" and the command processor of PAUSE. Injectable, so that the whole dialogue can run
// in-process on memory devices. Also the check of PRN, the reads and writes of a descriptor and
// the recorded signal, which the batch form shares.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "textio/console.hpp"

namespace textio {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to n bytes into buf; returns how many, 0 at the end of input or when the read
    // failed.
    virtual std::size_t read(char* buf, std::size_t n) = 0;
    // After a read that returned 0: why it failed; empty at the end of input.
    virtual std::string failure() const { return {}; }
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes all n bytes; on failure returns false and says why. A device that keeps whole
    // reports takes back what a failed write left.
    virtual bool write(const char* p, std::size_t n, std::string& why) = 0;
    // For a device opened by its name: false once the name no longer names it (renamed or
    // removed).
    virtual bool still_named() const { return true; }
};

struct Devices {
    ByteSource* keyboard = nullptr;  // console input
    ByteSink* screen = nullptr;      // console output (screens, PAUSE and STOP messages)
    ByteSink* errors = nullptr;      // the reports of the orderly stops
    // Connects the printer device "PRN"; nullptr, with the reason, when it cannot be opened.
    std::function<std::unique_ptr<ByteSink>(std::string& why)> open_printer;
    // Whether "PRN" could be connected now, without creating it: empty, or the reason it could
    // not. Unset: the printer is not checked before it is connected.
    std::function<std::string()> check_printer;
    // Runs a PAUSE reply as a command and waits for it; returns why it could not be started,
    // empty when it ran (whatever its exit status).
    std::function<std::string(const std::string& command)> run_command;
    // The termination signal (SIGINT, SIGQUIT, SIGTERM, SIGHUP) that has arrived, 0 while none
    // has; a device call that it interrupted has failed.
    std::function<int()> signal;
    ConsoleEncoding screen_encoding = ConsoleEncoding::cp932;    // what the screen shows
    ConsoleEncoding keyboard_encoding = ConsoleEncoding::cp932;  // what the answers are typed in
    bool screen_is_terminal = false;               // a clear screen also homes the cursor
    // The keyboard's encoding was not chosen: the first answer read as CP932 that looks like
    // UTF-8 gets a note on the errors device.
    bool name_utf8_answers = false;
};

// The console's encoding as chosen on the command line: automatic follows each stream (a
// terminal speaks the locale's code set: CP932 for the Shift-JIS family, else UTF-8; a file or a
// pipe carries CP932); cp932 and utf8 force both streams.
enum class ConsoleChoice { automatic, cp932, utf8 };

// Standard input, output and error; "PRN" is the file PRN in the current directory, opened for
// appending; a PAUSE reply runs under /bin/sh -c. While they exist, a termination signal is
// recorded instead of ending the process, SIGPIPE and SIGXFSZ are ignored (a write that fails is
// reported), a standard stream that was closed at start reads /dev/null, and a terminal whose
// answers are typed in UTF-8 gets UTF-8 line editing (IUTF8); the terminal's settings are
// restored when the object is destroyed.
class SystemDevices {
public:
    explicit SystemDevices(ConsoleChoice choice = ConsoleChoice::automatic);
    ~SystemDevices();
    SystemDevices(const SystemDevices&) = delete;
    SystemDevices& operator=(const SystemDevices&) = delete;
    const Devices& devices() const { return devices_; }

private:
    struct Fds;
    std::unique_ptr<Fds> fds_;
    Devices devices_;
};

// The printer device of a real run: the file PRN in the current directory, opened for appending
// (as SystemDevices connects it).
std::unique_ptr<ByteSink> open_printer_file(std::string& why);

// Whether the file PRN in the current directory could be opened for appending, and leaves it as
// it was: empty, or the system's reason. An existing regular file is opened and closed again;
// anything else that exists (a FIFO, a device, a link to one) is only looked at (stat, access);
// for a missing PRN, the directory must let a file be created.
std::string check_printer_file();

// The reading side of a descriptor as SystemDevices read standard input: a non-blocking
// descriptor with nothing to read is waited for, and a termination signal fails the read.
std::unique_ptr<ByteSource> descriptor_source(int fd);

// Writes all n bytes to fd as SystemDevices write the standard streams: a non-blocking
// descriptor that is full is waited for with poll; once a termination signal has arrived, a write
// that would wait fails with EINTR. Returns 0, or the errno of the failure (-1: a write took no
// byte); `written`, when given, counts the bytes written, also those before a failure.
int write_descriptor(int fd, const char* p, std::size_t n, std::size_t* written = nullptr);

// The termination signal recorded while SystemDevices exist; 0 while none has arrived.
int caught_signal();

// When a termination signal ended the run, ends the process by that signal, its default action
// restored, so that the parent sees how it ended; otherwise returns. Called once the
// SystemDevices are gone, so that everything they restore is restored.
void raise_caught_signal();

}  // namespace textio
