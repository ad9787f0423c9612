// readROI: the display's plane extraction command. It reads a region of
// interest as the ROI command of the same name does (input, dimension
// count, the source axes of the result and each dropped axis at its centre)
// and writes it as a data file with its own header, as writeROI does with
// -out and -ov. Status 0 when the file was written, else 1 with the
// dispatcher's message on standard error.
//
// With -stat it prints the statistics of the region on standard output
// (point count, minimum and maximum with their places, sum, mean, rms and
// standard deviation); the output name "None" then writes no file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cmndargs.h"
#include "core/dataio.h"
#include "roi/roi.h"
#include "roi/roicmd.h"

namespace {

// The statistics of the region read last.
int printStatistics(const char *inName) {
    const vl::ROIRecord *roi = nullptr;
    if (auto *list = vl::getROIList())
        for (const auto &record : *list)
            if (record.id != -1 && (!roi || record.stamp > roi->stamp)) roi = &record;
    if (!roi || roi->length < 1 || !roi->data.get()) {
        fprintf(stderr, "readROI Error: no region data for statistics.\n");
        return 1;
    }
    const float *data = roi->data.get();
    const int64_t n = roi->length;
    int64_t minAt = 0, maxAt = 0;
    double sum = 0, squares = 0;
    for (int64_t i = 0; i < n; i++) {
        if (data[i] < data[minAt]) minAt = i;
        if (data[i] > data[maxAt]) maxAt = i;
        sum += data[i];
        squares += static_cast<double>(data[i]) * data[i];
    }
    const double mean = sum / static_cast<double>(n);
    const double rms = std::sqrt(squares / static_cast<double>(n));
    const double var = n > 1 ? std::max(0.0, (squares - sum * mean) / static_cast<double>(n - 1)) : 0.0;
    // A place as its source points, x first.
    auto place = [&](int64_t at) {
        std::string text;
        for (int d = 0; d < roi->dimCount && d < vl::roiMaxDim; d++) {
            const int size = std::max(roi->size[static_cast<size_t>(d)], 1);
            const int axis = std::clamp(roi->axisIndex[static_cast<size_t>(d)], 1, vl::roiMaxDim) - 1;
            text += " " + std::to_string(roi->first[static_cast<size_t>(axis)] + static_cast<int>(at % size));
            at /= size;
        }
        return text;
    };
    printf("Region Statistics: %s\n", inName);
    printf("Points: %lld\n", static_cast<long long>(n));
    printf("Min: %+e at%s\n", static_cast<double>(data[minAt]), place(minAt).c_str());
    printf("Max: %+e at%s\n", static_cast<double>(data[maxAt]), place(maxAt).c_str());
    printf("Sum: %+e Mean: %+e\n", sum, mean);
    printf("RMS: %+e SDev: %+e\n", rms, std::sqrt(var));
    fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    using namespace vl;
    initDataIO();
    if (initROI(0) != 0) {
        fprintf(stderr, "readROI Error initializing ROI/Cell Lists.\n");
        return 1;
    }
    char message[roiTextSize] = "", result[roiTextSize] = "";
    std::vector<const char *> readArgs(argv, argv + argc);
    readArgs[0] = "readROI";
    if (parseROI(argc, readArgs.data(), message, result) != 0) {
        fprintf(stderr, "%s\n", message);
        return 1;
    }
    if (flagLoc(argc, argv, "-help")) return 0;
    const char *out = nullptr;
    if (!ptrArgD(argc, argv, "-out", &out) || !out) {
        fprintf(stderr, "readROI Error: no output name (-out).\n");
        return 1;
    }
    if (flagLoc(argc, argv, "-stat")) {
        const char *in = "";
        ptrArgD(argc, argv, "-in", &in);
        if (printStatistics(in ? in : "") != 0) return 1;
        if (strcmp(out, "None") == 0) return 0;
    }
    std::vector<const char *> writeArgs = {"writeROI", "-out", out};
    if (flagLoc(argc, argv, "-ov")) writeArgs.push_back("-ov");
    message[0] = result[0] = '\0';
    if (parseROI(static_cast<int>(writeArgs.size()), writeArgs.data(), message, result) != 0) {
        fprintf(stderr, "%s\n", message);
        return 1;
    }
    return 0;
}
