/*
 * Sends the active slice to a child process, takes back the processed vector and puts it in slot 0
 * of the slice table. procActiveSlice drives the exchange in a fixed order: open, header out,
 * header in, points out, points in, end byte, close; a nonzero status skips the steps that follow.
 * fdataX holds the header in both directions, while work1 and work2 hold the returned real and
 * imaginary points until allocSlice copies them. recvSlice fills the same buffers from hexadecimal
 * text instead of a pipe. The free functions run outside commands, collect the forked ones and set
 * a script's permissions.
 */
#include "display/procsess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>

#include "core/dataio.h"
#include "core/inquire.h"
#include "core/pipeopen.h"
#include "core/qcast.h"
#include "format/fdataio.h"
#include "format/fdatap.h"

namespace vl::lumsket {

namespace {

constexpr int HDR_BYTES = 512 * 4;
constexpr int PAUSE_USEC = 512;

// Byte swapping off and a broken pipe harmless for the length of a session:
// a child that dies mid-exchange turns a write into an error, not a signal.
class SessionGuard {
public:
    // The old flags are read in the initialiser list, before the body sets them to 0, so the
    // destructor has the caller's values to put back.
    SessionGuard() : autoSwap_(getAutoSwapFlag()), byteSwap_(getByteSwapFlag()) {
        setAutoSwapFlag(0);
        setByteSwapFlag(0);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        // The third argument keeps the former SIGPIPE action for the destructor. The action
        // belongs to the whole process, so other code is affected too while a guard lives.
        sigaction(SIGPIPE, &ignore, &pipeAction_);
    }
    ~SessionGuard() {
        setAutoSwapFlag(autoSwap_);
        setByteSwapFlag(byteSwap_);
        sigaction(SIGPIPE, &pipeAction_, nullptr);
    }
    // A copy would restore the saved state a second time, at the wrong moment.
    SessionGuard(const SessionGuard &) = delete;
    SessionGuard &operator=(const SessionGuard &) = delete;

private:
    int autoSwap_, byteSwap_;
    struct sigaction pipeAction_ {};
};

// A text as one word of a command line split without a shell: quotes group
// blanks, and a quote inside the text cannot be kept, so it is dropped.
std::string oneWord(std::string_view text) {
    // For example, it's 1D becomes 'its 1D', one word with its blank kept.
    std::string word = "'";
    for (char c : text)
        if (c != '\'') word += c;
    return word + "'";
}

// A view of more dimensions with a single vector (specnum 1) counts as 1D as well.
bool oneDimView(const ViewState &view) { return view.dimCount == 1 || view.specnum == 1; }

}  // namespace

// Only the hooks are owned. The other four are kept as references, so they must outlive the
// session, and changes made here show in the caller's objects.
ProcessingSession::ProcessingSession(DisplayVars &vars, ViewState &view, SliceTable &slices, SliceGeometry &geometry,
                                     ProcHooks hooks)
    : vars_(vars), view_(view), slices_(slices), geometry_(geometry), hooks_(std::move(hooks)) {}

// Harmless when no session is open: the streams are then null and the units -1, so nothing is
// closed or waited for.
ProcessingSession::~ProcessingSession() { procPipeClose(); }

void ProcessingSession::notice(const std::string &text) const {
    if (hooks_.notice)
        hooks_.notice(text);
    else
        fprintf(stderr, "%s Error: %s\n", vars_.progName.c_str(), text.c_str());
}

void ProcessingSession::verboseLine(const char *text) const {
    if (vars_.verbose) fprintf(stderr, "%s\n", text);
}

// The buffers grow but never shrink, and old values stay in them. Their size() can therefore
// exceed the vector in hand, and callers must limit themselves to their own count. A count of zero
// or less asks for nothing.
int ProcessingSession::workAlloc(int count) {
    const size_t want = count > 0 ? static_cast<size_t>(count) : 0;
    try {
        if (work1.size() < want) work1.resize(want);
    } catch (const std::bad_alloc &) {
        notice("Error reallocating work memory 1.");
        return 1;
    }
    try {
        if (work2.size() < want) work2.resize(want);
    } catch (const std::bad_alloc &) {
        notice("Error reallocating work memory 2.");
        return 1;
    }
    return 0;
}

// Pixels per data unit that make the range fill nine tenths of the drawing area: 200 pixels and
// values from -10 to 90 give 0.9 * 200 / 100 = 1.8. A vertical slice is measured along X. A flat
// slice gets 1, which avoids a division by zero.
float ProcessingSession::sliceScale(float minVal, float maxVal, int vertical) const {
    if (maxVal == minVal) return 1.0f;
    const int extent = vertical ? geometry_.dataXMax - geometry_.dataXMin : geometry_.dataYMax - geometry_.dataYMin;
    return 0.9f * static_cast<float>(extent) / (maxVal - minVal);
}

void ProcessingSession::drawPoints(SliceRecord &slice) const {
    if (hooks_.draw1DS) slice.drawnCount = hooks_.draw1DS(slice);
}

int ProcessingSession::procActiveSlice(int mode) {
    if (slices_.count < 1) return 0;
    SessionGuard guard;
    SliceRecord &active = slices_.list[0];
    verboseLine(active.ownHeader ? "Re-processing active slice." : "Processing active slice.");
    if (view_.dimCount == 1 && hooks_.drawSliceList) hooks_.drawSliceList(1);
    // A slice cut from the plane has no header of its own, so one is derived from the view. With
    // ownHeader set, fdataX already describes the slice and must not be overwritten.
    if (!active.ownHeader) updateProcHeader();

    headerSent = 0;
    int status = procPipeOpen(mode);
    if (!status) status = sendProcHeader();
    if (!status) status = recvProcHeader();
    if (!status) status = sendProcData();
    if (!status) status = recvProcData();
    if (!status) {
        // The end byte goes out only after a complete exchange. Its status is not used, since the
        // processed points are already in the work buffers.
        sendProcEnd();
        procPipeClose();
    }

    // The active slice is untouched up to here, so a failed session leaves the old points in the
    // table.
    if (!status) {
        verboseLine("Reset phasing and 1D graphics.");
        if (hooks_.phasingOff) hooks_.phasingOff();
        const int quad = getQuad(fdataX.data(), NDQUADFLAG, 1);
        const int m = getParmI(fdataX.data(), NDSIZE, 1);
        // These are saved because freeSlice resets the record except for its colour and scale. The
        // new slice has to keep the direction and place of the old one.
        const int vertical = active.vertical, color = active.color;
        const std::array<int, 4> location = active.location;
        if (oneDimView(view_) && hooks_.clear2DAxis) hooks_.clear2DAxis();
        if (hooks_.drawSliceList) hooks_.drawSliceList(1);
        freeSlice(active);

        // The search stops at m because work1 may be longer than the received vector.
        const auto [lo, hi] = std::minmax_element(work1.begin(), work1.begin() + m);
        const float minVal = m > 0 ? *lo : 0, maxVal = m > 0 ? *hi : 0;
        // The 1 after m sets ownHeader: a later run then starts from the header received into
        // fdataX instead of deriving one from the view.
        if (allocSlice(active, work1.data(), work2.data(), m, view_.currentDim, 1, geometry_.yAxisOffset, minVal,
                       maxVal, sliceScale(minVal, maxVal, vertical), m, 1, quad == 1, vertical, quad, -1, "Proc")) {
            notice("Error Allocating Slice.");
            status = 1;
        } else {
            active.color = color;
            active.location = location;
            // The phase is applied before drawPoints, because the screen points are computed from
            // the phased data.
            if (hooks_.psSliceList) hooks_.psSliceList(view_.currentDim);
            clearDuplicateSlice(slices_.list.data(), slices_.count);
            drawPoints(active);
            verboseLine("Allocated new 1D, drawing now.");
        }
    }

    // After a success this second close finds everything reset and does nothing more. After a
    // failure it is the one that closes the pipes and waits for the child.
    procPipeClose();
    if (hooks_.drawSliceList) hooks_.drawSliceList(0);
    if (oneDimView(view_)) {
        if (hooks_.clear2DAxis) hooks_.clear2DAxis();
        if (hooks_.draw2DAxis) hooks_.draw2DAxis();
    }
    if (hooks_.showFocusBox) hooks_.showFocusBox();
    verboseLine("Done processing active 1D.");
    return status;
}

// Starts the child and sets both streams and units. No session may be open, because the old
// streams would be overwritten without being closed. A failure leaves the units at -1, and
// procPipeClose still closes a stream that did open.
int ProcessingSession::procPipeOpen(int mode) {
    procPID = -1;
    const bool own = slices_.count > 0 && slices_.list[0].ownHeader;
    const float *hdr = own ? fdataX.data() : view_.fdata.data();
    // In a header of its own the slice is the first dimension; in the view's header its parameters
    // stand under the axis it was cut along.
    const int dim = own ? 1 : (slices_.count > 0 ? slices_.list[0].axis : 1);

    std::string command;
    if (mode == 1) {
        // Unlike the script's words below, nmrVal goes in unquoted, so blanks in it separate
        // arguments.
        command = pipelineName + " -to 512 -delay 512 -tty -X11 -fn " + nmrVal;
    } else {
        struct stat record {};
        // The line is run without a shell: each name and header text is
        // kept one word, so that a blank in it cannot add words of its own.
        std::string script;
        if (stat(vars_.proc1DName.c_str(), &record) == 0) {
            verboseLine("Using local directory processing script.");
            script = vars_.proc1DName;
        } else {
            verboseLine("Using text directory processing script.");
            script = vars_.textDir + "/" + vars_.proc1DName;
        }
        command = "csh -f " + oneWord(script);
        for (int code : {static_cast<int>(NDLABEL), static_cast<int>(NDQUADFLAG), static_cast<int>(NDFTFLAG)})
            command += " " + oneWord(getParmStr(hdr, code, dim));
    }

    if (vars_.use1DSave) {
        verboseLine("Opening temporary 1D data.");
        // Opening for writing comes first, as it creates the file that the second fopen needs. No
        // child runs in this mode: the session reads back the bytes it wrote itself, and procPID
        // stays -1.
        procOutStream_ = fopen("proc1D.dat", "w");
        procInStream_ = fopen("proc1D.dat", "r");
        if (!procOutStream_ || !procInStream_) {
            notice("Error opening 1D temporary data.");
            return 1;
        }
    } else {
        if (vars_.verbose) fprintf(stderr, "Processing: %s\n", command.c_str());
        procPID = pipeOpen(command.c_str(), &procInStream_, &procOutStream_, 1, 1);
        if (procPID < 0) {
            // Cleared so that procPipeClose does not close streams that were never opened.
            procInStream_ = procOutStream_ = nullptr;
            notice("Error executing program.");
            return 1;
        }
    }
    procInUnit = fileno(procInStream_);
    procOutUnit = fileno(procOutStream_);
    return 0;
}

// Copies the view's header into fdataX and reshapes it to describe one vector, that of the slice,
// as the first dimension.
int ProcessingSession::updateProcHeader() {
    verboseLine("Updating process header.");
    const float *fdata = view_.fdata.data();
    fdataX = view_.fdata;
    float *x = fdataX.data();
    const bool oneD = oneDimView(view_);

    int p = view_.size;
    // A slice along axis 2 crosses the vectors of the plane, so it has specnum points rather than
    // size.
    if (!oneD && view_.currentDim == 2) p = view_.specnum;
    // currentSize is divided by the quad count: 256 with currentQuad 2 gives 128 points. The test
    // keeps a zero currentQuad from dividing.
    if (!oneD && view_.currentDim >= 3) p = currentQuad > 0 ? currentSize / currentQuad : currentSize;
    const float d1 = fdata[FDDIMORDER1];
    // Taken before the writes below, so that in a plane the entry at axisLoc and the first entry
    // can trade places without one being lost.
    const float dc = oneD ? d1 : fdata[FDDIMORDER + axisLoc];
    const float q = getParm(fdata, NDQUADFLAG, view_.currentDim);

    setFDATASliceCount64(x, -1);
    setParm(x, NDSIZE, 1, p);
    x[FDDIMORDER + axisLoc] = d1;
    x[FDDIMORDER1] = dc;
    x[FDDIMCOUNT] = 1;
    x[FDFIRSTPLANE] = 1;
    x[FDLASTPLANE] = 1;
    x[FDPIPEFLAG] = 1;
    x[FDTRANSPOSED] = 0;
    x[FDQUADFLAG] = q;
    setParm(x, NDQUADFLAG, 1, q);
    setParm(x, NDQUADFLAG, 2, 1);
    return 0;
}

void ProcessingSession::sessionHeader(int quad) {
    // Whatever the received header says of planes, counts and streams, the
    // slice is one vector of its first dimension: processing it again sends
    // it as a stream of that one vector with status bytes, as a slice cut
    // from the plane is sent.
    float *x = fdataX.data();
    setFDATASliceCount64(x, -1);
    x[FDDIMCOUNT] = 1;
    x[FDFIRSTPLANE] = 1;
    x[FDLASTPLANE] = 1;
    x[FDPIPEFLAG] = 1;
    x[FDTRANSPOSED] = 0;
    // The header flag is 1 for real data and 0 for complex, whereas the quad argument counts the
    // parts, 1 or 2.
    x[FDQUADFLAG] = quad == 1 ? 1.0f : 0.0f;
    setParm(x, NDQUADFLAG, 1, quad == 1 ? 1.0f : 0.0f);
    setParm(x, NDQUADFLAG, 2, 1);
}

int ProcessingSession::sendProcHeader() {
    verboseLine("Sending Process Header.");
    if (int status = DataWriteB(procOutUnit, fdataX.data(), HDR_BYTES, 0, 0)) {
        notice("Error Sending Processing Session Header.");
        return status;
    }
    // Set only after a full write. sendProcEnd reads it to choose between an end byte and a
    // closing header.
    headerSent = 1;
    return 0;
}

int ProcessingSession::recvProcHeader() {
    verboseLine("Reading Process Header.");
    // Read into a local array first, so that a failed read or a null header leaves fdataX as it
    // was.
    std::array<float, 512> hdr{};
    if (int status = DataReadB(procInUnit, hdr.data(), HDR_BYTES, 0, 0)) {
        notice("Error Receiving Processing Session Header.");
        return status;
    }
    // A header of nothing but zeros is the child's way of refusing the session.
    if (std::all_of(hdr.begin(), hdr.end(), [](float w) { return w == 0.0f; })) {
        notice("Aborting Processing Session with Null Header.");
        return 1;
    }
    fdataX = hdr;
    fdataX[FDPIPEFLAG] = 0;
    const int m = getParmI(fdataX.data(), NDSIZE, 1);
    const int quad = getQuad(fdataX.data(), NDQUADFLAG, 1);
    if (vars_.verbose)
        fprintf(stderr, "Read Process Header for %dx%d %s Domain points.\n", m, quad,
                getParm(fdataX.data(), NDFTFLAG, 1) != 0 ? "Freq" : "Time");
    // A size that no vector can have ends the session before anything is
    // read into the work buffers.
    if (m < 1 || m > (1 << 28)) {
        notice("Aborting Processing Session with Null Header.");
        return 1;
    }
    // The limit above keeps the product inside an int: 2 * 2^28 is 2^29. recvProcData relies on
    // this allocation and does not check the sizes again.
    return workAlloc(2 * m);
}

// Writes a '1' byte, then the real points and, for complex data, the imaginary ones as a separate
// block. Slot 0 must exist, which procActiveSlice has checked.
int ProcessingSession::sendProcData() {
    const SliceRecord &active = slices_.list[0];
    const char start = '1';
    verboseLine("Sending Process-Start Data.");
    if (int status = DataWriteB(procOutUnit, &start, 1, 0, 0)) {
        notice("Error Sending Processing Notice.");
        return status;
    }
    verboseLine("Sending Real Data.");
    if (int status = DataWriteB(procOutUnit, active.rdata.data(), 4LL * active.count, 0, 0)) {
        notice("Error Sending Real Data for Processing.");
        return status;
    }
    if (active.quadState != 1) {
        verboseLine("Sending Imaginary Data.");
        if (int status = DataWriteB(procOutUnit, active.idata.data(), 4LL * active.count, 0, 0)) {
            notice("Error Sending Imaginary Data for Processing.");
            return status;
        }
    }
    return 0;
}

// Must follow recvProcHeader, which sets the size and quad state read here. The order matches the
// sending side: one status byte, the real block, then the imaginary block.
int ProcessingSession::recvProcData() {
    const int m = getParmI(fdataX.data(), NDSIZE, 1);
    const int quad = getQuad(fdataX.data(), NDQUADFLAG, 1);
    if (vars_.verbose) fprintf(stderr, "Accepting 1D Data %dx%d.\n", m, quad);
    char echo = 0;
    if (int status = DataReadB(procInUnit, &echo, 1, 0, PAUSE_USEC)) {
        notice("Error Receiving Processing Notice.");
        return status;
    }
    if (int status = DataReadB(procInUnit, work1.data(), 4LL * m, 0, 0)) {
        notice("Error Receiving Processed Real Data.");
        return status;
    }
    verboseLine("Accepted Real Part of 1D Data.");
    // For real data work2 keeps whatever it held before. That does no harm, because allocSlice
    // ignores the imaginary input when the quad state is 1.
    if (quad != 1) {
        if (int status = DataReadB(procInUnit, work2.data(), 4LL * m, 0, 0)) {
            notice("Error Receiving Processed Imaginary Data.");
            return status;
        }
        verboseLine("Accepted Imaginary Part of 1D Data.");
    }
    return 0;
}

// Ends the session in one of two ways. Once a header is out, a '0' byte takes the place of the '1'
// that announces another vector, and one byte of reply is awaited. Before that the child still
// expects a header, so a block of header size is sent and no reply is read.
int ProcessingSession::sendProcEnd() {
    if (headerSent) {
        const char end = '0';
        verboseLine("Sending End-Of-Session Data.");
        if (int status = DataWriteB(procOutUnit, &end, 1, 0, 0)) {
            fprintf(stderr, "Error Sending End-of-Session Data.\n");
            return status;
        }
        verboseLine("Getting  End-Of-Session Data.");
        char reply = 0;
        if (int status = DataReadB(procInUnit, &reply, 1, 0, 0)) {
            fprintf(stderr, "Error Getting End-of-Session Response.\n");
            return status;
        }
        return 0;
    }
    PlorimetNull(fdataX.data());
    verboseLine("Sending Null-Session Data.");
    if (int status = DataWriteB(procOutUnit, fdataX.data(), HDR_BYTES, 0, 0)) {
        notice("Error Sending End-of-Session Header.");
        return status;
    }
    headerSent = 1;
    return 0;
}

int ProcessingSession::procPipeClose() {
    verboseLine("Closing processing pipeline ...");
    // Both ends close before the wait: a child still waiting for input after
    // a failed step sees the end of its input, and one still writing sees a
    // broken pipe, so the wait always ends.
    if (procOutStream_) fclose(procOutStream_);
    if (procInStream_) fclose(procInStream_);
    // The descriptor is closed by now; its number only tells whether the open succeeded. Waiting
    // for procPID leaves no zombie, and a wait interrupted by a signal is repeated.
    if (procOutUnit >= 0) {
        if (vars_.use1DSave)
            verboseLine("Deleting temporary 1D data.");
        else if (procPID > 0)
            while (waitpid(procPID, nullptr, 0) < 0 && errno == EINTR) {}
    }
    // Resetting everything lets this be called again, as procActiveSlice and the destructor do.
    procInStream_ = procOutStream_ = nullptr;
    procInUnit = procOutUnit = -1;
    procPID = -1;
    verboseLine("Closed processing pipeline.");
    return 0;
}

// Takes a slot number, a header and the points, the last two as hexadecimal text. All input is
// checked before the table, geometry or fdataX changes. The slices are undrawn first, so each
// early exit goes through fail, which draws them again.
int ProcessingSession::recvSlice(int argc, char **argv) {
    if (hooks_.drawSliceList) hooks_.drawSliceList(1);
    auto fail = [&](const char *text) {
        if (text) notice(text);
        if (hooks_.drawSliceList) hooks_.drawSliceList(0);
        return 1;
    };
    if (argc != 4) return fail("Error: bad recvSlice command.");

    // The slot and the height the slice is drawn at; they are taken only
    // once the slice is.
    int slot = atoi(argv[1]);
    bool append = false;
    float offset = geometry_.yAxisOffset;
    if (slices_.count == 0) {
        slot = 0;
        append = true;
    } else {
        if (slot < 0) slot = 0;
        if (slot < slices_.count) {
            // A replacement is drawn at the height of the slice it replaces; an appended one goes
            // yOffsetInc above the current offset.
            offset = slices_.list[slot].yOffset;
        } else {
            if (slices_.count >= MAX_SLICES) return fail("Error: Max Slice Count Exceeded.");
            slot = slices_.count;
            append = true;
            offset += geometry_.yOffsetInc;
        }
    }

    // The texts come from another program: a header or data text shorter
    // than the sizes it announces is refused before anything is decoded.
    const size_t hdrDigits = strlen(argv[2]), dataDigits = strlen(argv[3]);
    if (hdrDigits < 2 * HDR_BYTES) return fail("Error: bad recvSlice command.");
    std::array<float, 512> hdr{};
    hex2bin(hdr.data(), argv[2], HDR_BYTES);
    // The header of a plane or cube file marks its vectors complex when any
    // of its axes is: the received points are those of its first dimension,
    // complex only as that dimension is.
    const int quad = getParmI(hdr.data(), FDDIMCOUNT, 0) > 1 ? getQuad(hdr.data(), NDQUADFLAG, 1)
                                                             : (hdr[FDQUADFLAG] == 1.0f ? 1 : 2);
    const int n = getParmI(hdr.data(), NDSIZE, 1);
    if (vars_.verbose)
        fprintf(stderr, "recvSlice: %d fdata bytes, %d data bytes, %d points, quad %d.\n", static_cast<int>(hdrDigits),
                static_cast<int>(dataDigits), n, quad);
    // A point takes 4 bytes or 8 digits, so 1024 complex points need 8 * 1024 * 2 = 16384 digits.
    // The product is 64 bits wide so that a huge n cannot wrap round and pass.
    if (n < 1 || static_cast<unsigned long long>(dataDigits) < 8ULL * static_cast<unsigned>(n) * quad)
        return fail("Error: bad recvSlice command.");
    // The slice is drawn on the axis of the header's first dimension and
    // processed with it: a header whose axis is no number is refused as
    // values that are none are.
    const struct {
        int code;
        const char *what;
    } axisWords[] = {{NDSW, "spectral width"}, {NDOBS, "observe frequency"}, {NDORIG, "origin"}, {NDCAR, "carrier"}};
    for (const auto &word : axisWords)
        if (const float value = getParm(hdr.data(), word.code, 1); !usableValue(value)) {
            char text[32];
            snprintf(text, sizeof text, "%g", static_cast<double>(value));
            return fail(noValueMessage("recvSlice", text, word.what).c_str());
        }
    // The points are scaled to the screen in float and truncated to pixels:
    // a spectrum with a value that is no number (or became none in the
    // wrong byte order) is refused whole, before anything changes.
    std::vector<float> points(static_cast<size_t>(n) * static_cast<size_t>(quad));
    hex2bin64(points.data(), argv[3], 4LL * static_cast<long long>(points.size()));
    for (size_t i = 0; i < points.size(); i++)
        if (!usableValue(points[i])) {
            char text[64];
            // The place is counted from 1 within its own part: with n 1024, index 1030 is
            // imaginary point 7.
            snprintf(text, sizeof text, "%g at point %d", static_cast<double>(points[i]),
                     static_cast<int>(i % static_cast<size_t>(n)) + 1);
            return fail(noValueMessage("recvSlice", text, "number").c_str());
        }
    if (slices_.count == 0 && hooks_.mouseOff) hooks_.mouseOff(1);
    geometry_.yAxisOffset = offset;
    fdataX = hdr;
    sessionHeader(quad);
    if (workAlloc(n)) return fail(nullptr);
    // The buffers may hold an earlier vector; clearing also leaves zeros as the imaginary part of
    // real data.
    std::fill(work1.begin(), work1.begin() + n, 0.0f);
    std::fill(work2.begin(), work2.begin() + n, 0.0f);
    std::copy(points.begin(), points.begin() + n, work1.begin());
    if (quad == 2) std::copy(points.begin() + n, points.end(), work2.begin());

    SliceRecord &slice = slices_.list[slot];
    if (!append) freeSlice(slice);
    const auto [lo, hi] = std::minmax_element(work1.begin(), work1.begin() + n);
    if (allocSlice(slice, work1.data(), work2.data(), n, 1, 1, geometry_.yAxisOffset, *lo, *hi, sliceScale(*lo, *hi, 0),
                   n, 1, quad == 1, 0, quad, -1, "Slice"))
        return fail("Error Allocating Slice.");
    // A replaced slot would otherwise keep the colour of its former slice, which nullSlice
    // preserves.
    slice.color = -1;
    clearDuplicateSlice(slices_.list.data(), slices_.count);
    drawPoints(slice);
    // Raised only after the allocation, so a failure does not lengthen the table.
    if (append) slices_.count = slot + 1;
    if (hooks_.drawSliceList) hooks_.drawSliceList(0);
    return 0;
}

namespace {

// Guards the set below; a caller of forkedCommands must hold it for as long as it uses the set.
std::mutex reapLock;
std::set<int> &forkedCommands() {
    static std::set<int> pids;  // the display's forked commands not yet reaped
    return pids;
}

// Looks at the first character of the last word, ignoring trailing blanks, so "run.com & " is
// true. An empty or blank command is false.
bool lastWordIsBackground(const std::string &command) {
    const size_t end = command.find_last_not_of(" \t");
    if (end == std::string::npos) return false;
    const size_t start = command.find_last_of(" \t", end);
    return command[start == std::string::npos ? 0 : start + 1] == '&';
}

}  // namespace

int doSysCall(const DisplayVars &vars, const char *command, int wait,
              const std::function<void(const std::string &)> &notice) {
    // Background running applies to system() alone; a printed or forked command gets no " &"
    // added.
    if (vars.useSysCall != 1) wait = 1;
    std::string text = command ? command : "";
    if (wait != 1 && !lastWordIsBackground(text)) text += " &";

    bool failed = false;
    if (vars.useSysCall == 2) {
        if (vars.verbose) fprintf(stderr, "Printing Command: %s\n", text.c_str());
        // Flushed at once so that the reading program gets the line now, not when the buffer
        // fills. A failed flush counts as a failed command.
        failed = printf("%s\n", text.c_str()) < 0 || fflush(stdout) != 0;
    } else if (vars.useSysCall == 3) {
        if (vars.verbose) fprintf(stderr, "Fork Command: %s\n", text.c_str());
        const int pid = sysCall(text.c_str());
        failed = pid < 0;
        if (!failed) {
            std::lock_guard<std::mutex> hold(reapLock);
            forkedCommands().insert(pid);
        }
    } else {
        if (vars.verbose) fprintf(stderr, "System Command: %s\n", text.c_str());
        fflush(stderr);
        // A nonzero exit status is a failure too. With a trailing " &" the shell returns
        // immediately, so the command's own result is not seen.
        failed = system(text.c_str()) != 0;
    }
    if (!failed) return 0;
    if (notice)
        notice("Error executing system command.");
    else
        fprintf(stderr, "%s Error: Error executing system command.\n", vars.progName.c_str());
    return 1;
}

int reapSysCalls() {
    std::lock_guard<std::mutex> hold(reapLock);
    int reaped = 0;
    for (auto it = forkedCommands().begin(); it != forkedCommands().end();) {
        // Asks for each recorded pid rather than for any child, which would take the exit status
        // that procPipeClose waits for. Zero means still running; anything else removes the entry,
        // and erase supplies the next iterator.
        if (waitpid(*it, nullptr, WNOHANG) != 0) {
            it = forkedCommands().erase(it);
            reaped++;
        } else {
            ++it;
        }
    }
    return reaped;
}

int execPerm(const DisplayVars &vars, const char *path) {
    if (vars.verbose) fprintf(stderr, "Checking File Status of %s\n", path);
    struct stat record {};
    mode_t mode;
    // A failed stat and a mode without permission bits both lead to 0744. Otherwise only the
    // owner's execute bit is added, so 0640 becomes 0740. The mask 07777 drops the file type,
    // which chmod does not take.
    if (safe_stat(path, &record) != 0 || (record.st_mode & 07777) == 0) {
        if (vars.verbose)
            fprintf(stderr, "safe_stat() failed, errno %d; Setting Specific Permission for %s\n", errno, path);
        mode = 0744;
    } else {
        if (vars.verbose) fprintf(stderr, "Adjusting Permission for %s\n", path);
        mode = (record.st_mode & 07777) | 0100;
    }
    return chmod(path, mode) != 0 ? 1 : 0;
}

}  // namespace vl::lumsket
