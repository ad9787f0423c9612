// Window functions: one shared engine for the window family (APOD, EM, GM,
// GMB, TM, SP, JMOD, TRI). Each instance keeps its own options; in CODE_INIT
// it builds a window buffer once, scales its first point, records the
// window in the header so that later steps can repeat or undo it, and then
// multiplies every vector by the buffer.
#include <strings.h>

#include "core/memory.h"
#include "core/namelist.h"
#include "format/fdatap.h"
#include "format/specunit.h"
#include "numeric/apod.h"
#include "pipeline/ufuncs.h"

namespace vl {

namespace {

// Shape parameters and their header words.
enum Slot { Q1, Q2, Q3, ELB, GLB, GOFF, SLOT_COUNT };
// Indexed by Slot, so the order must follow the enum. Q1 to Q3 must also stay the first three
// slots, because windowArgs fills them from the defaults by index 0 to 2.
constexpr int slotCode[SLOT_COUNT] = {NDAPODQ1, NDAPODQ2, NDAPODQ3, NDLB, NDGB, NDGOFF};
// One bit per slot, so a set of slots fits in a mask: Q123 is 1 + 2 + 4 = 7 and COMPOSITE is 8 +
// 16 + 32 = 56.
constexpr unsigned bit(Slot s) { return 1u << s; }
constexpr unsigned Q123 = bit(Q1) | bit(Q2) | bit(Q3);
constexpr unsigned COMPOSITE = bit(ELB) | bit(GLB) | bit(GOFF);

// Marks the members that need their own handling of arguments, defaults or vectors; Plain ones
// take the common path throughout.
enum class Kind { Plain, Trapezoid, JMod, Triangle, Generic };
// Where the sweep width given to the window builder comes from: the header, the header with 1 in
// place of zero, or a constant 1.
enum class Sweep { Header, HeaderOrOne, Points };

// Ties a command-line flag to the slot that its value fills. In a table's closing row only the
// null flag matters; the slot there is a filler.
struct ShapeFlag {
    const char *flag;
    Slot slot;
};

// The fixed description of one window function. These are constants shared by all instances, so
// anything that changes during a run belongs in WindowState instead.
struct Member {
    Kind kind;
    int code;                     // window code (Generic: from -qName or the header)
    float defaults[3];            // q1, q2, q3 after CODE_ARGS
    const ShapeFlag *shapeFlags;  // read in CODE_INIT in this order, null-ended
    unsigned headerSlots;         // read with -hdr
    unsigned storedSlots;         // written to the header
    // Selects apodInit2 with the three extra slots instead of apodInit, and also decides whether
    // -df is honoured.
    bool composite;               // uses the added exponential/Gaussian terms
    int warn;                     // report negative window points
    Sweep sweep;
    const char *const *help;      // null-ended
    const char *const *helpTail;  // printed after help when not null
};

// The options and the window of one instance, filled during CODE_ARGS and CODE_INIT and only read
// while vectors are processed.
struct WindowState {
    float q[SLOT_COUNT] = {};
    // Tells a value set by a flag from a default or a header value, which the number itself can't
    // show. It decides which header words are rewritten under -hdr.
    bool given[SLOT_COUNT] = {};
    float df = 0.0f;
    bool dfGiven = false;  // -df on the header's directly acquired axis
    int apodCode = 0;
    bool codeGiven = false;
    int cosFlag = 0;
    // Counted from 1, not 0.
    int aStart = 1;
    // Zero means not set; defaultRegion then picks a length.
    int aSize = 0;
    // Length of the window buffer and the number of points weighted in each vector, fixed in
    // CODE_INIT.
    int tSize = 0;
    float fScale = 1.0f;
    bool scaleGiven = false;
    // Value passed to the builder for points outside the apodized region: 0, or 1 with -one.
    float defVal = 0.0f;
    int invFlag = 0;
    int hdrFlag = 0;
    TalliedBuffer<float> window;  // tSize factors
};

const ShapeFlag emFlags[] = {{"-lb", Q1}, {nullptr, Q1}};
const ShapeFlag gmFlags[] = {{"-g1", Q1}, {"-g2", Q2}, {"-g3", Q3}, {nullptr, Q1}};
const ShapeFlag gmbFlags[] = {{"-lb", Q1}, {"-gb", Q2}, {nullptr, Q1}};
const ShapeFlag tmFlags[] = {{"-t1", Q1}, {"-t2", Q2}, {nullptr, Q1}};
const ShapeFlag spFlags[] = {{"-off", Q1},  {"-end", Q2},    {"-pow", Q3}, {"-elb", ELB},
                             {"-glb", GLB}, {"-goff", GOFF}, {nullptr, Q1}};
// The loop over this table runs after -sin and -cos have been applied, so an explicit -off
// overrides the start that either of them set.
const ShapeFlag jmodFlags[] = {{"-off", Q1}, {"-j", Q2}, {"-lb", Q3}, {nullptr, Q1}};
const ShapeFlag triFlags[] = {{"-loc", Q1}, {"-lHi", Q2}, {"-rHi", Q3}, {nullptr, Q1}};
const ShapeFlag apodFlags[] = {{"-q1", Q1},   {"-q2", Q2},     {"-q3", Q3},  {"-elb", ELB},
                               {"-glb", GLB}, {"-goff", GOFF}, {nullptr, Q1}};

// The six lines that EM, GMB and JMOD print after their own.
const char *const generalHelp[] = {" -size  aSize  [APOD] Apodize Length.",
                                   " -start aStart [1]    Apodize Start.",
                                   " -c     fScale [1]    Point 1 Scale.",
                                   " -one                 Outside = 1.",
                                   " -hdr                 Use Q Values from Header.",
                                   " -inv                 Invert Window.",
                                   nullptr};

// Holds only the member's own lines, because printHelp appends generalHelp through helpTail. A
// general option added to the shared list thus shows up for each member that uses it.
const char *const emHelp[] = {"EM: Exponential Multiply Window.", " -lb    expHz  [0.0]  Exponential Broaden, Hz. (Q1)",
                              nullptr};
const char *const gmHelp[] = {"GM: Lorentz-to-Gauss Window.",
                              " -g1    expHz   [0.0]  Inverse Exponential, Hz. (Q1)",
                              " -g2    gausHz  [0.0]  Gaussian Width, Hz.      (Q2)",
                              " -g3    center  [0.0]  Center, 0 to 1.          (Q3)",
                              " -size  aSize   [APOD] Apodize Length.",
                              " -start aStart  [1]    Apodize Start.",
                              " -c     fScale  [1]    Point 1 Scale.",
                              " -one                  Outside = 1.",
                              " -hdr                  Use Q Values from Header.",
                              " -inv                  Invert Window.",
                              nullptr};
const char *const gmbHelp[] = {"GMB: Another Version of the Gauss Window.",
                               " -lb    lb     [0.0]  Exponential Term. (Q1)",
                               " -gb    gb     [0.0]  Gaussian Term.    (Q2)", nullptr};
const char *const tmHelp[] = {"TM: Trapezoid Multiply Window.",
                              "Units pts Hz ppm %; Q1 and Q2 are saved as pts:",
                              " -t1    leftLen   [0] Left Ramp Length.  (Q1 Pts)",
                              " -t2    rightLen  [0] Right Ramp Length. (Q2 Pts)",
                              "Trapezoid (TM) vs Cosine Roll-Off (TMC):",
                              " -cos                 Use Cosine-Square Ramp.",
                              " -nocos               Use Linear Ramp (Default).",
                              "General Window Parameters:",
                              " -size  aSize  [APOD] Apodize Length.",
                              " -start aStart    [1] Apodize Start.",
                              " -c     fScale    [1] Point 1 Scale.",
                              " -one                 Outside = 1.",
                              " -hdr                 Use Q Values from Header.",
                              " -inv                 Invert Window.",
                              nullptr};
const char *const spHelp[] = {"SP: Adjustable Sine Window. [SINE]",
                              " -off   offset [0.0]  Sine Start*PI.  (Q1)",
                              " -end   end    [1.0]  Sine End*PI.    (Q2)",
                              " -pow   exp    [1.0]  Sine Exponent.  (Q3)",
                              " -size  aSize  [APOD] Apodize Length.",
                              " -start aStart [1]    Apodize Start.",
                              " -c     fScale [1]    Point 1 Scale.",
                              " -one                 Outside = 1.",
                              " -hdr                 Use Q/LB/GB/GOFF from Header.",
                              " -inv                 Invert Window.",
                              " -df                  Adjust -off and -goff for Digital Oversampling.",
                              "Composite Window Options:",
                              " -elb   elbHz  [0.0]  Addition Exponential, Hz. (LB)",
                              " -glb   glbHz  [0.0]  Addition Gaussian, Hz.    (GB)",
                              " -goff  gOff   [0.0]  Gauss Offset, 0 to 1.   (GOFF)",
                              nullptr};
// Ends with a heading on purpose: the shared lines from helpTail are printed directly below it.
const char *const jmodHelp[] = {"JMOD: Options for J-Modulation Profile:",
                                " -off off  [0.0]  Modulation Start*PI.     (Q1)",
                                " -j   jHz  [0.0]  J-Modulation, Hz.        (Q2)",
                                " -lb  lbHz [0.0]  Line Broadening, Hz.     (Q3)",
                                " -sin             Sine Modulation.   (Q1 = 0.0)",
                                " -cos             Cosine Modulation. (Q1 = 0.5)",
                                "General Options:",
                                nullptr};
const char *const triHelp[] = {"TRI: Triangle Window.",
                               " -loc   aLoc   [APOD/2] Point Loc of Apex.  (Q1)",
                               " -lHi   lHi    [0.0]    Left Edge Height.   (Q2)",
                               " -rHi   rHi    [0.0]    Right Edge Height.  (Q3)",
                               " -size  aSize  [APOD]   Apodize Length.",
                               " -start aStart [1]      Apodize Start.",
                               " -c     fScale [1]      Point 1 Scale.",
                               " -one                   Outside = 1.",
                               " -hdr                   Use Q Values from Header.",
                               " -inv                   Invert Window.",
                               nullptr};
// The last line is a heading for the shape names, which printHelp takes from apList so that the
// list follows the table.
const char *const apodHelp[] = {"APOD: Generic Apodization Window.",
                                " -qName apName [None] Apodize Function Name.",
                                " -q1    parm1  [0.0]  Apodize Parameter 1.              (Q1)",
                                " -q2    parm2  [0.0]  Apodize Parameter 2.              (Q2)",
                                " -q3    parm3  [0.0]  Apodize Parameter 3.              (Q3)",
                                " -elb   elbHz  [0.0]  Addition Exponential, Hz.        (ELB)",
                                " -glb   glbHz  [0.0]  Addition Gaussian, Hz.           (GLB)",
                                " -goff  gOff   [0.0]  Gaussian Offset, 0 to 1.        (GOFF)",
                                " -c     fScale [1]    Point 1 Scale.                    (C1)",
                                " -hdr                 Use Q1/Q2/Q3/LB/GB/GOFF/C1 from Header.",
                                " -inv                 Invert Window.",
                                " -df                  Adjust -goff and SP -q1 for Digital Oversampling.",
                                "Apodization Region:",
                                " -size  aSize  [APOD] Apodize Length (Default is Time-Domain Size).",
                                " -start aStart [1]    Apodize Start.",
                                " -one                 Set Window Points Outside Region to 1.",
                                "Apodization Functions (-qName):",
                                nullptr};

// The same function records either code, depending on whether the ramps are linear or
// cosine-square; windowCode makes the choice.
constexpr int TM_CODE = 4, TMC_CODE = 9;

// With -hdr all three shape words are read and handed to the builder, but only Q1 is ever written
// back.
const Member emMember{.kind = Kind::Plain,
                      .code = 2,
                      .defaults = {0, 0, 0},
                      .shapeFlags = emFlags,
                      .headerSlots = Q123,
                      .storedSlots = bit(Q1),
                      .composite = false,
                      .warn = 1,
                      .sweep = Sweep::Header,
                      .help = emHelp,
                      .helpTail = generalHelp};
const Member gmMember{.kind = Kind::Plain,
                      .code = 3,
                      .defaults = {0, 0, 0},
                      .shapeFlags = gmFlags,
                      .headerSlots = Q123,
                      .storedSlots = Q123,
                      .composite = false,
                      .warn = 1,
                      .sweep = Sweep::Header,
                      .help = gmHelp,
                      .helpTail = nullptr};
// Q3 is in neither mask, so windowInit hands the builder zero for it and the header word is left
// alone.
const Member gmbMember{.kind = Kind::Plain,
                       .code = 7,
                       .defaults = {0, 0, 0},
                       .shapeFlags = gmbFlags,
                       .headerSlots = bit(Q1) | bit(Q2),
                       .storedSlots = bit(Q1) | bit(Q2),
                       .composite = false,
                       .warn = 1,
                       .sweep = Sweep::Header,
                       .help = gmbHelp,
                       .helpTail = generalHelp};
// The code here is only the nominal one, since windowCode goes by cosFlag. Lengths for this member
// may carry units, so they are read in CODE_INIT with the header at hand.
const Member tmMember{.kind = Kind::Trapezoid,
                      .code = TM_CODE,
                      .defaults = {0, 0, 0},
                      .shapeFlags = tmFlags,
                      .headerSlots = Q123,
                      .storedSlots = bit(Q1) | bit(Q2),
                      .composite = false,
                      .warn = 1,
                      .sweep = Sweep::Header,
                      .help = tmHelp,
                      .helpTail = nullptr};
// The defaults describe a plain sine from 0 to PI with exponent 1, which is why Q2 and Q3 start at
// 1 and not at zero.
const Member spMember{.kind = Kind::Plain,
                      .code = 1,
                      .defaults = {0, 1, 1},
                      .shapeFlags = spFlags,
                      .headerSlots = Q123 | COMPOSITE,
                      .storedSlots = Q123 | COMPOSITE,
                      .composite = true,
                      .warn = 1,
                      .sweep = Sweep::Header,
                      .help = spHelp,
                      .helpTail = nullptr};
const Member jmodMember{.kind = Kind::JMod,
                        .code = 8,
                        .defaults = {0, 0, 0},
                        .shapeFlags = jmodFlags,
                        .headerSlots = Q123,
                        .storedSlots = Q123,
                        .composite = false,
                        .warn = 0,
                        .sweep = Sweep::HeaderOrOne,
                        .help = jmodHelp,
                        .helpTail = generalHelp};
// The default of 1 for Q1 is a placeholder: unless -loc or -hdr is used, defaultRegion replaces it
// with half the apodize length.
const Member triMember{.kind = Kind::Triangle,
                       .code = 6,
                       .defaults = {1, 0, 0},
                       .shapeFlags = triFlags,
                       .headerSlots = Q123,
                       .storedSlots = Q123,
                       .composite = false,
                       .warn = 1,
                       .sweep = Sweep::Points,
                       .help = triHelp,
                       .helpTail = nullptr};
// The code is only a starting value; -qName or, with -hdr, the header supplies the real one. Both
// masks cover all six slots, so a composite window can be recorded and repeated completely.
const Member apodMember{.kind = Kind::Generic,
                        .code = 0,
                        .defaults = {0, 0, 0},
                        .shapeFlags = apodFlags,
                        .headerSlots = Q123 | COMPOSITE,
                        .storedSlots = Q123 | COMPOSITE,
                        .composite = true,
                        .warn = 0,
                        .sweep = Sweep::Header,
                        .help = apodHelp,
                        .helpTail = nullptr};

// Writes to standard error, as standard output may be carrying the data stream. The member's own
// lines come first, then the shared tail if there is one.
void printHelp(const Member &m) {
    for (const char *const *line = m.help; *line; line++) fprintf(stderr, "%s\n", *line);
    for (const char *const *line = m.helpTail; line && *line; line++) fprintf(stderr, "%s\n", *line);
    if (m.kind != Kind::Generic) return;
    // The generic window lists the shapes it can build by name.
    for (const KeywordList *k = apList; k->name; k++)
        if (strcasecmp(k->name, "None") != 0 && strcasecmp(k->name, "FILE") != 0) fprintf(stderr, " %s", k->name);
    fprintf(stderr, "\n");
    printLines({"Notes:", " Values extracted by option -hdr are overridden by values set",
                " by options -q1 -q2 -q3 -elb -glb -goff -c."});
}

// Handles what can be read without the header. Shape flags wait for readShapeFlags in CODE_INIT,
// because with -hdr they have to override header values that are loaded there. A -help request
// returns 1 after the defaults are set, before other options are read.
int windowArgs(DataInfo *d, const Member &m, WindowState &s) {
    for (int i = 0; i < 3; i++) s.q[i] = m.defaults[i];
    s.apodCode = m.code;
    if (hasFlag(d, "-help")) {
        printHelp(m);
        return 1;
    }
    setIf(d, "-one", s.defVal, 1.0f);
    setIf(d, "-hdr", s.hdrFlag, 1);
    setIf(d, "-inv", s.invFlag, 1);
    // The trapezoid's -size and -start accept units, so they are left to readShapeFlags. When both
    // ramp flags are given, -nocos wins because it is read last.
    if (m.kind == Kind::Trapezoid) {
        setIf(d, "-cos", s.cosFlag, 1);
        setIf(d, "-nocos", s.cosFlag, 0);
    } else {
        intValue(d, "-size", s.aSize);
        intValue(d, "-start", s.aStart);
    }
    return 0;
}

// A width with an optional unit, in points of X; absent leaves the value.
bool widthValue(const DataInfo *d, const char *flag, float &points) {
    // The conversion uses the header of the X axis, so the header must describe the incoming data
    // by the time this runs. The return value tells the caller whether the flag was present.
    const char *text = ptrArg(d->argCount, d->argList, flag);
    if (!text) return false;
    points = specWidth2rPnt(d->fdata, 1, text);
    return true;
}

// Must run after windowInit has loaded any header values: a flag that is absent leaves its slot as
// it was, so a given flag overrides the header and the rest survive.
int readShapeFlags(DataInfo *d, const Member &m, WindowState &s) {
    const float *h = d->fdata;
    if (m.kind == Kind::Trapezoid) {
        float size;
        // Adding one half before truncating rounds to the nearest point, so a width of 99.6 points
        // becomes 100.
        if (widthValue(d, "-size", size)) s.aSize = static_cast<int>(size + 0.5f);
        specArgD(d->argCount, d->argList, "-start", &s.aStart, h, 1);
    }
    if (m.kind == Kind::Generic) {
        // A negative result rejects the name and stops the initialization. A result of 2 leaves
        // codeGiven false, so with -hdr the recorded window code is not rewritten.
        const int found = intStrArgD(d->argCount, d->argList, "-qName", &s.apodCode, apList);
        if (found < 0) return moduleError("APOD", ": bad window name.\n");
        s.codeGiven = found != 2;
    }
    if (m.kind == Kind::JMod) {
        // These are shorthands for a start value, and they mark Q1 as given just as -off does.
        // With both present, -cos is applied last and leaves 0.5.
        if (setIf(d, "-sin", s.q[Q1], 0.0f)) s.given[Q1] = true;
        if (setIf(d, "-cos", s.q[Q1], 0.5f)) s.given[Q1] = true;
    }
    for (const ShapeFlag *f = m.shapeFlags; f->flag; f++) {
        // Trapezoid ramp lengths go through the unit conversion and end up in points; the other
        // members take the number as written.
        const bool found =
            m.kind == Kind::Trapezoid ? widthValue(d, f->flag, s.q[f->slot]) : fltValue(d, f->flag, s.q[f->slot]);
        if (found) s.given[f->slot] = true;
    }
    s.scaleGiven = fltValue(d, "-c", s.fScale);
    return 0;
}

// Settles the region after all flags are read. The generic window treats any length below 1 as
// unset, while the others replace only zero.
void defaultRegion(const DataInfo *d, const Member &m, WindowState &s) {
    if (m.kind == Kind::Generic) {
        if (s.aSize < 1) s.aSize = d->apodSize >= 1 ? d->apodSize : d->xSize;
    } else if (s.aSize == 0) {
        // Data flagged as transformed uses the full current size; otherwise the recorded apodize
        // size is preferred. With apodSize 512 and xSize 1024 the length is 1024 when the flag is
        // set and 512 when it is not.
        if (d->xFTFlag && d->xSize != 0)
            s.aSize = d->xSize;
        else
            s.aSize = d->apodSize != 0 ? d->apodSize : d->xSize;
    }
    // Has to follow the choice of length, from which the apex is derived. The division is between
    // integers, so a length of 513 puts the apex at 256.
    if (m.kind == Kind::Triangle && !s.hdrFlag && !s.given[Q1]) s.q[Q1] = static_cast<float>(s.aSize / 2);
    // The lower limit is applied before the upper one, so a start of 0 becomes 1 and one past the
    // end becomes the last point. For an empty vector the start ends up as 0.
    if (s.aStart < 1) s.aStart = 1;
    if (s.aStart > s.tSize) s.aStart = s.tSize;
}

// A triangle is specified in points, so its width is simply 1.
float sweepWidth(const DataInfo *d, const Member &m) {
    if (m.sweep == Sweep::Points) return 1.0f;
    float sw = getParm(d->fdata, NDSW, 1);
    // With quadState 1 the header's width is doubled, for example from 5000 to 10000. The zero
    // test comes afterwards, so a missing width becomes 1 and not 2.
    if (d->quadState == 1) sw *= 2.0f;
    if (m.sweep == Sweep::HeaderOrOne && sw == 0.0f) sw = 1.0f;
    return sw;
}

// The result serves both the builder and the header, so the recorded code names the shape that was
// really built.
int windowCode(const Member &m, const WindowState &s) {
    if (m.kind == Kind::Trapezoid) return s.cosFlag ? TMC_CODE : TM_CODE;
    if (m.kind == Kind::Generic) return s.apodCode;
    return m.code;
}

// With -hdr a parameter is rewritten only when its flag was given, so the
// recorded window stays as it was.
void recordWindow(DataInfo *d, const Member &m, const WindowState &s, int code) {
    float *h = d->fdata;
    // The generic window under -hdr took its code from this very word, so it is written back only
    // if -qName replaced it. The other members write their code in any case.
    if (m.kind != Kind::Generic || !s.hdrFlag || s.codeGiven) setParm(h, NDAPODCODE, 1, code);
    // A slot must be in storedSlots to be written at all. For slot 2 the test is against 1 << 2 =
    // 4, the bit of Q3.
    for (int slot = 0; slot < SLOT_COUNT; slot++)
        if ((m.storedSlots & (1u << slot)) && (!s.hdrFlag || s.given[slot])) setParm(h, slotCode[slot], 1, s.q[slot]);
    // The header keeps the scale minus one, so a word of zero means no scaling: a factor of 0.5 is
    // stored as -0.5, and windowInit adds the 1 back when reading.
    if (!s.hdrFlag || s.scaleGiven) setParm(h, NDC1, 1, s.fScale - 1.0f);
    if (s.dfGiven) setParm(h, FDF2APODDF, 0, s.df);
}

// The order matters: header values first, then flags that override them, then the region, the
// sweep width and the window. The header is written last, so a failure on the way leaves it
// unchanged.
int windowInit(DataInfo *d, const Member &m, WindowState &s) {
    float *h = d->fdata;
    // Needed before defaultRegion, which uses it as the upper limit for the start.
    s.tSize = d->xSize;
    if (s.hdrFlag) {
        // Only the slots in headerSlots are loaded; the others keep the member's defaults.
        for (int slot = 0; slot < SLOT_COUNT; slot++)
            if (m.headerSlots & (1u << slot)) s.q[slot] = getParm(h, slotCode[slot], 1);
        s.fScale = getParm(h, NDC1, 1) + 1.0f;
        if (m.kind == Kind::Generic) s.apodCode = getParmI(h, NDAPODCODE, 1);
    }
    if (readShapeFlags(d, m, s)) return 1;
    defaultRegion(d, m, s);
    const float sw = sweepWidth(d, m);
    // The correction applies only to composite members, and only when the header's first dimension
    // entry is 2. Otherwise -df has no effect and df stays at zero.
    s.dfGiven = m.composite && getParmI(h, FDDIMORDER1, 0) == 2 && hasFlag(d, "-df");
    if (s.dfGiven) s.df = getParm(h, FDDMXVAL, 0);

    const int code = windowCode(m, s);
    // A member that doesn't list Q3 passes zero, whatever the slot holds.
    const float q3 = m.headerSlots & bit(Q3) ? s.q[Q3] : 0.0f;
    // The buffer belongs to the instance's state and is reused for each vector, so the window is
    // computed only once.
    if (!s.window.allocate("apod", s.tSize)) return 1;
    float *w = s.window.get();
    const int status = m.composite ? apodInit2(code, &w, s.tSize, s.aStart, s.aSize, s.invFlag, sw, s.q[Q1], s.q[Q2],
                                               q3, s.q[ELB], s.q[GLB], s.q[GOFF], s.df, s.defVal, m.warn)
                                   : apodInit(code, &w, s.tSize, s.aStart, s.aSize, s.invFlag, sw, s.q[Q1], s.q[Q2], q3,
                                              s.defVal, m.warn);
    if (status) return status;

    // An empty vector has no first point to scale.
    if (s.tSize > 0) {
        // The inverse window divides where the forward one multiplies, so applying both restores
        // the point: with a scale of 0.5 the first is halved and then doubled. A scale of zero has
        // no inverse, and the point is then left unscaled.
        if (!s.invFlag)
            w[0] *= s.fScale;
        else if (s.fScale != 0.0f)
            w[0] /= s.fScale;
    }
    // Reached only once the window exists, so the header never records one that couldn't be built.
    recordWindow(d, m, s, code);
    return 0;
}

void multiply(float *v, const float *w, int n) {
    for (int i = 0; i < n; i++) v[i] *= w[i];
}

// Weights the vector in place with the window from CODE_INIT and hands it on through putSlice,
// whose status becomes the result. The buffers must hold at least tSize points.
int windowVector(DataInfo *d, const Member &m, const WindowState &s) {
    const float *w = s.window.get();
    const int n = s.tSize;
    // Only a start of exactly zero on complex data takes this path; a cosine start of 0.5, or data
    // without an imaginary part, is weighted in the ordinary way.
    if (m.kind == Kind::JMod && d->quadState == 2 && s.q[Q1] == 0.0f) {
        // Sine modulation turns the signal by -90 degrees as it weights it.
        for (int i = 0; i < n; i++) {
            // Saved because the next line overwrites the real part that the imaginary one still
            // needs. With a weight of 2, the point (3, 4) becomes (8, -6), which is twice the
            // point multiplied by -i.
            const float re = d->rdata[i];
            d->rdata[i] = w[i] * d->idata[i];
            d->idata[i] = -w[i] * re;
        }
    } else {
        multiply(d->rdata, w, n);
        // The imaginary buffer is touched only for quadState 2, where it holds part of the data.
        if (d->quadState == 2) multiply(d->idata, w, n);
    }
    return putSlice(d);
}

// Dispatches the stages of one instance. CODE_ARGS starts with fresh state, so options from an
// earlier set-up can't leak in; the later stages use that same state and depend on CODE_ARGS and
// CODE_INIT having run in that order.
int windowModule(DataInfo *d, const Member &m) {
    switch (d->sliceCode) {
    case CODE_ARGS: return windowArgs(d, m, freshState<WindowState>(d));
    case CODE_INIT: return windowInit(d, m, stateOf<WindowState>(d));
    // Nothing to do here, because the window buffer is held by the instance's state and not by
    // this function.
    case CODE_DONE: return 0;
    // Codes from 1 upward are vectors to process; any other code not handled above is refused with
    // 1.
    default: return d->sliceCode >= 1 ? windowVector(d, m, stateOf<WindowState>(d)) : 1;
    }
}

}  // namespace

// The entry points differ only in the Member they pass. A new window needs its own flag table,
// help text and Member, plus a Kind if the common path doesn't suit it.
int uAPOD(DataInfo *d) { return windowModule(d, apodMember); }
int uEM(DataInfo *d) { return windowModule(d, emMember); }
int uGM(DataInfo *d) { return windowModule(d, gmMember); }
int uGMB(DataInfo *d) { return windowModule(d, gmbMember); }
int uTM(DataInfo *d) { return windowModule(d, tmMember); }
int uSP(DataInfo *d) { return windowModule(d, spMember); }
int uJMOD(DataInfo *d) { return windowModule(d, jmodMember); }
int uTRI(DataInfo *d) { return windowModule(d, triMember); }

}  // namespace vl
