// The option groups that the drawing commands of the ROI command set share:
// destination, reference ROIs and cells, general graphics, colours, fonts,
// the PostScript page, the ROIs to draw and the ROI drawing settings. Each
// reader sets the display-state records; an absent option leaves its field.
#pragma once

#include "graphics/roivars.h"

namespace vl {

int getParmDrawDest(int argc, const char *const *argv, DrawState *draw);
// mode 1: cell definition, 2: drawing.
int getParmRefGraph(int argc, const char *const *argv, int mode, DrawState *draw, PageSetup *page,
                    ContourSettings *cont, char *message);
int getParmGenGraph(int argc, const char *const *argv, DrawState *draw, ColorSettings *color, PageSetup *page,
                    ContourSettings *cont, char *message);
int getParmColor(int argc, const char *const *argv, DrawState *draw, ContourSettings *cont, ColorSettings *color,
                 char *message);
int getParmGraphFont(int argc, const char *const *argv, WindowState *win);
int getParmGenPlot(int argc, const char *const *argv, PageSetup *page, ColorSettings *color, char *message);
int getParmROI(int argc, const char *const *argv, ContourSettings *cont, char *message);
int getParmDrawROI(int argc, const char *const *argv, DrawState *draw, PageSetup *page, ContourSettings *cont,
                   AxisSettings *axis, ManualAxis *manual, char *message);
int showParmDrawROI(const DrawState *draw, const ContourSettings *cont, const AxisSettings *axis);

// The program's switch of colour ids beyond the built-in ones (the shell's
// extended colour flag), set by -extendedColor and -noextendedColor.
using ExtendedColorSetter = int (*)(int flag);
void setExtendedColorSetter(ExtendedColorSetter setter);

}  // namespace vl
