// A list file of 100 000 absolute paths loaded into the playlist window the way
// its open command does it (TForm4::LoadListFile, what the open dialog's
// accept check runs), timed until the list view holds every row and has
// painted once, against a plain std::getline read of the same file into a
// vector<string>. The two run alternately, A B A B, and one table gives the
// median and the spread of each and of their ratio.
#include <QApplication>
#include <QPixmap>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "List/List.h"

namespace {

constexpr int kEntries = 100000;
// An odd number, so the median is the value of a real pair: index 5 of 11 sorted values.
constexpr int kPairs = 11;

// The process id in the name keeps two runs at the same time from writing the same file.
std::string MakeListFile() {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("orvo-bench-playlist-" + std::to_string(getpid()) + ".lst"))
                                 .string();
    const char* const users[] = {"anna", "boris", "media", "vera"};
    const char* const folders[] = {"Videos", "Фильмы", "Downloads/torrents", "Archive/2019/Отпуск",
                                   "mnt/nas/Сериалы/Season 02"};
    const char* const kinds[] = {".avi", ".mkv", ".mp4", ".mpg", ".wmv"};
    // A fixed seed, so each run writes the same entries.
    std::uint64_t s = 42;
    const auto next = [&s](std::uint32_t n) {
        s = s * 6364136223846793005u + 1442695040888963407u;
        // Uses the high 31 bits, which are better mixed than the low ones, and reduces them to 0
        // .. n - 1.
        return static_cast<std::uint32_t>(s >> 33) % n;
    };
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < kEntries; ++i)
        out << "/home/" << users[next(4)] << "/" << folders[next(5)] << "/Фильм номер " << i << " (часть "
            << next(9) + 1 << ")" << kinds[next(5)] << "\r\n";
    // Leaving the function closes the stream and writes out its buffer, so the caller sees the
    // file's full size.
    return path;
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Spread {
    double median, min, max;
};

// Needs at least one value. It sorts its own copy, so the caller's list keeps its order.
Spread Of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication is built, which picks the platform then; it replaces any value
    // set outside.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string path = MakeListFile();
    const auto bytes = std::filesystem::file_size(path);

    Form4 = new TForm4();
    Form4->show();
    QCoreApplication::processEvents();

    std::vector<double> load, getline, ratio;
    for (int i = 0; i < kPairs; ++i) {
        // Emptying the old list, its pending events and the return of freed memory are done before
        // the clock starts, so each load begins from a similar state.
        Form4->ListBox1->Clear();
        QCoreApplication::processEvents();
        malloc_trim(0);

        auto t0 = std::chrono::steady_clock::now();
        Form4->LoadListFile(path);
        QCoreApplication::processEvents();
        // repaint() draws at once instead of queuing a paint, so the drawing falls inside the
        // measured time.
        Form4->ListBox1->repaint();
        const double a = Ms(std::chrono::steady_clock::now() - t0);
        // Checked after the clock has stopped. Both the list's own count and the rows the view can
        // see must be complete, or the time would stand for a partial load.
        if (Form4->ListBox1->Count() != kEntries || Form4->ListBox1->model()->rowCount() != kEntries) {
            std::fprintf(stderr, "the list holds %d entries, the view %d rows\n", Form4->ListBox1->Count(),
                         Form4->ListBox1->model()->rowCount());
            return 1;
        }

        t0 = std::chrono::steady_clock::now();
        std::vector<std::string> lines;
        {
            std::ifstream in(path, std::ios::binary);
            for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
        }
        const double b = Ms(std::chrono::steady_clock::now() - t0);
        if (lines.size() != static_cast<std::size_t>(kEntries)) return 1;
        lines = {};
        malloc_trim(0);

        load.push_back(a);
        getline.push_back(b);
        // Ratio of the two times in one pair: 80 ms against 40 ms gives 2.
        ratio.push_back(a / b);
    }
    std::filesystem::remove(path);

    const Spread l = Of(load), g = Of(getline), r = Of(ratio);
    std::printf("playlist of %d entries, %ju bytes, %d alternating pairs (A = load, B = getline)\n", kEntries,
                static_cast<std::uintmax_t>(bytes), kPairs);
    std::printf("%-46s %10s %10s %10s\n", "", "median", "min", "max");
    std::printf("%-46s %8.2f ms %7.2f ms %7.2f ms\n", "A: TForm4 load until the view has painted", l.median,
                l.min, l.max);
    std::printf("%-46s %8.2f ms %7.2f ms %7.2f ms\n", "B: std::getline into vector<string>", g.median, g.min,
                g.max);
    std::printf("%-46s %9.2fx %9.2fx %9.2fx\n", "A / B", r.median, r.min, r.max);
    std::printf("goal: A under 100 ms and A / B at most 2\n");
    // The form has widgets, which must go while app still exists.
    delete Form4;
    Form4 = nullptr;
    return 0;
}
