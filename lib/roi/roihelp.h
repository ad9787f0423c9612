// Help texts of the ROI commands: each printer writes one block of option
// help on standard error.
#pragma once

namespace vl {

int showHelpReadROI();
int showHelpWriteROI();
int showHelpWrImage();
int showHelpGetScreen();
int showHelpPkROI();
int showHelpDefineCell();
int showHelpCellCoords();
int showHelpDrawScatter();
int showHelpDrawText();
int showHelpGraph2D();
int showHelpGenGraph();
int showHelpGenPlot();
int showHelpColor();
int showHelpVerb();
int showHelpCoords();
int showHelpDrawROI();

}  // namespace vl
