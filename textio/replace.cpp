// A named file replaced by a rename, or written in place where it cannot be.
#include "textio/replace.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace textio {

namespace {

// Whether the file is one that a standard stream has open (/dev/stdout, say).
bool standard_stream(const struct stat& st) {
    struct stat fd_st {};
    for (int fd = 0; fd <= 2; ++fd)
        if (::fstat(fd, &fd_st) == 0 && fd_st.st_dev == st.st_dev && fd_st.st_ino == st.st_ino) return true;
    return false;
}

}  // namespace

ReplacedFile::~ReplacedFile() {
    discard();
    if (fd_ > 2) ::close(fd_);
}

int ReplacedFile::open(const std::string& path) {
    struct stat st {}, link {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    const bool dangling = !exists && ::lstat(path.c_str(), &link) == 0;
    if ((exists && (!S_ISREG(st.st_mode) || standard_stream(st))) || dangling) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        return fd_ < 0 ? errno : 0;
    }
    if (exists && ::access(path.c_str(), W_OK) != 0) return errno;
    target_ = path;
    if (exists) {
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real) return errno;
        target_ = real;
        std::free(real);
    }
    const std::size_t slash = target_.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    std::string name = target_.substr(0, base) + "." + target_.substr(base) + ".XXXXXX";
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) return errno;
    temporary_ = std::move(name);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, exists ? st.st_mode & 07777 : 0666 & ~mask);
    if (exists && ::fchown(fd_, st.st_uid, st.st_gid) != 0) {
        // Not permitted: another owner's file becomes the runner's, as an editor's save makes it.
    }
    return 0;
}

int ReplacedFile::keep() {
    if (temporary_.empty()) return 0;
    if (::fsync(fd_) != 0 || ::rename(temporary_.c_str(), target_.c_str()) != 0) return errno;
    temporary_.clear();
    return 0;
}

void ReplacedFile::discard() {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace textio
