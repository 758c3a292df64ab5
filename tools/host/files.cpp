/*
 * Loads whole files and replaces them, returning false with a message in `error` on failure. A
 * read first asks for a reason why the path is unusable, then loads the file block by block. Both
 * writers share one routine that fills a temporary file beside the target and renames it into
 * place; code that produces its own file can take the same route through the temporary name and
 * the commit step. The writability check is separate, so a caller can run it before long work.
 */
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string unreadableReason(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? "no such file" : std::string("cannot be read: ") + std::strerror(errno);
    // A read-only open of a folder succeeds on POSIX, so the open below would not catch this case.
    if (S_ISDIR(st.st_mode)) return "is a folder, not a file";
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return std::string("cannot be read: ") + std::strerror(errno);
    close(fd);
    return "";
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::string reason = unreadableReason(path);
    if (!reason.empty()) {
        error = path + ": " + reason;
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = path + ": cannot be read: " + std::strerror(errno);
        return false;
    }
    // Cleared only after the open, so an earlier failure leaves the caller's bytes alone; a read
    // error further on leaves the part read so far.
    bytes.clear();
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    // fread returns 0 both at the end of the file and on an error; ferror tells them apart and has
    // to be asked before the close.
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) error = path + ": read failed";
    return ok;
}

// "a/b.bin" gives "a", "/b.bin" gives "/", and a bare "b.bin" gives ".", the current folder.
static std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool checkWritable(const std::string& path, std::string& error) {
    if (path.empty() || path.back() == '/') {
        error = "'" + path + "' is no file name: expected a path to the file to write";
        return false;
    }
    std::string folder = folderOf(path);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = path + ": cannot be written: the folder " + folder + " does not exist";
        return false;
    }
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = path + ": cannot be written: it is a folder; expected a file name";
        return false;
    }
    // Open without truncating; a file that this probe created goes again.
    bool existed = access(path.c_str(), F_OK) == 0;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) {
        error = path + ": cannot be written: " + std::strerror(errno);
        return false;
    }
    close(fd);
    if (!existed) unlink(path.c_str());
    // The file is replaced by renaming a new one into the folder.
    if (access(folder.c_str(), W_OK) != 0) {
        error = path + ": cannot be written: the folder " + folder + " takes no new files (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

std::string temporaryPathFor(const std::string& path) { return path + ".partial"; }

bool commitFile(const std::string& temporary, const std::string& path, std::string& error) {
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        // The message is built before the remove, which could overwrite errno.
        error = path + ": cannot be written: " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

static bool writeBytes(const std::string& path, const void* data, size_t size, std::string& error) {
    std::string temporary = temporaryPathFor(path);
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        error = path + ": cannot be written: " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(data, 1, size, f) == size;
    // Closing flushes buffered bytes, so a full disk may show up only here. fclose stands left of
    // && so that it runs even after a short write.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        error = path + ": write failed";
        std::remove(temporary.c_str());
        return false;
    }
    return commitFile(temporary, path, error);
}

bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    return writeBytes(path, bytes.data(), bytes.size(), error);
}

bool writeWholeFile(const std::string& path, const std::string& text, std::string& error) {
    return writeBytes(path, text.data(), text.size(), error);
}
