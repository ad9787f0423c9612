// File-system questions around data files: existence, path-name parts,
// creation and deletion, truncation, file sizes and free space.
#pragma once

#include <sys/stat.h>
#include <cstdint>

namespace vl {

// A size in bytes, also split into whole units and a remainder.
struct FileSize {
    int status = 0;         // 0 valid; -1 cannot be examined; 1 only `bytes` is meaningful
    double bytes = 0;       // the size in bytes
    int64_t byteCount = 0;  // the same as a 64-bit count
    int64_t unit = 1024;    // 1024 for file sizes, the block size for free space
    int64_t units = 0;      // whole units
    int64_t rest = 0;       // bytes beyond the whole units
};

// 1 when the path opens for reading and yields at least one byte.
int fileExists(const char *path);
// 1 when stat() succeeds on the path (an empty file exists).
int fileExists0(const char *path);
// Leaves the directory part of path in `directory` (which must hold the
// path) and tells whether it is an existing directory.
int dirExists(const char *path, char *directory);
int isTTY(int fd);
int safe_stat(const char *path, struct stat *record);
int safe_fstat(int fd, struct stat *record);
int dummy_dataio_safe_stat_vals();

// Path-name parts. The caller's buffer must hold the path.
int getDirName(const char *path, char *buffer);
int getFileName(const char *path, char *buffer);
// Results in process-wide 1024-byte buffers, overwritten by the next call of
// the same function; NULL for a path of 1024 characters or more.
char *fileTail(const char *path);
char *fileRoot(const char *path);
char *fileExt(const char *path);
char *fileDir(const char *path);

int dirCreate(const char *path);
int delFile(const char *path);
int delDirContents(const char *path);
int DataTrunc(const char *path, long newLength, long *oldLength, int verbose);

double getFileBytes(const char *path, FileSize *record);
double getFreeBytes(const char *path, FileSize *record);
int fileSizeInit(FileSize *record);

}  // namespace vl
