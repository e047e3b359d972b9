#pragma once
// Each file's picture set-up, made once its tracks are known and before its
// decoder starts: the decoder's threads and queue for the picture's size,
// rate and codec, and the file's own picture filters (the cut to 8 bits,
// the deinterlacer, the turn upright), composed in one place.
#include <string>
#include <string_view>

struct mpv_handle;

namespace orvo {

// Sets the file-local options of the file the engine is loading, with its
// interlaced frames deinterlaced or as the file has them.
void SetUpPicture(mpv_handle* core, bool deinterlace);

// The deinterlacer's place in the chain: none, or there and on or off. It
// is labelled kDeinterlacerLabel, so that it can be turned off and on while
// the file plays.
enum class Deinterlacer { None, On, Off };
inline constexpr const char* kDeinterlacerLabel = "@deint";

// The file's filter chain: the cut to 8 bits first, so that the filters
// after it work on 8-bit pictures, then the deinterlacer, then the turn
// (empty for none). Empty for none of them.
std::string ComposePictureFilters(bool cutDepth, Deinterlacer deinterlacer, std::string_view turn);

}  // namespace orvo
