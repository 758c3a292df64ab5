// Whole-file reading and writing for the host's inputs and outputs, with
// messages that say what is wrong with a path and what was expected.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Why `path` cannot be read as a file ("no such file", "is a folder", the
// system's reason), or an empty text when it can.
std::string unreadableReason(const std::string& path);

// Reads the whole file; false with `error` set ("PATH: no such file", ...).
bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// Checks, before any work is done, that `path` can be written: its folder
// exists and takes new files, and the path is no folder. Leaves nothing
// behind: an existing file is not touched, a probe file is removed again.
bool checkWritable(const std::string& path, std::string& error);

// Writes the bytes to a temporary file beside `path` and renames it over
// `path`, so that a failed write never leaves a half-written file or
// destroys the one that was there.
bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);
bool writeWholeFile(const std::string& path, const std::string& text, std::string& error);

// The temporary name writeWholeFile uses for `path` (for writers that
// produce the file themselves and then call commitFile).
std::string temporaryPathFor(const std::string& path);
// Renames the temporary file over `path`; removes it on failure.
bool commitFile(const std::string& temporary, const std::string& path, std::string& error);
