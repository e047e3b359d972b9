/*
 * Turns the bytes of a subtitle file into cue stores or timed cues. LoadSubtitleBytes first
 * settles UTF-16 and the UTF-8 mark through SubtitleText, then picks the format from the content.
 * Frame-numbered and unknown texts go to LoadCueStores in the bytes they have, while timed ones
 * are brought to UTF-8 before their reader runs.
 */
#include "Subtitr/SubtitleFile.h"

#include "common/Cp1251.h"

namespace orvo {

namespace {

// An odd last byte is ignored, as only whole 16-bit units are counted.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size() / 2 * 3 / 2 + 4);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t units = bytes.size() / 2;
    const auto unit = [&](std::size_t i) -> char32_t {
        return bigEndian ? (p[2 * i] << 8) | p[2 * i + 1] : p[2 * i] | (p[2 * i + 1] << 8);
    };
    for (std::size_t i = 0; i < units; ++i) {
        char32_t cp = unit(i);
        // The bound is tested before the next unit is read, and ++i uses up the second half. D83D
        // DE00 gives 10000 + (3D << 10) + 200 = 1F600, all in hex.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(++i) - 0xDC00);
        else if (cp >= 0xD800 && cp < 0xE000)
            cp = 0xFFFD;  // a lone half of a pair
        AppendUtf8(out, cp);
    }
    return out;
}

std::string_view FirstLine(std::string_view text) {
    return text.substr(0, text.find_first_of("\r\n"));
}

}  // namespace

SharedBytes SubtitleText(const SharedBytes& file) {
    const std::string_view b = file.bytes;
    // The view moves past the mark but keeps the same owner, which holds the bytes alive.
    if (b.starts_with("\xEF\xBB\xBF")) return SharedBytes{file.owner, b.substr(3)};
    if (b.starts_with("\xFF\xFE")) return SharedBytes::Adopt(Utf16ToUtf8(b.substr(2), false));
    if (b.starts_with("\xFE\xFF")) return SharedBytes::Adopt(Utf16ToUtf8(b.substr(2), true));
    return file;
}

std::string AsUtf8(std::string_view text) { return IsValidUtf8(text) ? std::string(text) : Cp1251ToUtf8(text); }

SubtitleFormat DetectSubtitleFormat(std::string_view text) {
    const std::string_view first = FirstLine(text);
    if (first.starts_with('{')) return SubtitleFormat::MicroDvd;
    // The name must end there or be followed by a space or tab, so "WEBVTTX" is not taken.
    if (first.starts_with("WEBVTT") && (first.size() == 6 || first[6] == ' ' || first[6] == '\t'))
        return SubtitleFormat::WebVtt;
    const std::size_t shown = text.find_first_not_of(" \t\r\n");
    if (shown != std::string_view::npos && FirstLine(text.substr(shown)).starts_with("[Script Info]"))
        return SubtitleFormat::Ass;
    // Each arrow is judged by the whole line around it. One in ordinary text fails ParseTimeRange
    // and the search goes on 3 bytes later.
    for (std::size_t at = text.find("-->"); at != std::string_view::npos; at = text.find("-->", at + 3)) {
        const std::size_t from = text.find_last_of("\r\n", at);
        const std::size_t begin = from == std::string_view::npos ? 0 : from + 1;
        if (ParseTimeRange(FirstLine(text.substr(begin)))) return SubtitleFormat::SubRip;
    }
    return SubtitleFormat::Lines;
}

SubtitleLoad LoadSubtitleBytes(const SharedBytes& file) {
    SubtitleLoad load;
    const SharedBytes text = SubtitleText(file);
    // The text ends at its first NUL, as every line list does; a
    // frame-numbered one (a first "{") is left to today's rule, which finds
    // the NUL by itself.
    const bool framed = text.bytes.starts_with('{');
    // For a framed text the size 0 is a placeholder: upToNul is then empty, but the format is set
    // without it and the function returns before it is used again.
    const TextBeforeNul before = framed ? TextBeforeNul{0, true} : Utf8BeforeNul(text.bytes);
    const std::string_view upToNul = text.bytes.substr(0, before.Size);
    load.Format = framed ? SubtitleFormat::MicroDvd : DetectSubtitleFormat(upToNul);
    if (load.Format == SubtitleFormat::MicroDvd || load.Format == SubtitleFormat::Lines) {
        load.Stores = LoadCueStores(text);
        return load;
    }
    const bool utf8Already = before.Utf8;
    const SharedBytes utf8 = utf8Already ? text : SharedBytes::Adopt(Cp1251ToUtf8(upToNul));
    // Made from the bytes before the NUL, a converted text holds none.
    const std::string_view body = utf8Already ? upToNul : utf8.bytes;
    // ASS takes its raw lines in a separate pass; the block reader fills them while it reads the
    // cues.
    if (load.Format == SubtitleFormat::Ass) {
        load.Stores.Lines = SplitLineStore(utf8);
        load.Timed = ReadAss(body);
    } else {
        load.Timed = ReadBlocksAndLines(utf8, body, load.Format == SubtitleFormat::WebVtt, load.Stores.Lines);
    }
    // Both branches above have set Timed, so it holds a value here.
    SortAndStack(*load.Timed);
    return load;
}

}  // namespace orvo
