#pragma once
// Each file's picture set-up, made once its tracks are known and before its
// decoder starts: the decoder's threads and queue for the picture's size,
// rate and codec, and the file's own picture filters (the cut to 8 bits,
// the turn upright), composed in one place.
#include <string>
#include <string_view>

struct mpv_handle;

namespace orvo {

// Sets the file-local options of the file the engine is loading.
void SetUpPicture(mpv_handle* core);

// The file's filter chain: the cut to 8 bits first, so that the turn works
// on 8-bit pictures, then the turn (empty for none). Empty for neither.
std::string ComposePictureFilters(bool cutDepth, std::string_view turn);

}  // namespace orvo
