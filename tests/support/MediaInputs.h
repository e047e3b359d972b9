#pragma once
// What the tests of broken and damaged media share: a folder for the
// inputs, the causes the open's error box gives, and playing what is open.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "Orvo/Orvo.h"
#include "support/AppHarness.h"

namespace orvo::test {

inline const std::string kNotFound = "файл не найден";
inline const std::string kEmpty = "файл пуст";
inline const std::string kNotMedia = "это не видео- или аудиофайл, либо его формат не поддерживается";
inline const std::string kFolder = "это папка, а не файл";
inline const std::string kNotRegular = "это не обычный файл";
inline const std::string kNoAccess = "нет доступа к файлу";
inline const std::string kNothing = "в файле нет ни изображения, ни звука, которые можно воспроизвести";
inline const std::string kUnreadable = "файл не читается";
inline const std::string kDamaged = "файл повреждён: воспроизвести его не удаётся";
// The device gave up waiting for the engine: a hang, bounded.
inline const std::string kNoAnswer = "устройство не отвечает";

// The text of the open's error box for a file and its cause.
inline std::string OpenErrorText(const std::string& shownPath, const std::string& cause) {
    return "Не удаётся открыть файл «" + shownPath + "»: " + cause + ".";
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    return bytes;
}

// A private folder that another user can reach, removed afterwards.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "orvo-bad") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        namespace fs = std::filesystem;
        fs::permissions(path_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path() const { return path_.string(); }
    std::string At(const std::string& name) const { return Path() + "/" + name; }
    std::string Write(const std::string& name, const std::string& content) const {
        const std::string file = At(name);
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << content;
        ::chmod(file.c_str(), 0644);
        return file;
    }

private:
    std::filesystem::path path_;
};

// Plays what is open; true once the position has been seen moving.
inline bool PlaysOn() {
    Form1->SpeedButton2->Click();
    if (Form1->Label2->Caption() != "Игра") return false;
    int furthest = 0;
    const bool moved = WaitUntil([&] {
        furthest = std::max(furthest, Form1->MediaPlayer1->Position());
        return furthest >= std::min(5, std::max(Form1->MediaLength - 1, 1));
    });
    Form1->SpeedButton4->Click();
    return moved;
}

}  // namespace orvo::test
