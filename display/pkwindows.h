// The display's peaks on screen: the peak table's labels drawn over the
// plot, the "Peak Detection" and "Peak Detection Settings" windows with
// their buttons, and the peak commands of the keys wired to the table.
#pragma once

#include <memory>
#include <string>

#include "display/lumint.h"
#include "display/peaktab.h"

namespace vl::lumsket {

class PeakWindows {
public:
    PeakWindows(Interaction &in, SliceGeometry &geometry);

    std::unique_ptr<DisplayPeaks> peaks;

    // Gives the interaction its peak table and label drawing, defines the
    // pop-ups "peak1" and "peak2" and reads the start-up table.
    void set_up();

    int pkDraw2(int erase, int first, int last);
    int peak_parse(const std::string &label);
    int peak_menu_proc(const std::string &item);
    // The "Peak Table Selection" chooser, shown by "..." (modal; its
    // choice goes to peakfile_parse, its Cancel to peakfile_cancel_proc).
    int set_peakfile_popup();
    // A table chosen: its bare name into "Peak Table:" when it lies in the
    // display's directory, else its full path; the table is read by "Read".
    int peakfile_parse(const std::string &path, const std::string &file);
    int peakfile_cancel_proc();

    // The windows' fields into the table's items, and back.
    void pull();
    void push();

private:
    std::string var(const std::string &key) const;
    void setVar(const std::string &key, const std::string &value);
    bool eval(const std::string &script);
    void defineWindows();

    Interaction &in_;
};

}  // namespace vl::lumsket
