// Graphics cells: the defineCell command and the box options that cell
// definitions and drawings share.
#pragma once

#include "graphics/roivars.h"

namespace vl {

int getParmDefineCell(int argc, const char *const *argv, DrawState *draw, PageSetup *page, ContourSettings *cont,
                      char *message);
int getParmCellCoords(int argc, const char *const *argv, DrawState *draw, PageSetup *page, ContourSettings *cont,
                      char *message);

}  // namespace vl
