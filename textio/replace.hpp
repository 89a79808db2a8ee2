#pragma once
// A named file written whole or not at all. A file that is regular (a link's target included),
// or that does not exist, is written to a temporary file in its own directory, with its mode and,
// where permitted, its owner, and renamed over it at the end, so that a stop or a failed write
// leaves the old file as it was; anything else (a device, a FIFO, a file that a standard stream
// has open, a dangling link) is written in place.

#include <string>

namespace textio {

class ReplacedFile {
public:
    ReplacedFile() = default;
    ~ReplacedFile();  // the temporary file, when still there, is removed
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;

    // Opens `path` for writing; 0, or the errno of the failure. A file that could not be
    // written in place is not replaced either.
    int open(const std::string& path);
    int fd() const { return fd_; }
    // While a temporary file is written: its name (for a signal handler that removes it).
    bool replacing() const { return !temporary_.empty(); }
    const std::string& temporary() const { return temporary_; }
    // The written file made the named one (synced, renamed); 0, or the errno of the failure.
    int keep();
    // The named file left as it was: the temporary file removed.
    void discard();

private:
    int fd_ = -1;
    std::string target_;     // the file that the temporary one replaces
    std::string temporary_;  // while it is there
};

}  // namespace textio
