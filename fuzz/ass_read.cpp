// The Ass reader on any bytes: see FuzzTimed.h.
#include "FuzzTimed.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzTimedReader(orvo::ReadAss, data, size);
    return 0;
}
