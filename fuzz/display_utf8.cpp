// Text for display: always valid UTF-8, and valid UTF-8 passes unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "common/Cp1251.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool valid = FuzzIsUtf8(bytes);
    FUZZ_CHECK(orvo::IsValidUtf8(bytes) == valid);

    const std::string shown = orvo::DisplayUtf8(bytes);
    FUZZ_CHECK(FuzzIsUtf8(shown));
    if (valid) FUZZ_CHECK(shown == bytes);

    // One character out for every byte in, whatever the bytes.
    const std::string cp = orvo::Cp1251ToUtf8(bytes);
    FUZZ_CHECK(FuzzIsUtf8(cp));
    std::size_t chars = 0;
    for (const char c : cp) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    FUZZ_CHECK(chars == bytes.size());
    return 0;
}
