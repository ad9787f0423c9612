#include "convert/convrun.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>

#include "convert/convopen.h"
#include "core/cmndargs.h"
#include "core/dataio.h"
#include "format/fdatap.h"
#include "format/hdrcheck.h"
#include "format/parsehdr.h"

namespace vl {

namespace {

// The sizes of the run's axes as the messages name them: X in words of
// the file, then Y, Z and A up to the dimension count.
std::string sizeText(const ConverterRun &run) {
    const int64_t sizes[4] = {run.xSize, run.ySize, run.zSize, run.aSize};
    const int dims = std::clamp(run.dimCount, 1, 4);
    std::string text;
    for (int d = 0; d < dims; d++) text += (d ? " x " : "") + std::to_string(sizes[d]);
    return text;
}

bool isCount(int64_t size) { return size >= 1 && size <= INT_MAX; }

int parseArguments(ConverterRun &run, ConverterFormat &format) {
    const int argc = run.argc;
    char **argv = run.argv;
    const bool help = (argc < 2 && run.style.helpWithoutArguments) || flagLoc(argc, argv, "-help");
    if (help) {
        format.printHelp(argv[0]);
        if (!run.style.helpIsError) {
            run.stop = true;
            return 0;
        }
        std::fprintf(stderr, "%s Error extracting arguments.\n", run.style.name);
        return 1;
    }

    char outName[1024] = "";
    if (flagLoc(argc, argv, "-out") && !strArgD(argc, argv, "-out", outName)) {
        std::fprintf(stderr, "%s Error extracting arguments.\n", run.style.name);
        return 1;
    }
    run.outName = outName;
    logArgD(argc, argv, "-ov", &run.overwrite);
    if (flagLoc(argc, argv, "-nodir")) run.dirFlag = 0;
    if (flagLoc(argc, argv, "-nofs")) run.fsCheck = 0;
    logArgD(argc, argv, "-verb", &run.verbose);
    // Scripts written for parallel conversion give these; they change nothing.
    char unused[1024];
    int unusedInt = 0;
    strArgD(argc, argv, "-par", unused);
    intArgD(argc, argv, "-first", &unusedInt);
    intArgD(argc, argv, "-last", &unusedInt);

    if (format.parseOptions(run)) {
        std::fprintf(stderr, "%s Error extracting arguments.\n", run.style.name);
        return 1;
    }
    return 0;
}

// The output of the planes: the files of a series, one file, the
// reshuffling programs or standard output.
class PlaneOutput {
public:
    explicit PlaneOutput(ConverterRun &run) : run_(run) {}
    PlaneOutput(const PlaneOutput &) = delete;
    PlaneOutput &operator=(const PlaneOutput &) = delete;

    int open(const PlanePos &pos) {
        ConverterRun &r = run_;
        // The first plane starts the reshuffling programs; naming them lets
        // a user rerun the pipeline by hand.
        if (pos.plane == 1 && !r.childCmd.empty() && r.verbose && r.style.namesCommand)
            std::fprintf(stderr, "%s Pipeline Command: %s\n", r.style.name, r.childCmd.text().c_str());
        const int failed = r.style.opener == PlaneOpener::ZAIndex
                               ? fidOpen(r.outTemplate.c_str(), path_, r.childCmd, &fd_, pos.z, pos.a, r.hdr,
                                         r.overwrite, r.seriesFlag, r.fmtCount, r.dimCount, r.dirFlag, r.verbose)
                               : fidOpen(r.outTemplate.c_str(), path_, r.childCmd, &fd_, pos.plane, r.hdr, r.overwrite,
                                         r.seriesFlag, r.dirFlag, r.verbose);
        if (failed) {
            std::fprintf(stderr, "%s Error Opening Output.\n", r.style.name);
            return 1;
        }
        started_ = true;
        return 0;
    }

    int write(const Block &block) {
        if (DataWrite(fd_, block.data, 4 * block.floats) == 0) return 0;
        // A failed write is a failed conversion; its cause (a full disk, a
        // file-size limit) is named.
        reportIOCause(run_.style.name);
        std::fprintf(stderr, "%s Writing Output.\n", run_.style.name);
        return 1;
    }

    // After a failure: the file being written is incomplete and is removed,
    // so that nothing reads it as data. Earlier complete plane files of a
    // series stay.
    void abandon() {
        // Only a regular file is removed, never a device such as /dev/null.
        struct stat st;
        const bool namedFile = started_ && !run_.outTemplate.empty() && run_.childCmd.empty() && path_[0] != '\0' &&
                               stat(path_, &st) == 0 && S_ISREG(st.st_mode);
        close();
        if (namedFile) std::remove(path_);
    }

    // A plane file of a series gets its running extremes or is closed; a
    // 3D cube file stays open until its last Z plane.
    int finishPlane(const PlanePos &pos) {
        ConverterRun &r = run_;
        if (r.outTemplate.empty() || !r.seriesFlag) return 0;
        if (r.style.seriesBounds) {
            if (fidClose(r.outTemplate.c_str(), &fd_, r.hdr, r.seriesFlag, r.minValue, r.maxValue) == 0) {
                path_[0] = '\0';  // complete: not abandoned after a later failure
                return 0;
            }
            std::fprintf(stderr, "%s Error Updating Output.\n", r.style.name);
            return 1;
        }
        const bool cubes = r.style.opener == PlaneOpener::ZAIndex && r.dimCount == 4 && r.fmtCount == 1;
        if (!cubes || pos.z == r.zSize) {
            closeOutput(fd_, false);
            path_[0] = '\0';
        }
        return 0;
    }

