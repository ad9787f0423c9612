// sotrimax: a 3D or 4D plane series (or single file) back into a Vorlund
// stream along X, Y, Z or A, whole or as one host's share of a server list.
#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "convert/planename.h"
#include "core/cmndargs.h"
#include "core/dataio.h"
#include "core/inquire.h"
#include "core/version.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/fixfdata.h"
#include "format/hdrcheck.h"
#include "format/nmrio.h"
#include "format/testsize.h"
#include "sotrimax.h"

using namespace vl;

namespace {

void printUsage(const char *prog) {
    printBanner();
    std::fprintf(stderr, "Output Vorlund 3D-4D File Series to an Vorlund Pipeline:\n");
    std::fprintf(stderr, " %s -in inTemplate | vorlund ...\n", prog);
    const char *lines[] = {
        "Organization of Output Stream:\n",
        " -x                Output X-Vectors XYZA (Default).\n",
        " -y                Output Y-Vectors YXZA.\n",
        " -z                Output Z-Vectors ZXYA.\n",
        " -a                Output A-Vectors AXYZ.\n",
        "Other Options:\n",
        " -out   outName    Output Name.\n",
        " -fdata loc val... Adjust File Header of Output.\n",
        " -ri2c             Interleave Real/Imag on Output.\n",
        " -nofs             No File Size Check.\n",
        " -noWr             Write Header Only, No Data.\n",
        " -hdr              Check Headers.\n",
        "Suggested Memory Buffer Size:\n",
        " -maxPlanes mp [0] Max Input Planes (Use Zero for Auto, -1 for All).\n",
        " -mem       mb [0] Buffer Size, MB (Use Zero for Auto).\n",
        "Parallel Processing:\n",
        " -par   sListName  [None]  Server List File Name.\n",
        " -cpu   cpuNumber  [0]     CPU Number.\n",
        " -first firstPlane [1]     First Z-Plane to Output.\n",
        " -last  lastPlane  [ZSIZE] Last Z-Plane to Output.\n",
        "Other:\n",
        " -help                     Prints This Text.\n",
        " -verb                     Verbose Mode On.\n",
        " -noverb                   Verbose Mode Off (Default).\n",
        " -inc   vInc       [16]    Verbose Message Increment.\n",
        "Input Template Examples:\n",
        " test.dat             3D or 4D Stream                (Single File).\n",
        " test%03d.ft3         3D Z Format test001.ft3 ...    (2D Series).\n",
        " test%02d%03d.ft4     4D AZ Format test01001.ft4 ... (2D Series).\n",
        " test%03d.ft4         4D Cube Format test001.ft4 ... (3D Series)\n",
    };
    for (const char *line : lines) std::fputs(line, stderr);
}

// Reads the -fdata pairs up to the next flag; 0, or 1 for a location
// outside the header.
int readFdata(int argc, char **argv, Sotrimax &s) {
    int loc = flagLoc(argc, argv, "-fdata");
    if (!loc) return 0;
    for (int i = loc + 1; i + 1 < argc && !isFlag(argv[i]) && !isFlag(argv[i + 1]); i += 2) {
        getNthArg(argc, argv, i);
        getNthArg(argc, argv, i + 1);
        int where = std::atoi(argv[i]);
        if (where < 1 || where > 512) {
            std::fprintf(stderr, "Sotrimax Error: bad -fdata location %s\n", argv[i]);
            return 1;
        }
        s.fdata.emplace_back(where, static_cast<float>(std::atof(argv[i + 1])));
    }
    return 0;
}

// Reads the flags; 0, or 1 after a message.
int readFlags(int argc, char **argv, Sotrimax &s) {
    bool help = argc < 2 || flagLoc(argc, argv, "-help");
    if (help) printUsage(argv[0]);
    char text[1024] = "";
    const ArgRefusalWatch refusals;
    if (help || !strArgD(argc, argv, "-in", text)) {
        std::fprintf(stderr, "Sotrimax Error extracting arguments.\n");
        return 1;
    }
    s.inTemplate = text;
    if (strArgD(argc, argv, "-out", text)) s.outName = text;

    flagLoc(argc, argv, "-x");
    if (flagLoc(argc, argv, "-y")) s.order = StreamOrder::Y;
    if (flagLoc(argc, argv, "-z")) s.order = StreamOrder::Z;
    if (flagLoc(argc, argv, "-a")) s.order = StreamOrder::A;

    logArgD(argc, argv, "-ri2c", &s.ri2c);
    if (flagLoc(argc, argv, "-nofs")) s.fsCheck = 0;
    logArgD(argc, argv, "-noWr", &s.noWrite);
    logArgD(argc, argv, "-hdr", &s.checkAll);
    flagLoc(argc, argv, "-wr");
    intArgD(argc, argv, "-maxPlanes", &s.maxPlanes);
    intArgD(argc, argv, "-mem", &s.memMB);
    if (strArgD(argc, argv, "-par", text)) s.listName = text;
    if (refusals.refused()) {
        std::fprintf(stderr, "Sotrimax Error extracting arguments.\n");
        return 1;
    }
    intArgD(argc, argv, "-cpu", &s.cpu);
    intArgD(argc, argv, "-first", &s.first);
    intArgD(argc, argv, "-last", &s.last);
    logArgD(argc, argv, "-verb", &s.verbose);
    if (flagLoc(argc, argv, "-noverb")) s.verbose = 0;
    intArgD(argc, argv, "-inc", &s.vInc);
    // The progress test needs a positive step.
    if (s.vInc < 1) s.vInc = 1;
    intArgD(argc, argv, "-dbg", &s.debug);
    if (readFdata(argc, argv, s)) {
        std::fprintf(stderr, "Sotrimax Error extracting arguments.\n");
        return 1;
    }
    return 0;
}

// Sizes and quadrature states of the series from its first header.
void readSizes(Sotrimax &s) {
    const float *hdr = s.hdr;
    s.dimCount = getParmI(hdr, FDDIMCOUNT, 0);
    auto size = [&](int dim) {
        int n = dim <= s.dimCount || dim == 1 ? getParmI(hdr, NDSIZE, dim) : 1;
        return n < 1 ? 1 : n;
    };
    auto quad = [&](int dim) { return dim <= s.dimCount ? getQuad(hdr, NDQUADFLAG, dim) : 1; };
    auto alternates = [&](int dim) {
        int sign = getParmI(hdr, NDAQSIGN, dim);
        return getParmI(hdr, NDFTFLAG, dim) == 0 && (sign == 1 || sign == 17);
    };
    s.x = size(1), s.y = size(2), s.z = size(3), s.a = size(4);
    s.q0 = getParmI(hdr, FDQUADFLAG, 0) == 1 ? 1 : 2;
    s.qx = quad(1), s.qy = quad(2), s.qz = quad(3), s.qa = quad(4);
    s.sx = alternates(1);
    s.sy = alternates(2);
    s.k = s.qx * s.qy / s.q0;
    if (s.k < 1) s.k = 1;
    s.fieldCount = getFmtCount(s.inTemplate.c_str());
    s.cubes = s.fieldCount == 1 && s.dimCount == 4;
}

// Sets the output sizes, the plane range and the buffer budget.
void setRangeAndSizes(Sotrimax &s) {
    float *hdr = s.hdr;
    setParm(hdr, NDSIZE, 1, static_cast<float>(s.outX));
    setParm(hdr, NDSIZE, 2, static_cast<float>(s.outY));
    setParm(hdr, NDSIZE, 3, static_cast<float>(s.outZ));
    setParm(hdr, NDSIZE, 4, static_cast<float>(s.outA));
    if (s.first == 1 && s.last == s.total) {
        hdr[FDFIRSTPLANE] = hdr[FDLASTPLANE] = 0.0f;
        setFDATASliceCount64(hdr, 0);
    } else {
        // Real X with complex Y: one ZX plane covers two input rows.
        const bool rowPairs = (s.order == StreamOrder::Z || s.order == StreamOrder::A) && s.qx == 1 && s.qy == 2;
        hdr[FDFIRSTPLANE] = static_cast<float>(rowPairs ? 2 * s.first - 1 : s.first);
        hdr[FDLASTPLANE] = static_cast<float>(rowPairs ? 2 * s.last : s.last);
        setFDATASliceCount64(hdr, static_cast<int64_t>(s.last - s.first + 1) * s.vectorsPerUnit);
    }
    if (s.memMB == 0) {
        const int64_t x = s.x, y = s.y;
        int64_t v = 0;
        switch (s.order) {
        case StreamOrder::X: v = x * s.q0 * y; break;
        case StreamOrder::Y: v = 2LL * s.qx * s.qy * x * (y / s.k); break;
        case StreamOrder::Z: v = 4LL * s.q0 * s.q0 * x * s.z; break;
        case StreamOrder::A: v = 4LL * s.q0 * s.q0 * x * s.a; break;
        }
        int64_t mb = 4 * v / 1048576 + 1;
        s.memMB = static_cast<int>(mb < 2 ? 2 : mb);
    }
}

// Creates the output file and checks its room; 0, or 1 after a message.
int openOutput(Sotrimax &s) {
    if (s.outName.empty()) {
        s.outFd = 1;
        return 0;
    }
    if (dataOpen(s.outName.c_str(), &s.outFd, 4)) {
        s.outFd = 0;
        reportIO(12);
        return 12;
    }
    // Only a regular file is removed after a failure, never a device.
    struct stat st;
    s.madeOutput = fstat(s.outFd, &st) == 0 && S_ISREG(st.st_mode);
    if (!s.fsCheck) return 0;
    int status = testNMRout(s.outName.c_str(), s.hdr, 0, 1);
    if (status == 2) {
        std::fprintf(stderr, "\nSotrimax Error: insufficient space for file %s\n\n", s.outName.c_str());
        dataClose(s.outFd);
        s.outFd = 0;
        delFile(s.outName.c_str());
        s.madeOutput = false;
        return 1;
    }
    if (status == -1) std::fprintf(stderr, "\nSotrimax Warning: can't check size for file %s\n\n", s.outName.c_str());
    return 0;
}

// The first plane file's header, checked against the file before anything
// is sized from it; 0, or 1 after a message.
int checkFirstPlane(const Sotrimax &s) {
    char name[PLANE_NAME_SIZE];
    if (planeName(name, sizeof name, s.inTemplate.c_str(), 1, 1)) return 1;
    struct stat st;
    const int64_t fileBytes = stat(name, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
    // A series file holds one plane (or cube) of what the header describes:
    // that much at least must be there.
    float layout[FDATASIZE];
    copyHdr(layout, s.hdr);
    const int fields = getFmtCount(s.inTemplate.c_str());
    if (fields == 0)
        layout[FDPIPEFLAG] = 1.0f;
    else if (fields == 1 && layout[FDDIMCOUNT] == 4.0f)
        layout[FDCUBEFLAG] = 1.0f, layout[FDPIPEFLAG] = 0.0f;
    else
        layout[FDPIPEFLAG] = layout[FDCUBEFLAG] = 0.0f;
    if (checkHdrWords(layout, "Sotrimax", s.fsCheck ? dataBytesOfFile(fileBytes) : -1)) {
        std::fprintf(stderr, "Sotrimax Error: bad header in %s.\n", name);
        return 1;
    }
    return 0;
}

// The last file of the series that the run needs (the header's last plane,
// or the -last plane of an X or Y order); 0, or 1 after a message when it
// does not exist.
int checkLastPlane(const Sotrimax &s) {
    const int fields = getFmtCount(s.inTemplate.c_str());
    if (fields == 0) return 0;
    const int64_t total = int64_t{s.z} * s.a;
    const bool planeOrder = s.order == StreamOrder::X || s.order == StreamOrder::Y;
    const int64_t plane = planeOrder && s.last >= 1 && s.last < total ? s.last : total;
    const int zIdx = static_cast<int>((plane - 1) % s.z) + 1, aIdx = static_cast<int>((plane - 1) / s.z) + 1;
    // One field numbers the cube files of 4D data by A, planes by Z.
    char name[PLANE_NAME_SIZE];
    const int status = fields == 2
                           ? planeName(name, sizeof name, s.inTemplate.c_str(), aIdx, zIdx)
                           : planeName(name, sizeof name, s.inTemplate.c_str(), s.dimCount == 4 ? aIdx : zIdx, 0);
    if (status) return 1;
    if (fileExists(name)) return 0;
    std::fprintf(stderr,
                 "Sotrimax Error: %s, plane %lld of the %d x %d planes that the header announces, is missing.\n", name,
                 static_cast<long long>(plane), s.z, s.a);
    return 1;
}

// Every step up to the output header; 0, or the failing status after the
// step's message.
int prepare(int argc, char **argv, Sotrimax &s) {
    if (int status = readFlags(argc, argv, s)) return status;
    if (int status = readHdrN(s.inTemplate.c_str(), s.hdr)) {
        std::fprintf(stderr, "Sotrimax Error getting file list;\n");
        std::fprintf(stderr, "Check for valid input name or template.\n");
        std::fprintf(stderr, "Check that input data exists.\n");
        return status;
    }
    if (checkFirstPlane(s)) return 1;
    fixfdata(s.hdr);
    readSizes(s);
    // The list holds one entry per plane that the header announces: the
    // series must have its last file before that many are made.
    if (checkLastPlane(s)) return 1;
    if (getZListN(s.inTemplate.c_str(), s.z, s.a, s.dimCount, &s.list)) {
        std::fprintf(stderr, "Sotrimax Error building file list.\n");
        return 1;
    }

    int status = 0;
    const bool planeOrder = s.order == StreamOrder::X || s.order == StreamOrder::Y;
    if (planeOrder) {
        s.total = s.z * s.a;
        if ((status = getPipePlanes(s.listName.c_str(), s.cpu, &s.first, &s.last, s.total, s.verbose, s.debug)))
            std::fprintf(stderr, "Sotrimax Error Extracting Limits.\n");
    }
    if (!status) status = planeOrder ? checkHeaders(s, s.first, s.last) : checkHeaders(s, 1, s.z * s.a);
    if (!status) status = buildOutputHeader(s);
    if (!status && !planeOrder) {
        s.total = s.y;
        status = getPipePlanes(s.listName.c_str(), s.cpu, &s.first, &s.last, s.total, s.verbose, s.debug);
    }
    if (!status) {
        setRangeAndSizes(s);
        status = openOutput(s);
    }
    if (status) std::fprintf(stderr, "Sotrimax Error setting file parameters.\n");
    return status;
}

int run(int argc, char **argv, Sotrimax &s) {
    initArgs(argc, argv, 4);
    initDataIO();
    // A reader that stops early must show up as a failed write, not kill us.
    std::signal(SIGPIPE, SIG_IGN);

    if (int status = prepare(argc, argv, s)) {
        // The next process of the pipeline must stop too.
        PlorimetNull(s.hdr);
        if (s.outName.empty()) {
            std::fprintf(stderr, "Sotrimax Aborting with null header.\n");
            DataWrite(1, s.hdr, 2048);
        }
        return status;
    }

    for (const auto &[where, value] : s.fdata) s.hdr[where - 1] = value;
    if (DataWriteB(s.outFd, s.hdr, 2048, 0, 0)) {
        std::fprintf(stderr, "Sotrimax Error writing header.\n");
        return 1;
    }
    checkArgs(argc, argv);
    if (s.noWrite) {
        if (s.verbose) std::fprintf(stderr, "Sotrimax: No-Write Mode.\n");
        return 0;
    }

    int status = 0;
    switch (s.order) {
    case StreamOrder::X: status = readXPlanes(s); break;
    case StreamOrder::Y: status = readYPlanes(s); break;
    default: status = readZAPlanes(s); break;
    }
    if (status) std::fprintf(stderr, "Sotrimax Error building stream.\n");
    return status;
}

}  // namespace

int main(int argc, char **argv) {
    // A full disk or a file-size limit ends the run with a message, not by
    // a signal.
    failWritesAtSizeLimit();
    Sotrimax s;
    int status = run(argc, argv, s);
    if (status && reportIOCause("Sotrimax")) status = 1;
    if (status) std::fprintf(stderr, "Sotrimax Status: %d\n", status);
    if (s.outFd > 1) dataClose(s.outFd);
    // An output file cut short by a failure is not left to be read as data.
    if (status && s.madeOutput) delFile(s.outName.c_str());
    freeZListN(s.z, s.a, s.dimCount, s.list);
    if (getIODebugFlag()) showDebugIO(argc, argv);
    return status;
}
