#pragma once
// Where a PDF goes, for cairo's stream: OUT replaced whole (textio::ReplacedFile), or written in
// place where it is no file to replace; the temporary file removed when a termination signal ends
// the helper, which then dies by that signal.

#include <cairo.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "textio/devices.hpp"
#include "textio/replace.hpp"

namespace pdf {

// The temporary file being written, for the signal handler.
inline constexpr std::size_t kRemoving = 4096;
extern char g_removing[kRemoving];
extern "C" void remove_and_die(int signal);
inline constexpr int kStops[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// Where the PDF goes: OUT replaced whole, or written in place where it is no file to replace.
struct Output {
    std::string path;
    textio::ReplacedFile file;
    int error = 0;  // errno of the first failed write

    bool open(std::string& why) {
        // The termination signals wait while the temporary file is made and named for the
        // handler, so that none ends the helper between the two and leaves the file behind.
        sigset_t stops, before;
        sigemptyset(&stops);
        for (const int signal : kStops) sigaddset(&stops, signal);
        sigprocmask(SIG_BLOCK, &stops, &before);
        const int e = file.open(path);
        const std::string& name = file.temporary();
        if (e == 0 && file.replacing() && name.size() < kRemoving) {
            name.copy(g_removing, name.size());
            g_removing[name.size()] = 0;
            for (const int signal : kStops) std::signal(signal, remove_and_die);
        }
        sigprocmask(SIG_SETMASK, &before, nullptr);
        return e == 0 || failed(e, why);
    }
    bool failed(int e, std::string& why) const {
        why = "cannot write " + path + ": " + std::strerror(e);
        return false;
    }
    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
        auto* out = static_cast<Output*>(closure);
        if (out->error == 0) {
            const int e = textio::write_descriptor(out->file.fd(), reinterpret_cast<const char*>(data), length);
            out->error = e < 0 ? EIO : e;
        }
        return out->error == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
    }
    // Puts the file in place after cairo's `status`; false, with the reason (the failed write's
    // errno, else cairo's status), when any of it failed, the temporary file then removed.
    bool close(cairo_status_t status, std::string& why) {
        bool ok = error == 0 && status == CAIRO_STATUS_SUCCESS;
        if (error != 0) failed(error, why);
        else if (!ok) why = "cannot write " + path + ": " + cairo_status_to_string(status);
        if (ok) {
            if (const int e = file.keep()) ok = failed(e, why);
        }
        file.discard();
        g_removing[0] = 0;
        return ok;
    }
};

}  // namespace pdf
