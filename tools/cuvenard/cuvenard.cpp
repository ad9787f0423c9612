// cuvenard: classifies every point of a set of equally sized real images by
// the number of the image that holds the largest value there.
#include <cstdio>
#include <vector>

#include "core/dataio.h"
#include "core/memory.h"
#include "format/fdataio.h"
#include "format/nmrio.h"

using namespace vl;

namespace {

constexpr int MAX_WORDS = 32;

struct Image {
    const char *name;
    TalliedBuffer<float> data;
};

// Reads every input; 0, or the failing step's status after its message.
int readImages(std::vector<Image> &images, int &xSize, int &ySize) {
    for (size_t i = 0; i < images.size(); i++) {
        Image &image = images[i];
        int x = 0, y = 0, quad = 0;
        if (int status = getNMRsize(image.name, &x, &y, &quad)) {
            std::printf("Cuvenard Error reading header in %s\n", image.name);
            return status;
        }
        if (i == 0) {
            xSize = x;
            ySize = y;
        } else if (x != xSize || y != ySize) {
            std::printf("Cuvenard Error: size mistmatch.\n");
            return 1;
        }
        if (quad != 1) {
            std::printf("Cuvenard Error: real data is required.\n");
            return 1;
        }
        if (x < 1 || !image.data.allocate("im", static_cast<int64_t>(x) * y)) {
            std::printf("Cuvenard Error allocating memory.\n");
            return 1;
        }
        if (int status = rdNMRi64(image.data.get(), image.name, 1, x, 1, y)) {
            std::printf("Cuvenard Error reading file %s\n", image.name);
            return status;
        }
    }
    return 0;
}

// The 1-based number of the image with the largest value at each point, in
// the first image's buffer; ties keep the earlier image and a NaN never wins.
void classify(std::vector<Image> &images, int64_t points) {
    float *result = images[0].data.get();
    for (int64_t k = 0; k < points; k++) {
        float best = result[k];
        int bestIndex = 0;
        for (size_t i = 1; i < images.size(); i++) {
            const float v = images[i].data[k];
            if (v > best) {
                best = v;
                bestIndex = static_cast<int>(i);
            }
        }
        result[k] = static_cast<float>(bestIndex + 1);
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::printf("Cuvenard: classification via distance images:\n");
        std::printf("  %s distName1 distName2 ... resultName\n", argv[0]);
        return 0;
    }
    initDataIO();
    if (argc - 1 > MAX_WORDS) {
        std::printf("Cuvenard Error: too many input images.\n");
        return 1;
    }
    std::vector<Image> images(static_cast<size_t>(argc - 2));
    for (int i = 1; i < argc - 1; i++) images[static_cast<size_t>(i - 1)].name = argv[i];
    const char *result = argv[argc - 1];
    int xSize = 0, ySize = 0;
    if (int status = readImages(images, xSize, ySize)) return status;
    classify(images, static_cast<int64_t>(xSize) * ySize);

    // The header is read before the result is created, so that a failure
    // there leaves no empty result behind.
    float hdr[512];
    const char *last = images.back().name;
    if (int status = rdFDATA(last, hdr)) {
        std::printf("Cuvenard Error reading header in %s\n", last);
        return status;
    }
    if (int status = dataCreate(result)) {
        std::printf("Cuvenard Error creating file %s\n", result);
        return status;
    }
    if (int status = wrFDATA(result, hdr)) {
        std::printf("Cuvenard Error writing header to %s\n", result);
        return status;
    }
    if (int status = wrNMRi64(images[0].data.get(), result, 1, xSize, 1, ySize)) {
        std::printf("Cuvenard Error writing file %s\n", result);
        return status;
    }
    return 0;
}
