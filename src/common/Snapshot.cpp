/*
 * Picks a folder for snapshots, builds their names and saves them without replacing anything.
 * SnapshotFolder reads the environment and passes the text of user-dirs.dirs to
 * ConfiguredPicturesFolder, falling back to home. SaveSnapshot lets the caller's write fill a
 * temporary file in the target folder, then tries the names SnapshotName builds until one is free.
 * Failures it finds itself leave through Fail as an Exception; what write throws is passed on
 * unchanged.
 */
#include "common/Snapshot.h"

#include "common/Decimal.h"
#include "common/Errors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvo {

namespace {

constexpr std::size_t kNameMax = 255;
constexpr int kMostAttempts = 1000;

bool IsFolder(const std::string& path) {
    // stat follows symbolic links, so a link to a folder counts as one.
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The text up to its last whole UTF-8 character within n bytes.
std::string Within(const std::string& text, std::size_t n) {
    if (text.size() <= n) return text;
    // text[cut] is the first byte dropped. While it is a continuation byte the cut moves back, so
    // a split character goes whole: "снимок" cut to 5 bytes keeps 4, two letters.
    std::size_t cut = n;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

[[noreturn]] void Fail(const std::string& cause) { throw Exception("Не удаётся сохранить снимок: " + cause); }

}  // namespace

std::string ConfiguredPicturesFolder(const std::string& userDirs, const std::string& home) {
    std::istringstream lines(userDirs);
    std::string line, found;
    const std::string key = "XDG_PICTURES_DIR=\"";
    while (std::getline(lines, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        const std::size_t end = line.rfind('"');
        // With no closing quote, rfind finds the key's own opening quote, which lies before the
        // value; the line is skipped.
        if (end < start + key.size()) continue;
        std::string value = line.substr(start + key.size(), end - start - key.size());
        // $HOME counts only as a whole path component: "$HOMEWORK/x" is not expanded, and is then
        // skipped for not starting with a slash.
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
            value = home + value.substr(5);
        else if (value.empty() || value.front() != '/')
            continue;  // neither absolute nor under home: not a folder the rule knows
        found = value;  // the last line counts, as when the file is sourced
    }
    while (found.size() > 1 && found.back() == '/') found.pop_back();
    std::string bareHome = home;
    while (bareHome.size() > 1 && bareHome.back() == '/') bareHome.pop_back();
    // Trailing slashes are gone from both sides, so "$HOME/" also compares equal to home.
    return found == bareHome ? std::string() : found;
}

std::string SnapshotFolder() {
    const std::string home = Env("HOME");
    std::string config = Env("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored in favour of .config under home.
    if (config.empty() || config.front() != '/') config = home.empty() ? "" : home + "/.config";
    std::string userDirs;
    if (!config.empty()) {
        std::ifstream file(config + "/user-dirs.dirs");
        std::ostringstream text;
        text << file.rdbuf();
        // A file that can't be opened leaves this empty, which names no folder, so home is
        // returned.
        userDirs = text.str();
    }
    const std::string pictures = ConfiguredPicturesFolder(userDirs, home);
    return IsFolder(pictures) ? pictures : home;
}

std::string SnapshotStem(const std::string& pathBytes) {
    std::string name = pathBytes.substr(pathBytes.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    // A dot in first place is no extension: ".clip" stays whole, while "a.b.mkv" becomes "a.b".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    return name.empty() ? "снимок" : name;
}

std::string SnapshotName(const std::string& stem, int position, int attempt) {
    std::string tail = "-" + IntToStr(position);
    if (attempt > 1) tail += " (" + IntToStr(attempt) + ")";
    tail += ".png";
    // The tail is built first and only the stem gives way, so position and attempt survive: "-1500
    // (2).png" takes 13 bytes and leaves the stem 242.
    return Within(stem, kNameMax - tail.size()) + tail;
}

std::string SaveSnapshot(const std::string& folder, const std::string& stem, int position,
                         const std::function<void(const std::string& path)>& write) {
    if (!IsFolder(folder)) Fail("нет папки «" + folder + "»");
    const std::string dir = folder.back() == '/' ? folder : folder + "/";
    // The engine picks the format by the name's ending.
    std::string temp = dir + ".orvo-snapshot-XXXXXX.png";
    // The 4 is the length of ".png", which mkstemps must leave in place after the X's. Being in
    // the target folder lets the file get its final name by link or rename, without a copy.
    const int fd = ::mkstemps(temp.data(), 4);
    if (fd < 0) Fail("в папку «" + folder + "» нельзя записать (" + std::strerror(errno) + ")");
    // mkstemps makes the file for its owner alone; a picture is as any new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    try {
        write(temp);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    struct stat st {};
    // A write that returns normally may still have produced nothing; an empty file counts as
    // failure.
    if (::stat(temp.c_str(), &st) != 0 || st.st_size == 0) {
        ::unlink(temp.c_str());
        Fail("снимок не записан");
    }
    for (int attempt = 1; attempt <= kMostAttempts; ++attempt) {
        const std::string name = SnapshotName(stem, position, attempt);
        // A new link fails where the name is taken, whatever it is (a
        // file, a folder, a dangling link): nothing is ever replaced.
        if (::link(temp.c_str(), (dir + name).c_str()) == 0) {
            ::unlink(temp.c_str());
            return name;
        }
        if (errno == EEXIST) continue;
        // File systems without hard links: a rename that refuses to replace.
        if ((errno == EPERM || errno == EOPNOTSUPP) &&
            ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, (dir + name).c_str(), RENAME_NOREPLACE) == 0)
            return name;
        // Here EEXIST can only come from renameat2, as link's was handled above.
        if (errno == EEXIST) continue;
        // Kept before unlink, which may overwrite errno.
        const int error = errno;
        ::unlink(temp.c_str());
        Fail(std::string("файл «") + name + "» не создаётся (" + std::strerror(error) + ")");
    }
    ::unlink(temp.c_str());
    Fail("все имена для снимка уже заняты");
}

}  // namespace orvo
