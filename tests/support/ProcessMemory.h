#pragma once
// The process's own memory figures from /proc/self, in kB.
#include <malloc.h>

#include <fstream>
#include <string>

namespace orvo::test {

// A field of /proc/self/status such as "VmRSS" or "VmHWM"; -1 when absent.
inline long StatusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = field + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return -1;
}

inline long RssKb() { return StatusKb("VmRSS"); }
inline long PeakRssKb() { return StatusKb("VmHWM"); }

// Hands freed heap back to the system and sets the peak to the present
// resident size, so the next peak read belongs to what runs after this.
// False when the kernel does not offer the reset (before Linux 4.0).
inline bool StartPeakMeasure() {
    malloc_trim(0);
    std::ofstream refs("/proc/self/clear_refs");
    refs << "5";
    refs.flush();
    return static_cast<bool>(refs);
}

}  // namespace orvo::test
