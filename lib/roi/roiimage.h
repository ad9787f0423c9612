// Image output of the ROI command set: writeImage with its three variants,
// and the screen region that getScreen saves and putScreen restores.
#pragma once

#include "graphics/roivars.h"
#include "roi/drawroi.h"

namespace vl {

int writeImage(int argc, const char *const *argv, const DrawRecords &r, char *result, char *message);
int writeImageRGB(int argc, const char *const *argv, DrawState *draw, ContourSettings *cont, char *message);
int drawImage(int argc, const char *const *argv, DrawState *draw, PageSetup *page, ColorSettings *color,
              ContourSettings *cont, AxisSettings *axis, WindowState *win, ManualAxis *manual, char *message);
int writeScreen(int argc, const char *const *argv, DrawState *draw, PageSetup *page, WindowState *win, char *result,
                char *message);
int getROIImage(int argc, const char *const *argv, DrawState *draw, PageSetup *page, ImageSettings *image,
                WindowState *win, char *message);
int putROIImage(int argc, const char *const *argv, DrawState *draw, PageSetup *page, ImageSettings *image,
                char *message);
int freeImageData(ImageSettings *image);

}  // namespace vl
