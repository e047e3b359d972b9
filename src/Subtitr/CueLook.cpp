/*
 * Splits a cue's text at its LFs, strips the codes and slashes at the front of each line, and
 * joins the rest again with the line breaks kept. Each line gathers its own styles, starting from
 * those that capital codes have set so far. The cue is italic or bold only if all its non-empty
 * lines are.
 */
#include "Subtitr/CueLook.h"

#include "Subtitr/CueParser.h"

namespace orvo {

namespace {

struct LineStyle {
    bool italic = false, bold = false;
};

// "y:i", "Y:b,u", "y:bi": the styles a y code names.
void TakeStyles(std::string_view code, LineStyle& style) {
    // Two characters are needed because the loop starts after the "y:".
    if (code.size() < 2 || (code[0] != 'y' && code[0] != 'Y')) return;
    for (const char c : code.substr(2)) {
        if (c == 'i' || c == 'I') style.italic = true;
        if (c == 'b' || c == 'B') style.bold = true;
    }
}

}  // namespace

CueLook ReadCueLook(std::string_view text) {
    CueLook look;
    if (text.find_first_of("{/") == std::string_view::npos) {  // the usual cue: nothing to take off
        look.Text = text;
        return look;
    }
    LineStyle whole;  // capital codes hold for every line after them
    bool allItalic = true, allBold = true, anyShown = false;
    std::size_t from = 0;
    for (;;) {
        const std::size_t lf = text.find('\n', from);
        std::string_view line = text.substr(from, lf == std::string_view::npos ? std::string_view::npos : lf - from);
        LineStyle style = whole;
        for (;;) {
            if (ControlCodeAt(line.data(), line.data() + line.size())) {
                const std::size_t close = line.find('}');
                if (close == std::string_view::npos) break;
                const std::string_view code = line.substr(1, close - 1);
                TakeStyles(code, style);
                // The code has already styled this line; whole passes it on to later ones.
                // "{Y:i}one" over "two" is italic, "{y:i}one" over "two" is not.
                if (code[0] >= 'A' && code[0] <= 'Z') TakeStyles(code, whole);
                line.remove_prefix(close + 1);
            } else if (line.starts_with('/')) {
                style.italic = true;
                line.remove_prefix(1);
            } else {
                break;
            }
        }
        if (from) look.Text += '\n';
        look.Text += line;
        if (!line.empty()) {
            anyShown = true;
            allItalic = allItalic && style.italic;
            allBold = allBold && style.bold;
        }
        if (lf == std::string_view::npos) break;
        from = lf + 1;
    }
    // Without anyShown, a text such as "/" that leaves nothing to show would count as italic and
    // bold.
    look.Italic = anyShown && allItalic;
    look.Bold = anyShown && allBold;
    return look;
}

}  // namespace orvo
