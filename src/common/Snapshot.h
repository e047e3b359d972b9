#pragma once
// Where a snapshot of the frame shown goes and what it is called: the
// user's Pictures folder (the XDG one, else home), named after the file and
// the position, never over a file that is there.
#include <functional>
#include <string>

namespace orvo {

// The Pictures folder that the text of user-dirs.dirs names
// (XDG_PICTURES_DIR="$HOME/..." or "/..."), with home put in for $HOME;
// empty when it names none, or names home itself (the folder is off).
std::string ConfiguredPicturesFolder(const std::string& userDirs, const std::string& home);

// The folder for snapshots, from the environment: the configured Pictures
// folder where it is a folder, else home; empty with no home at all.
std::string SnapshotFolder();

// The file's name without its folder and its last extension, control
// characters replaced by "_"; "снимок" for a name with nothing left.
std::string SnapshotStem(const std::string& pathBytes);

// "<stem>-<position>.png", or "<stem>-<position> (<attempt>).png" after the
// first attempt; the stem is shortened (at a whole UTF-8 character) so the
// name fits a file name's 255 bytes.
std::string SnapshotName(const std::string& stem, int position, int attempt);

// Has write(path) make the picture at a new temporary path in the folder,
// then gives it the first free name of SnapshotName's attempts, never
// replacing a file. Returns that name. Raises Exception naming the cause,
// with nothing left behind, when the folder takes no file, write raises,
// or no name is free.
std::string SaveSnapshot(const std::string& folder, const std::string& stem, int position,
                         const std::function<void(const std::string& path)>& write);

}  // namespace orvo
