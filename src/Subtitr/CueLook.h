#pragma once
// What the subtitle window makes of a cue's text: the MicroDVD control codes
// at the front of its screen lines taken off, and the italic and bold they
// (or a leading "/") give. Pure rules, no Qt.
#include <string>
#include <string_view>

namespace orvo {

struct CueLook {
    std::string Text;  // the lines without their codes, LF between them
    bool Italic = false, Bold = false;  // every line that shows text has it
};

CueLook ReadCueLook(std::string_view text);

}  // namespace orvo
