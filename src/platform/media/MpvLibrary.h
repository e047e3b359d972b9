#pragma once
// The engine's shared library, loaded on the first mpv_create (MpvLibrary.cpp).
#include <string>

namespace orvo {

// The name the library is loaded by: the major version of the client API
// this program was built against.
std::string EngineLibraryName();

}  // namespace orvo
