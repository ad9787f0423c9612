// The PostScript plot of the view: contours of the zoom region in black or
// the ramp colours, the slices on screen, the plot box and the axes, in a
// small fixed dialect with coordinates in 1/720 inch; the finished file is
// handed to the print command.
#pragma once

#include <cstdio>
#include <string>

#include "display/lumaxis.h"
#include "display/lumdraw.h"

namespace vl::lumsket {

struct PlotState {
    std::string plotName = "lumsket.ps", plotFont = "Helvetica", plotCmnd = "echo";
    int paperType = -1, plotOrient = 1, plotColorMode = 0;
    float pageWidth = 8.5f, pageHeight = 11.0f;
    PageBoxes boxes;
    FILE *plotUnit = nullptr;
    int plotID = 0;
    int segments = 0;  // written since the last "stroke"
    bool transposed = false, colour = false;
};

// Page size of the paper, then the page box by orientation and the
// default plot box inside it.
int setPageSize(PlotState &p);
int setPlotSize(PlotState &p);

// The plot pop-up's fields: page width and height ("Default" keeps the
// paper's), the plot box, the file, font and print command.
struct PlotFields {
    std::string width = "Default", height = "Default";
    std::string xMin, yMin, xMax, yMax;
    std::string file, font, command;
};
int setPlotVals(const PlotState &p, PlotFields &fields);
int getPlotVals(PlotState &p, const PlotFields &fields);

int plotOpen(PlotState &p, const DrawContext &c, const std::string &inName);
int setPlotColors(PlotState &p, const DrawContext &c);
int resetPlotColors(PlotState &p);
int plotBox(PlotState &p, const DrawContext &c);
int plotClose(PlotState &p, const DrawContext &c);
int plotSend(PlotState &p, const DrawContext &c);

// The whole plot of the view; the result of plotOpen (0 on success), with
// "Error Opening Plot File %s" shown on failure.
int plot_cont(PlotState &p, DrawContext &c);

}  // namespace vl::lumsket
