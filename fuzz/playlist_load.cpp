// The playlist load: any bytes give entries that fit and hold no line break,
// and every entry can be shown as UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzReference.h"
#include "common/Cp1251.h"
#include "common/LineList.h"
#include "common/LineStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const orvo::LineStore entries = orvo::SplitLineStore(orvo::SharedBytes::Adopt(std::string(text)));
    FUZZ_CHECK(entries.ToStrings() == FuzzLines(text));

    std::size_t bytes = 0;
    for (const std::string_view entry : entries) {
        FUZZ_CHECK(entry.size() <= orvo::kMaxLineListEntry);
        FUZZ_CHECK(entry.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos);
        FUZZ_CHECK(FuzzIsUtf8(orvo::DisplayUtf8(entry)));
        bytes += entry.size();
    }
    FUZZ_CHECK(bytes <= text.size());
    FUZZ_CHECK(entries.size() <= text.size());
    return 0;
}
