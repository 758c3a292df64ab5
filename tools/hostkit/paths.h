// What a host asks of a path before it loads from it: whether it is there,
// a folder or a file, and the path as the user meant it without the slashes
// a shell's completion leaves at its end. One place for the tool, the tests
// and the benchmarks alike.
#pragma once

#include <string>

// The path without trailing '/' (a lone "/" stays).
std::string withoutTrailingSlashes(std::string path);
// Whether the path, without trailing slashes, ends in `extension` after at
// least one character of name (".clap", ".lv2").
bool hasExtension(const std::string& path, const std::string& extension);

bool exists(const std::string& path);
bool isFolder(const std::string& path);
// Anything there that is not a folder.
bool isFile(const std::string& path);
// A regular file only.
bool isRegularFile(const std::string& path);
