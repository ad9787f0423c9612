/*
 * Resamples a grid of floats onto a pixel block by nearest source cell and turns each value into a
 * pixel through the caller's map function. The 8-bit and 32-bit entry points share one template.
 * It first builds an index list for columns and one for rows, then fills the image from the top
 * line down, reusing earlier work wherever neighbouring pixels fall on the same source cell.
 */
#include "graphics/pixmapgen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/memory.h"

namespace vl {

namespace {

// Source index of each output position, spread evenly over the source.
bool indexList(TalliedBuffer<int> &list, int outCount, int sourceCount) {
    // outCount must be at least 2, because the spacing below divides by outCount - 1; generate
    // rejects smaller sizes before calling.
    if (!list.allocate("map", outCount)) return false;
    for (int k = 0; k < outCount; k++) {
        // The first and last outputs land on the first and last source cells. For 5 outputs from 3
        // cells the positions 0, 0.5, 1, 1.5 and 2 round to 0, 1, 1, 2 and 2.
        const int index = static_cast<int>(std::lround(static_cast<double>(k) * (sourceCount - 1) / (outCount - 1)));
        list[k] = std::clamp(index, 0, std::max(sourceCount - 1, 0));
    }
    return true;
}

template <typename Pixel>
int generate(float **rows, int xSize, int ySize, int transpose, Pixel *pixels, int width, int height, MapPixelFn map,
             PixAbortFn abortTest) {
    if (width < 2 || height < 2) {
        printf("PixMapGen Error: sizes too small.");
        return -1;
    }
    TalliedBuffer<int> columns, sourceRows;
    if (!indexList(columns, width, xSize)) {
        printf("PixMapGen Error Allocating X List.");
        return -1;
    }
    if (!indexList(sourceRows, height, ySize)) {
        printf("PixMapGen Error Allocating Y List.");
        return -1;
    }
    auto value = [&](int x, int y) { return transpose ? rows[x][y] : rows[y][x]; };
    int made = 0;
    int previousSource = -1;
    for (int out = 0; out < height; out++) {
        // An abort leaves the remaining lines of the block unwritten; the returned count tells the
        // caller how many lines from the top are filled.
        if (abortTest && abortTest()) break;
        // The source's first row ends at the bottom of the image.
        const int source = sourceRows[height - 1 - out];
        Pixel *line = pixels + static_cast<int64_t>(out) * width;
        if (source == previousSource) {
            memcpy(line, line - width, sizeof(Pixel) * width);
        } else {
            int previousColumn = -1;
            Pixel pixel = 0;
            for (int k = 0; k < width; k++) {
                // map runs once for each run of equal columns, so it should depend on the value
                // alone.
                if (columns[k] != previousColumn) pixel = static_cast<Pixel>(map(value(columns[k], source)));
                previousColumn = columns[k];
                line[k] = pixel;
            }
        }
        previousSource = source;
        made++;
    }
    return made;
}

}  // namespace

int pixMapGen8(float **rows, int xSize, int ySize, int transpose, unsigned char *pixels, int width, int height,
               MapPixelFn map, PixAbortFn abortTest) {
    return generate(rows, xSize, ySize, transpose, pixels, width, height, map, abortTest);
}

int pixMapGen32(float **rows, int xSize, int ySize, int transpose, unsigned int *pixels, int width, int height,
                MapPixelFn map, PixAbortFn abortTest) {
    return generate(rows, xSize, ySize, transpose, pixels, width, height, map, abortTest);
}

int pixMapGen(float **rows, int xSize, int ySize, int transpose, void *pixels, int width, int height, int pixelSize,
              MapPixelFn map, PixAbortFn abortTest) {
    // A pixelSize other than 4 is treated as one byte per pixel.
    if (pixelSize == 4)
        return pixMapGen32(rows, xSize, ySize, transpose, static_cast<unsigned int *>(pixels), width, height, map,
                           abortTest);
    return pixMapGen8(rows, xSize, ySize, transpose, static_cast<unsigned char *>(pixels), width, height, map,
                      abortTest);
}

}  // namespace vl
