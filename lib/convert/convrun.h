// The run skeleton of the converters. It owns the order of a conversion's
// steps; a format (raw binary, Bruker, Varian, JEOL Delta, ...) supplies
// only what differs: its flags, what it identifies from its input, its
// header values and a reader that hands over converted blocks.
//
// The steps, in this order (any failure ends the run with its status; no
// output exists before step 8, and a failure there closes what is open and
// waits for the reshuffling programs):
//
//  1. parse      -help (the format's help text), the frame's own flags
//                (-out -ov -nodir -nofs -verb, and -par -first -last,
//                accepted without effect), then parseOptions().
//  2. identify   openInput(): opens the inputs and reads what the data
//                tell about themselves (file headers, offsets), storing
//                header values in run.hdr before the command line's.
//  3. header     buildHeader(): by default the header flags, the output
//                name, the reshuffling command of special acquisition modes
//                (setReshuffle(); it resets quad codes and the series flag,
//                so the header depends on it), the acquisition globals, and
//                the X quad type and axis sizes.
//  4. size check checkSizes(): every size a count of the int range and at
//                least 1, the output and every input's byte count
//                (inputNeeds()) worked out in 64 bits without overflow.
//                Nothing that scales with the sizes has been allocated yet.
//  5. complete   completeHeader(): by default the storage flags
//                (setStorageFlags()), the format's own values
//                (adjustHeader(), which may set up work sized by the now
//                checked sizes, and refuse settings that do not fit them),
//                the axis defaults, the -fdata pairs and the check for
//                unused arguments; then checkInputs(): each named input
//                file at least as long as its byte count.
//  6. output test the first output is created, the free space tested, the
//                file removed (unless -nofs or a header-only run).
//  7. allocate   allocate(), then printSummary() with -verb.
//  8. planes     for A from 1, Z from 1: readBlock() until the plane ends;
//                after its first block is read the plane's output is opened
//                (the first plane starts the reshuffling programs, named
//                first with -verb when the style asks, or writes the header
//                to the file or standard output); every block is
//                written; a plane file of a series is finished (running
//                extremes written, or closed); showProgress() after every
//                block.
//  9. finish     with -verb a line end, then finish(), then the output is
//                closed and the reshuffling programs waited for; their
//                failure is the run's failure.
//
// Writing a converter: describe the format in a ConverterStyle (message
// prefix, macro stem, how plane files are opened and finished), derive
// from ConverterFormat, and hand an instance to runConverter:
//
//   class VarianFormat : public ConverterFormat {
//   public:
//       VarianFormat() : ConverterFormat(varianStyle()) {}
//       void printHelp(const char *prog) override;             // then printHeaderHelp(prog)
//       int parseOptions(ConverterRun &run) override;          // -in, word flags, -noov ...
//       int openInput(ConverterRun &run) override;             // the file header: word size and type
//       int setReshuffle(ConverterRun &run) override;          // one macro per axis, chained
//       void setStorageFlags(ConverterRun &run) override;
//       std::vector<InputNeed> inputNeeds(const ConverterRun &run) const override;
//       int allocate(ConverterRun &run) override;              // TalliedBuffer members
//       int readBlock(ConverterRun &run, const PlanePos &pos, Block &block) override;
//   };
//   int main(int argc, char **argv) {
//       VarianFormat format;
//       return runConverter(argc, argv, format);
//   }
//
// A reader may read more than one plane at a time (a group of FIDs, or the
// whole file) and hand out one plane per call; one that keeps the running
// extremes updates run.minValue and run.maxValue. A format whose header
// comes from its input file replaces buildHeader() and completeHeader(),
// calling the frame's steps of convframe.h that it shares.
//
// The hooks report their own failures, prefixed with run.style.name, and
// return the run's status (1 unless a read's own status is passed on). A
// hook that has done all the run is for (an information-only run) sets
// run.stop and returns 0; the run then ends with status 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/convframe.h"

namespace vl {

// A byte or word count worked out in 64 bits. A negative operand or a step
// that leaves the range makes it invalid for good, so a long product needs
// one check at its end.
class Size64 {
public:
    constexpr Size64(int64_t value = 0) : value_(value), ok_(value >= 0) {}

    bool ok() const { return ok_; }
    int64_t value() const { return ok_ ? value_ : -1; }