    // Closes what is open and waits for the reshuffling programs; 0, or 1
    // when they failed.
    int close() {
        if (!started_) return 0;
        started_ = false;
        return closeOutput(fd_, !run_.childCmd.empty());
    }

    ~PlaneOutput() { close(); }

private:
    ConverterRun &run_;
    int fd_ = 0;
    bool started_ = false;
    char path_[PLANE_NAME_SIZE] = "";
};

int writePlanes(ConverterRun &run, ConverterFormat &format, PlaneOutput &out) {
    PlanePos pos;
    for (pos.a = 1; pos.a <= run.aSize; pos.a++) {
        for (pos.z = 1; pos.z <= run.zSize; pos.z++, pos.plane++) {
            Block block;
            bool first = true;
            do {
                block = Block{};
                // The plane is read before its output opens, so that input
                // that fails at once leaves no output behind.
                if (int status = format.readBlock(run, pos, block)) return status;
                if (first && out.open(pos)) return 1;
                first = false;
                if (!run.headerOnly && out.write(block)) return 1;
                if (block.planeEnds && out.finishPlane(pos)) return 1;
                format.showProgress(run, pos, block);
            } while (!block.planeEnds);
        }
    }
    return 0;
}

}  // namespace

int ConverterFormat::buildHeader(ConverterRun &run) {
    if (parseHdr(run.argc, run.argv, run.hdr)) {
        std::fprintf(stderr, "%s Error extracting arguments.\n", run.style.name);
        return 1;
    }
    if (setOutputName(run, run.outName.c_str())) return 1;
    repairHeader(run);
    if (setReshuffle(run)) return 1;
    setAcquisitionGlobals(run, run.argc, run.argv);
    return setQuadAndSizes(run);
}

int ConverterFormat::completeHeader(ConverterRun &run) {
    setStorageFlags(run);
    if (adjustHeader(run)) return 1;
    setAxisDefaults(run, run.argc, run.argv);
    return finishHeader(run, run.argc, run.argv);
}

int checkSizes(const ConverterRun &run, const std::vector<InputNeed> &needs) {
    const char *prefix = run.style.name;
    const float dims = run.hdr[FDDIMCOUNT];
    if (!(dims >= 1.0f && dims <= 4.0f && dims == static_cast<float>(run.dimCount))) {
        std::fprintf(stderr, "%s Error: dimension count %g is not 1 to 4.\n", prefix, static_cast<double>(dims));
        return 1;
    }
    if (!isCount(run.xPoints) || !isCount(run.ySize) || !isCount(run.zSize) || !isCount(run.aSize)) {
        std::fprintf(stderr, "%s Error: bad sizes %lld %lld %lld %lld.\n", prefix, static_cast<long long>(run.xSize),
                     static_cast<long long>(run.ySize), static_cast<long long>(run.zSize),
                     static_cast<long long>(run.aSize));
        return 1;
    }

    // Plane numbers are ints; every plane may begin a file with its header.
    const Size64 planes = Size64(run.zSize) * run.aSize;
    const Size64 planeBytes = Size64(4) * run.xPoints * run.wordsPerPoint * run.ySize + 2048;
    bool fits = (planeBytes * planes).ok() && planes.value() <= INT_MAX;
    for (const InputNeed &need : needs) fits = fits && need.bytes.ok();
    if (!fits) {
        std::fprintf(stderr, "%s Error: data size %s is too large.\n", prefix, sizeText(run).c_str());
        return 1;
    }
    return 0;
}

int checkInputs(const ConverterRun &run, const std::vector<InputNeed> &needs) {
    for (const InputNeed &need : needs) {
        struct stat st;
        if (need.name.empty() || stat(need.name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (st.st_size < need.bytes.value()) {
            std::fprintf(stderr, "%s Error: input file %s holds %lld bytes; data size %s needs %lld.\n", run.style.name,
                         need.name.c_str(), static_cast<long long>(st.st_size), sizeText(run).c_str(),
                         static_cast<long long>(need.bytes.value()));
            return 1;
        }
    }
    return 0;
}

int refuseDirectoryInput(const ConverterRun &run, const std::string &name) {
    struct stat st;
    if (name.empty() || stat(name.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
    std::fprintf(stderr, "%s Error: input %s is a directory; name the data file in it.\n", run.style.name,
                 name.c_str());
    return 1;
}

int runConverter(int argc, char **argv, ConverterFormat &format) {
    ConverterRun run;
    run.style = format.style();
    run.argc = argc;
    run.argv = argv;
    initArgs(argc, argv, 4);
    // A reader that stops early, a full disk or a file-size limit must show
    // up as a failed write, not kill us.
    std::signal(SIGPIPE, SIG_IGN);
    failWritesAtSizeLimit();
    setConverterName(run.style.name);
    startHeader(run);

    if (int status = parseArguments(run, format); status || run.stop) return status;
    if (int status = format.openInput(run); status || run.stop) return status;
    if (int status = format.buildHeader(run); status || run.stop) return status;
    if (checkSizes(run, format.inputNeeds(run))) return 1;
    if (int status = format.completeHeader(run); status || run.stop) return status;
    // What goes out is read as any header is: it must pass the same check.
    if (checkHdrWords(run.hdr, run.style.name)) return 1;
    if (checkInputs(run, format.inputNeeds(run))) return 1;
    if (!run.outTemplate.empty() && run.fsCheck && !run.headerOnly && testOutput(run)) return 1;
    if (format.allocate(run)) return 1;
    if (run.verbose) format.printSummary(run);

    PlaneOutput out(run);
    if (int status = writePlanes(run, format, out)) {
        out.abandon();
        return status;
    }
    if (run.verbose) std::fprintf(stderr, "\n");
    format.finish(run);
    return out.close();
}

}  // namespace vl
