// mervolik: removes carriage returns from text, as a filter from standard
// input to standard output or in place in the files named.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Copies `in` to `out` leaving out every carriage return; the number left
// out, or -1 when a read or write failed.
long stripCR(std::FILE *in, std::FILE *out) {
    long removed = 0;
    char chunk[65536];
    char kept[sizeof chunk];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
        size_t n = 0;
        for (size_t i = 0; i < got; i++) {
            if (chunk[i] == '\r')
                removed++;
            else
                kept[n++] = chunk[i];
        }
        if (std::fwrite(kept, 1, n, out) != n) return -1;
    }
    return std::ferror(in) ? -1 : removed;
}

// Rewrites one file through a temporary file of a unique name beside it,
// which replaces the file only once all of it is written; 0 or 1.
int rewrite(const std::string &name) {
    std::FILE *in = std::fopen(name.c_str(), "rb");
    if (!in) {
        std::fprintf(stderr, "Error opening input %s\n", name.c_str());
        return 1;
    }
    struct stat info;
    if (fstat(fileno(in), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fprintf(stderr, "Error opening input %s\n", name.c_str());
        std::fclose(in);
        return 1;
    }
    std::string tmpl = name + ".crXXXXXX";
    std::vector<char> temp(tmpl.begin(), tmpl.end());
    temp.push_back('\0');
    const int fd = mkstemp(temp.data());
    std::FILE *out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!out) {
        std::fprintf(stderr, "Error opening output %s\n", fd >= 0 ? temp.data() : tmpl.c_str());
        if (fd >= 0) {
            close(fd);
            unlink(temp.data());
        }
        std::fclose(in);
        return 1;
    }
    const bool copied = stripCR(in, out) >= 0;
    std::fclose(in);
    const bool moded = fchmod(fd, info.st_mode & 07777) == 0;
    const bool closed = std::fclose(out) == 0;
    if (!copied || !closed || !moded) {
        std::fprintf(stderr, "Error writing output %s\n", temp.data());
        unlink(temp.data());
        return 1;
    }
    if (std::rename(temp.data(), name.c_str()) != 0) {
        std::fprintf(stderr, "Error renaming %s to %s: %s\n", temp.data(), name.c_str(), std::strerror(errno));
        unlink(temp.data());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        const long removed = stripCR(stdin, stdout);
        if (removed < 0 || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "Error copying input to output.\n");
            return 1;
        }
        if (removed > 0) std::fprintf(stderr, "Removed %d characters from input.\n", static_cast<int>(removed));
        return 0;
    }
    int status = 0;
    for (int i = 1; i < argc; i++) status |= rewrite(argv[i]);
    return status;
}
