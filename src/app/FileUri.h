#pragma once
// file:// URIs of local files, both ways, on the path's own bytes.
#include <string>
#include <string_view>

// "file://" and the path with every byte but the unreserved ones and "/"
// percent-encoded, so any name (spaces, "#", "%", bytes that are not UTF-8)
// gives a URI that decodes back to it.
std::string FileUriOfPath(std::string_view path);

struct LocalPath {
    std::string Path;   // absolute, when Error is empty
    std::string Error;  // what is wrong with the URI, for the user
};

// The local path a file URI names: "file:///path", "file:/path" or
// "file://HOST/path" where HOST is empty, "localhost" or localHost. Refused:
// other schemes, other hosts, user or port parts, a query or fragment, bad
// or NUL escapes, an escaped "/" (it would change which folder is meant),
// control characters and paths that are not absolute.
LocalPath LocalPathOfFileUri(std::string_view uri, std::string_view localHost);
