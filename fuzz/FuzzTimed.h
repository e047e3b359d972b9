#pragma once
// What every timed reader must give, whatever the bytes: cues that start
// before they end, sorted and cut apart by SortAndStack, texts inside the
// reader's buffer, UTF-8 in and UTF-8 out, and a store of the same cues at
// both common rates, each start before its end and no earlier than the last end.
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "Subtitr/SubtitleFile.h"
#include "common/Decimal.h"

inline void FuzzTimedReader(orvo::TimedCues (*read)(std::string_view), const std::uint8_t* data, std::size_t size) {
    const std::string text = orvo::AsUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    orvo::TimedCues cues = read(text);
    for (const orvo::TimedCue& c : cues.Cues) {
        FUZZ_CHECK(c.Start >= 0 && c.End > c.Start);
        FUZZ_CHECK(std::size_t(c.Offset) + c.Size <= cues.Texts->size());
    }
    FUZZ_CHECK(FuzzIsUtf8(*cues.Texts));
    orvo::SortAndStack(cues);
    for (std::size_t i = 1; i < cues.Cues.size(); ++i) FUZZ_CHECK(cues.Cues[i - 1].End <= cues.Cues[i].Start);
    for (const orvo::UnitRate rate : {orvo::UnitRate{25, 1}, orvo::UnitRate{24000, 1001}}) {
        orvo::CueStores stores;
        orvo::FillTimedStores(stores, cues, rate);
        FUZZ_CHECK(stores.Starts.size() == stores.Ends.size() && stores.Ends.size() == stores.Texts.size());
        FUZZ_CHECK(stores.Starts.size() <= cues.Cues.size());
        int lastEnd = 0;
        for (std::size_t i = 0; i < stores.Starts.size(); ++i) {
            const int start = orvo::StrToInt(stores.Starts[i]), end = orvo::StrToInt(stores.Ends[i]);
            FUZZ_CHECK(start < end && start >= lastEnd);
            lastEnd = end;
        }
    }
}
