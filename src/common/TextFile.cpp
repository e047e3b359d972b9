#include "common/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include "common/Errors.h"

namespace orvo {
namespace {

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

std::string ReadWholeFile(const std::string& path) {
    const auto fail = [&] { return EFOpenError("Cannot open file " + path); };
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) throw fail();
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || S_ISDIR(st.st_mode)) throw fail();

    std::string text;
    if (S_ISREG(st.st_mode) && st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(f.fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw fail();
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::string temp = path + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    Fd f{::mkstemp(name.data())};
    if (f.fd < 0) throw EFCreateError("Cannot create file " + path);
    temp.assign(name.data());

    // A new file gets the permissions a plain create would give; a replaced
    // one keeps its own.
    struct stat st {};
    mode_t mode;
    if (::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(f.fd, mode);

    const auto discard = [&] {
        ::close(f.fd);
        f.fd = -1;
        ::unlink(temp.c_str());
    };
    // A file-size limit must end the write with an error, not the program.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t n = ::write(f.fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::sigaction(SIGXFSZ, &previous, nullptr);
    if (!ok || ::fsync(f.fd) != 0) {
        discard();
        throw EWriteError("Stream write error");
    }
    if (::close(f.fd) != 0) {
        f.fd = -1;
        ::unlink(temp.c_str());
        throw EWriteError("Stream write error");
    }
    f.fd = -1;
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        throw EFCreateError("Cannot create file " + path);
    }
}

}  // namespace orvo
