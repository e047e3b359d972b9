#pragma once
// Whole files in and out, bytes as they stand.
#include <cstddef>
#include <string>

namespace orvo {

// Reads the whole file; EFOpenError "Cannot open file <path>" when it is
// missing, unreadable or not a regular file (a folder, a pipe, a device: a
// load must never wait on a writer or read without end).
std::string ReadWholeFile(const std::string& path);

// What a file loaded into line stores may cost: its bytes twice (the file,
// and the copies a store may make of its entries) and 8 bytes an entry in
// each store made from it.
inline constexpr std::size_t kLoadBudget = std::size_t(1) << 30;

// ReadWholeFile for a load into `stores` line stores: a file whose cost
// would pass kLoadBudget is refused before the stores are made, with
// EFOpenError "Cannot open file <path>. The file is too large to load".
std::string ReadFileForLoad(const std::string& path, int stores);

// The most entries the line rule can make of the text: one a break, and one
// for a last line without a break.
std::size_t MostLineEntries(const std::string& text);

// Replaces the file by the bytes. They go to a temporary file beside it that
// is renamed over the target only once every byte is written, so a failed
// write leaves the former file as it was. A symbolic link is written
// through (the link stays, the file it names is replaced); the new file
// keeps the former one's permissions (0777 bits) and, where it may, its
// owner and group. A file with more than one hard link, or in a folder where
// no temporary file can be made, is written in place instead. EFCreateError
// "Cannot create file <path>" when the file cannot be made, EWriteError
// "Stream write error" when the write stops short.
void WriteWholeFile(const std::string& path, const std::string& bytes);

}  // namespace orvo
