/*
 * Turns the tab-separated table into rows of plain strings, in file order; one line of the wrong
 * width throws and ends the whole load.
 */
#pragma once

// The media library's own table of its files (rows.tsv, written by
// scripts/make-library.sh beside them).

#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvo::test {

struct LibraryRow {
    std::string name, container, codec, display, outcome, seek, shows, line;
};

// GoogleTest finds this by argument-dependent lookup when it prints a row.
inline void PrintTo(const LibraryRow& row, std::ostream* out) { *out << row.name; }

// Keeps empty parts except one after a final separator: "a\t\tb" gives three, "a\t" one, so a
// row's last column must not be empty.
inline std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, by);) parts.push_back(part);
    return parts;
}

inline LibraryRow ParseLibraryRow(const std::string& line) {
    const auto f = Split(line, '\t');
    if (f.size() != 7) throw std::runtime_error("bad row: " + line);
    return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], line};
}

// A table that cannot be opened gives no rows and no exception.
inline std::vector<LibraryRow> LibraryRows(const std::string& folder) {
    std::ifstream in(folder + "/rows.tsv");
    std::vector<LibraryRow> rows;
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line))
        if (!line.empty()) rows.push_back(ParseLibraryRow(line));
    return rows;
}

}  // namespace orvo::test
