#pragma once
// The devices under the text layer: the keyboard, the screen, standard error, the printer
// device "PRN" and the command processor of PAUSE. Injectable, so that the whole dialogue can run
// in-process on memory devices.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace textio {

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

}  // namespace textio
