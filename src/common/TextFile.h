#pragma once
// Whole files in and out, bytes as they stand.
#include <string>

namespace orvo {

// Reads the whole file; EFOpenError "Cannot open file <path>" when it is
// missing, a directory or unreadable.
std::string ReadWholeFile(const std::string& path);

// Replaces the file by the bytes. They go to a temporary file beside it that
// is renamed over the target only once every byte is written, so a failed
// write leaves the former file as it was. EFCreateError "Cannot create file
// <path>" when the file cannot be made, EWriteError "Stream write error" when
// the write stops short.
void WriteWholeFile(const std::string& path, const std::string& bytes);

}  // namespace orvo
