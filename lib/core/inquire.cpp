/*
 * Answers questions about paths, files and free space, and carries out simple deletions and
 * truncations. The path-splitting functions work on the text alone: some fill a caller's buffer,
 * others return a process-wide buffer through keep, so a result lasts until the same function is
 * called again. The size functions fill a FileSize record and also return the count as a double,
 * with -1 for failure. DataTrunc builds on fileExists and getFileBytes, and the deletions on
 * fileExists0.
 */
#include "core/inquire.h"

#include <dirent.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace vl {

namespace {

constexpr size_t kPathBuffer = 1024;
// 2^63, the first value too large for int64_t; a double holds it exactly.
constexpr double kTwoTo63 = 9223372036854775808.0;

// One buffer per function, so results of different functions can be held together and
// fileRoot(fileTail(path)) reads one buffer while filling another.
char tailBuffer[kPathBuffer];
char rootBuffer[kPathBuffer];
char extBuffer[kPathBuffer];
char dirBuffer[kPathBuffer];

// Copies a part of a path into one of the process-wide buffers; paths that
// could not fit are refused as a whole.
char *keep(char *buffer, const char *path, const char *from, size_t length) {
    // The whole path is measured, not the part: 1023 characters is the longest accepted, and a
    // longer one gives null even if its tail would fit.
    if (!path || std::strlen(path) >= kPathBuffer) return nullptr;
    std::memcpy(buffer, from, length);
    buffer[length] = '\0';
    return buffer;
}

const char *afterLastSlash(const char *path) {
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Lets callers pass a null record when they want only the returned double.
FileSize &recordOrScratch(FileSize *record, FileSize &scratch) { return record ? *record : scratch; }

}  // namespace

// Asks for more than existence: the file must open for reading and yield at least one byte, so an
// empty or unreadable file gives 0. Use fileExists0 when an empty file should count.
int fileExists(const char *path) {
    if (!path) return 0;
    FILE *fp = std::fopen(path, "r");
    if (!fp) return 0;
    const int found = std::fgetc(fp) != EOF ? 1 : 0;
    std::fclose(fp);
    return found;
}

// Any path that stat() can reach counts, including empty files and directories.
int fileExists0(const char *path) {
    if (!path) return 0;
    struct stat st;
    errno = 0;
    const int rc = ::stat(path, &st);
    return rc == 0 && errno != ENOENT ? 1 : 0;
}

// Checks the directory that would hold the path, not the path itself: "data/run/a.dat" tests
// "data/run". Commands ("!") pass without a check and leave the directory buffer unwritten, while
// a bare name passes with "./". The caller's buffer must have room for the directory part, which
// is copied even when the test then fails.
int dirExists(const char *path, char *directory) {
    if (!path) return 0;
    if (path[0] == '!') return 1;
    const char *slash = std::strrchr(path, '/');
    if (!slash) {
        if (directory) std::strcpy(directory, "./");
        return 1;
    }
    const std::string part(path, static_cast<size_t>(slash - path));
    if (directory) std::strcpy(directory, part.c_str());
    // A name directly under the root has an empty directory part: the root.
    const char *probe = part.empty() ? "/" : part.c_str();
    struct stat st;
    return ::stat(probe, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int isTTY(int fd) {
    struct stat st;
    // True for every character device, so /dev/null counts as well as a terminal.
    return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) ? 1 : 0;
}

// Clearing errno first means a nonzero value afterwards belongs to this call.
int safe_stat(const char *path, struct stat *record) {
    errno = 0;
    return ::stat(path, record);
}

int safe_fstat(int fd, struct stat *record) {
    errno = 0;
    return ::fstat(fd, record);
}

int dummy_dataio_safe_stat_vals() { return 0; }

// Returns 1 when the path has a slash and 0 when it does not, with "." as the directory. "a/b/c"
// gives "a/b". The buffer may be null if only the answer matters.
int getDirName(const char *path, char *buffer) {
    const char *slash = path ? std::strrchr(path, '/') : nullptr;
    if (!slash) {
        if (buffer) std::strcpy(buffer, ".");
        return 0;
    }
    if (buffer) {
        const size_t length = static_cast<size_t>(slash - path);
        std::memcpy(buffer, path, length);
        buffer[length] = '\0';
    }
    return 1;
}

// A path ending in a slash gives an empty name, as does a null path.
int getFileName(const char *path, char *buffer) {
    if (buffer) std::strcpy(buffer, path ? afterLastSlash(path) : "");
    return 0;
}

char *fileTail(const char *path) {
    if (!path) return nullptr;
    const char *tail = afterLastSlash(path);
    return keep(tailBuffer, path, tail, std::strlen(tail));
}

// Cuts at the last dot and keeps the directory: "dir/a.tar.gz" gives "dir/a.tar", and fileExt
// gives "gz". Without a dot the whole path is returned and the extension is empty.
char *fileRoot(const char *path) {
    if (!path) return nullptr;
    const char *dot = std::strrchr(path, '.');
    return keep(rootBuffer, path, path, dot ? static_cast<size_t>(dot - path) : std::strlen(path));
}

char *fileExt(const char *path) {
    if (!path) return nullptr;
    const char *dot = std::strrchr(path, '.');
    const char *ext = dot ? dot + 1 : path + std::strlen(path);
    return keep(extBuffer, path, ext, std::strlen(ext));
}

char *fileDir(const char *path) {
    if (!path) return nullptr;
    const char *slash = std::strrchr(path, '/');
    if (!slash) return keep(dirBuffer, path, ".", 1);
    return keep(dirBuffer, path, path, static_cast<size_t>(slash - path));
}

// Makes one level only, so the parent must exist; a directory that is already there counts as a
// failure. The umask may narrow the mode.
int dirCreate(const char *path) {
    const int rc = ::mkdir(path, 0755);
    if (rc != 0) {
        std::fprintf(stderr, "DATAIO Error Creating Directory %s\n", path);
        std::perror("MKDIR Message");
    }
    return rc;
}

int delFile(const char *path) {
    // A missing file is a success, so callers can delete without checking first.
    if (!fileExists0(path)) return 0;
    const int rc = ::unlink(path);
    if (rc != 0) std::perror("DATAIO Error Deleting File");
    return rc;
}

// Removes regular files directly inside the directory and leaves subdirectories, including "." and
// "..", alone. A file that cannot be deleted is reported but does not change the result; only
// failing to open the directory returns 1.
int delDirContents(const char *path) {
    errno = 0;
    DIR *dir = path ? ::opendir(path) : nullptr;
    if (!dir) {
        std::fprintf(stderr, "DATAIO Error opening dir %s\n", path ? path : "");
        if (errno) std::perror("System Message");
        return 1;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const std::string full = std::string(path) + "/" + entry->d_name;
        struct stat st;
        errno = 0;
        // stat() follows links, so a link to a regular file passes this test; unlink() then
        // removes the link, not its target.
        if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !fileExists0(full.c_str())) continue;
        if (::unlink(full.c_str()) != 0) std::perror("DATAIO Error Deleting File");
    }
    ::closedir(dir);
    return 0;
}

int DataTrunc(const char *path, long newLength, long *oldLength, int verbose) {
    if (oldLength) *oldLength = 0;
    // Because fileExists wants a readable byte, an empty file is turned away here and cannot be
    // expanded.
    if (!fileExists(path)) {
        if (verbose) std::fprintf(stderr, "Truncate Error Finding File %s\n", path ? path : "");
        return 1;
    }
    FileSize size;
    getFileBytes(path, &size);
    const long before = static_cast<long>(size.byteCount);
    if (oldLength) *oldLength = before;
    if (before == newLength) {
        std::fprintf(stderr, "%s File Unchanged. Bytes Before: %ld After: %ld\n", path, newLength, newLength);
        return 0;
    }
    if (verbose)
        std::fprintf(stderr, "%s File %s Bytes Before: %ld After: %ld\n",
                     before > newLength ? "Truncating." : "Expanding.", path, before, newLength);
    // A length beyond the current one extends the file with zero bytes.
    return ::truncate(path, newLength) == 0 ? 0 : 1;
}

int fileSizeInit(FileSize *record) {
    if (record) *record = FileSize{};
    return 0;
}

double getFileBytes(const char *path, FileSize *record) {
    FileSize scratch;
    FileSize &r = recordOrScratch(record, scratch);
    errno = 0;
    // Resets the record first, so that values from an earlier call do not survive a failure.
    fileSizeInit(&r);
    struct stat st;
    if (!path || ::stat(path, &st) != 0) {
        // For a null path errno is still 0 and nothing is printed, but the status is -1 all the
        // same.
        if (errno) std::perror("File Status Notice");
        r.status = -1;
        return -1;
    }
    r.byteCount = st.st_size;
    r.bytes = static_cast<double>(st.st_size);
    if (r.bytes >= kTwoTo63 || r.bytes < 0) {
        r.status = 1;
        r.units = static_cast<int64_t>(std::floor(r.bytes / 1024.0));
        r.rest = static_cast<int64_t>(r.bytes - static_cast<double>(r.units) * 1024.0);
    } else {
        // Splits the size into whole kilobytes and a remainder: 2500 bytes give units 2 and rest
        // 452.
        r.units = r.byteCount / 1024;
        r.rest = r.byteCount % 1024;
    }
    return r.bytes;
}

double getFreeBytes(const char *path, FileSize *record) {
    FileSize scratch;
    FileSize &r = recordOrScratch(record, scratch);
    errno = 0;
    fileSizeInit(&r);
    struct statvfs fs;
    if (!path || ::statvfs(path, &fs) != 0) {
        if (errno) std::perror("File Status Notice");
        r.status = -1;
        return -1;
    }
    // Block counts are in fundamental blocks, which is f_frsize when the
    // system reports one.
    const uint64_t block = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    r.unit = static_cast<int64_t>(block);
    // f_bavail counts the blocks open to unprivileged users, which can be fewer than all free
    // blocks.
    r.units = static_cast<int64_t>(fs.f_bavail);
    r.bytes = static_cast<double>(block) * static_cast<double>(fs.f_bavail);
    // The product is tested as a double first, since the integer one could overflow; when too
    // large, only status, bytes and the unit fields are filled. 1000 blocks of 4096 fit easily and
    // give a byteCount of 4096000.
    if (r.bytes >= kTwoTo63 || r.bytes < 0)
        r.status = 1;
    else
        r.byteCount = static_cast<int64_t>(block * static_cast<uint64_t>(fs.f_bavail));
    return r.bytes;
}

}  // namespace vl
