/*
 * Answers questions about a path from its text or from a single stat call. As stat follows
 * symbolic links, a link counts as its target, and a dangling one as absent.
 */
#include "paths.h"

#include <sys/stat.h>

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool hasExtension(const std::string& path, const std::string& extension) {
    const std::string p = withoutTrailingSlashes(path);
    return p.size() > extension.size() && p.compare(p.size() - extension.size(), extension.size(), extension) == 0;
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool isFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Unlike isFile, turns down devices, pipes and sockets.
bool isRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