    friend Size64 operator*(Size64 a, Size64 b) {
        int64_t v = 0;
        return a.ok_ && b.ok_ && !__builtin_mul_overflow(a.value_, b.value_, &v) ? Size64(v) : invalid();
    }
    friend Size64 operator+(Size64 a, Size64 b) {
        int64_t v = 0;
        return a.ok_ && b.ok_ && !__builtin_add_overflow(a.value_, b.value_, &v) ? Size64(v) : invalid();
    }
    friend Size64 operator-(Size64 a, Size64 b) {
        return a.ok_ && b.ok_ && b.value_ <= a.value_ ? Size64(a.value_ - b.value_) : invalid();
    }

private:
    static Size64 invalid() {
        Size64 s;
        s.ok_ = false;
        return s;
    }
    int64_t value_;
    bool ok_;
};

// What one input must hold for the sizes of the run.
struct InputNeed {
    std::string name;  // the file as named on the command line; empty: standard input
    Size64 bytes;      // at least this many bytes (0: no demand, but still checked for overflow)
};

// Where a block belongs: the running plane number and its Z and A indices,
// all from 1.
struct PlanePos {
    int plane = 1;
    int z = 1;
    int a = 1;
};

// One block of converted output, owned by the format until the next call.
struct Block {
    const float *data = nullptr;
    int64_t floats = 0;
    bool planeEnds = true;  // the last block of the plane
};

class ConverterFormat {
public:
    explicit ConverterFormat(const ConverterStyle &style) : style_(style) {}
    virtual ~ConverterFormat() = default;
    ConverterFormat(const ConverterFormat &) = delete;
    ConverterFormat &operator=(const ConverterFormat &) = delete;

    const ConverterStyle &style() const { return style_; }

    // The help text (the banner, the format's flags and printHeaderHelp).
    virtual void printHelp(const char *prog) = 0;

    // The format's own flags, after the frame's; 0, or 1 when the arguments
    // are bad (the frame then adds its "extracting arguments" line).
    virtual int parseOptions(ConverterRun &run) = 0;

    // Opens the inputs and reads what identifies the data; 0 or a status.
    virtual int openInput(ConverterRun &run) = 0;

    // The header up to the sizes, and its completion after the size check;
    // the defaults are the frame's sequences (see above). A format that
    // builds its header from its input (a file header) replaces them.
    virtual int buildHeader(ConverterRun &run);
    virtual int completeHeader(ConverterRun &run);

    // Parts of the default sequences.
    virtual int setReshuffle(ConverterRun &run) = 0;
    virtual void setStorageFlags(ConverterRun &run) = 0;
    virtual int adjustHeader(ConverterRun &) { return 0; }

    // The byte counts the inputs must hold, worked out with Size64.
    virtual std::vector<InputNeed> inputNeeds(const ConverterRun &run) const = 0;

    // The format's buffers, sized from the checked sizes; 0 or 1.
    virtual int allocate(ConverterRun &run) = 0;

    virtual void printSummary(const ConverterRun &) {}

    // The next block of plane `pos`; 0 or the failing read's status. The
    // reader keeps run.minValue and run.maxValue when its series records
    // them.
    virtual int readBlock(ConverterRun &run, const PlanePos &pos, Block &block) = 0;

    // After each block is written (and its plane finished when it ends one).
    virtual void showProgress(const ConverterRun &, const PlanePos &, const Block &) {}

    // Closing words and the inputs' release, on the successful path.
    virtual void finish(ConverterRun &) {}

private:
    ConverterStyle style_;
};

// Refuses sizes that are not positive counts of the int range, or whose
// products with the word sizes (the output's and the inputs') leave 64 bits;
// 0, or 1 after a message naming the sizes.
int checkSizes(const ConverterRun &run, const std::vector<InputNeed> &needs);

// Refuses named input files (regular files only) shorter than their need;
// 0, or 1 after a message naming the file and the sizes.
int checkInputs(const ConverterRun &run, const std::vector<InputNeed> &needs);

// A directory opens for reading and then reads as nothing, which the
// readers would report as a bare read error: 1 after a message naming it.
int refuseDirectoryInput(const ConverterRun &run, const std::string &name);

// Runs a conversion; gives the exit status.
int runConverter(int argc, char **argv, ConverterFormat &format);

}  // namespace vl
