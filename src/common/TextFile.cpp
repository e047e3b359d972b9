#include "common/TextFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>


#include <bit>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>

#include "common/ByteMask.h"
#include "common/Errors.h"

namespace orvo {
namespace {

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

EFOpenError OpenError(const std::string& path) { return EFOpenError("Cannot open file " + path); }

std::string ReadOpened(const std::string& path, std::size_t limit) {
    // Non-blocking, so that opening a pipe never waits for a writer; a
    // regular file reads as it would without the flag.
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (f.fd < 0) throw OpenError(path);
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) throw OpenError(path);
    const auto tooLarge = [&] { return EFOpenError("Cannot open file " + path + ". The file is too large to load"); };
    if (static_cast<unsigned long long>(st.st_size) > limit) throw tooLarge();

    std::string text;
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(f.fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            throw OpenError(path);
        }
        // The file may grow while it is read.
        if (text.size() + static_cast<std::size_t>(n) > limit) throw tooLarge();
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// The file a path names once its symbolic links are followed; a link to a
// file not yet there names the file it would create.
std::string ThroughLinks(const std::string& path) {
    std::string target = path;
    for (int hops = 0; hops < 40; ++hops) {
        char link[PATH_MAX];
        const ssize_t n = ::readlink(target.c_str(), link, sizeof link);
        if (n < 0 || n == sizeof link) return target;
        std::string next(link, static_cast<std::size_t>(n));
        if (next.front() != '/') {
            const std::size_t slash = target.rfind('/');
            next = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + next;
        }
        target = std::move(next);
    }
    return target;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A short name of our own beside the target, so that a target name at the
// file system's limit still has room for it; O_EXCL never reuses a file
// that is there. The mode is that of a plain create under the umask.
int CreateTemporary(const std::string& folder, std::string& name) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[8];
        if (::getrandom(random, sizeof random, 0) != sizeof random) return -1;
        name = folder + "/.orvo-";
        for (unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
        name += ".tmp";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, const std::string& bytes) {
    // A file-size limit must end the write with an error, not the program.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::sigaction(SIGXFSZ, &previous, nullptr);
    return ok;
}

// Not atomic: a write that stops short leaves the file cut where it stopped.
void WriteInPlace(const std::string& path, const std::string& target, const std::string& bytes) {
    Fd f{::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY)};
    if (f.fd < 0) throw EFCreateError("Cannot create file " + path);
    if (!WriteAll(f.fd, bytes) || ::ftruncate(f.fd, static_cast<off_t>(bytes.size())) != 0 || ::fsync(f.fd) != 0)
        throw EWriteError("Stream write error");
    const int fd = f.fd;
    f.fd = -1;
    if (::close(fd) != 0) throw EWriteError("Stream write error");
}

}  // namespace

std::string ReadWholeFile(const std::string& path) { return ReadOpened(path, std::string().max_size()); }

namespace {

// The set bits of x, without the popcnt instruction the baseline x86-64 lacks.
inline unsigned SetBits(std::uint64_t x) {
#if defined(__POPCNT__)
    return static_cast<unsigned>(__builtin_popcountll(x));
#else
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<unsigned>((x * 0x0101010101010101ull) >> 56);
#endif
}

}  // namespace

// Every LF ends a line, and so does every CR but the one of a CR LF: 64
// bytes at a time, a bit a byte, as a load's lines are short.
std::size_t MostLineEntries(const std::string& text) {
    std::size_t breaks = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    for (; p < end; p += 64) {
        const std::uint64_t lf = ByteMask64<'\n'>(p, end), cr = ByteMask64<'\r'>(p, end);
        const bool lfNext = end - p > 64 && p[64] == '\n';
        const std::uint64_t crBeforeLf = cr & (lf >> 1 | std::uint64_t(lfNext) << 63);
        breaks += SetBits(lf | (cr & ~crBeforeLf));
    }
    return breaks + 1;
}

std::string ReadFileForLoad(const std::string& path, int stores) {
    std::string text = ReadOpened(path, kLoadBudget / 2);
    const std::size_t entries = MostLineEntries(text);
    const std::size_t perEntry = 8 * static_cast<std::size_t>(stores > 0 ? stores : 1);
    if (entries > (kLoadBudget - 2 * text.size()) / perEntry)
        throw EFOpenError("Cannot open file " + path + ". The file is too large to load");
    return text;
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
    const std::string target = ThroughLinks(path);
    struct stat st {};
    const bool replacing = ::stat(target.c_str(), &st) == 0;
    if (replacing && S_ISDIR(st.st_mode)) throw EFCreateError("Cannot create file " + path);
    // A rename would leave the other names of the file on the former list.
    if (replacing && S_ISREG(st.st_mode) && st.st_nlink > 1) return WriteInPlace(path, target, bytes);

    std::string temp;
    Fd f{CreateTemporary(FolderOf(target), temp)};
    if (f.fd < 0) {
        // A folder we may not write in still lets a writable file be saved.
        if (replacing && (errno == EACCES || errno == EPERM || errno == EROFS) && ::access(target.c_str(), W_OK) == 0)
            return WriteInPlace(path, target, bytes);
        throw EFCreateError("Cannot create file " + path);
    }
    if (replacing) {
        // Set-user-ID and the other special bits never pass to a new file.
        ::fchmod(f.fd, st.st_mode & 0777);
        [[maybe_unused]] const int owned = ::fchown(f.fd, st.st_uid, st.st_gid);
    }
    const auto discard = [&] {
        ::close(f.fd);
        f.fd = -1;
        ::unlink(temp.c_str());
    };
    if (!WriteAll(f.fd, bytes) || ::fsync(f.fd) != 0) {
        discard();
        throw EWriteError("Stream write error");
    }
    const int fd = f.fd;
    f.fd = -1;
    if (::close(fd) != 0) {
        ::unlink(temp.c_str());
        throw EWriteError("Stream write error");
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        throw EFCreateError("Cannot create file " + path);
    }
}

}  // namespace orvo
