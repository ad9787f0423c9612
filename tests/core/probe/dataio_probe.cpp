// A small program for the tests of the I/O layer's settings: each run is a
// fresh process, so the NMR_* environment is read exactly as a real program
// of the suite reads it. The first word names what to do.
#include "core/dataio.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// "settings": the first and second initDataIO results and the settings.
int settings() {
    const int first = vl::initDataIO();
    const int second = vl::initDataIO();
    std::printf("mask %d %d select %d timeout %d autoswap %d fscheck %d debug %d\n", first, second, vl::getIOSelect(),
                vl::getDefTimeout(), vl::getAutoSwapFlag(), vl::getFSCheck(), vl::getIODebugFlag());
    return 0;
}

// "presets": values set by the program before its first I/O call.
int presets() {
    vl::setAutoSwapFlag(0);
    vl::setDefTimeout(500);
    std::printf("timeout %d autoswap %d\n", vl::getDefTimeout(), vl::getAutoSwapFlag());
    return 0;
}

// "splitread": a writer delivers 10 bytes, waits until they have been read,
// then delivers 6 more; one exact-count read of 16 bytes takes both.
int splitRead(int argc, char **argv) {
    int ends[2];
    if (pipe(ends) != 0) return 2;
    const pid_t writer = fork();
    if (writer == 0) {
        if (write(ends[1], "0123456789", 10) != 10) _exit(1);
        int pending = 1;
        while (ioctl(ends[0], FIONREAD, &pending) == 0 && pending > 0) usleep(1000);
        _exit(write(ends[1], "abcdef", 6) == 6 ? 0 : 1);
    }
    close(ends[1]);
    char buffer[17] = {};
    const int status = vl::DataReadB(ends[0], buffer, 16, 0, 0);
    waitpid(writer, nullptr, 0);
    std::printf("status %d data %s\n", status, buffer);
    vl::showDebugIO(argc, argv);
    return 0;
}

// "bigwrite": one DataWrite of 256 KiB into a non-blocking pipe, more than the
// pipe holds; a child reads it all and reports the count.
int bigWrite(int argc, char **argv) {
    int ends[2];
    if (pipe(ends) != 0) return 2;
    const pid_t reader = fork();
    if (reader == 0) {
        close(ends[1]);
        long total = 0;
        char chunk[4096];
        ssize_t got;
        while ((got = read(ends[0], chunk, sizeof chunk)) > 0) total += got;
        std::printf("reader %ld\n", total);
        _exit(0);
    }
    close(ends[0]);
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    std::vector<char> data(256 * 1024, 'x');
    const int status = vl::DataWrite(ends[1], data.data(), static_cast<int64_t>(data.size()));
    close(ends[1]);
    waitpid(reader, nullptr, 0);
    std::printf("status %d\n", status);
    std::fflush(stdout);
    vl::showDebugIO(argc, argv);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (what == "settings") return settings();
    if (what == "presets") return presets();
    if (what == "splitread") return splitRead(argc, argv);
    if (what == "bigwrite") return bigWrite(argc, argv);
    std::fprintf(stderr, "dataio_probe Error: unknown action '%s'.\n", what.c_str());
    return 2;
}
