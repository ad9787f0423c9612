/*
 * Decodes and prints binary records by walking tables whose rows give each item's place, size,
 * count and type. The tables and the enums that index them grow from the same macro lists, so an
 * id finds both the row and its decoded value. getDeltaHdrItem turns the bytes of one row into
 * typed vectors, using the small read helpers, and the two decode functions call it row by row.
 * The accessors and the show functions then work on those vectors alone, so decoding has to come
 * first. File headers are read big-endian, while parameter records follow the byte order the
 * caller passes.
 */
#include "tools/quastrel/deltaitems.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace vl {

// The numbers in these lists are the codes stored in the file, so they must not be renumbered; a
// null name ends each list.
const KeywordList jeolEndianModeList[] = {{"Big-Endian", 0}, {"Little-Endian", 1}, {nullptr, 0}};
const KeywordList jeolDataTypeList[] = {{"64-bit Float", 0}, {"32-bit Float", 1}, {nullptr, 0}};
const KeywordList jeolDataFmtList[] = {{"1D", 1},        {"2D", 2},        {"3D", 3},        {"4D", 4},
                                       {"5D", 5},        {"6D", 6},        {"7D", 7},        {"8D", 8},
                                       {"Small 2D", 12}, {"Small 3D", 13}, {"Small 4D", 14}, {nullptr, 0}};
const KeywordList jeolDataSrcList[] = {
    {".", 0},         {"GSX", 1},     {"Alpha", 2},        {"Eclipse", 3},   {"Mass Spec", 4},     {"Compiler", 5},
    {"Other NMR", 6}, {"Unkown", 7},  {"Gemini", 8},       {"Unity", 9},     {"Aspect", 10},       {"UX", 11},
    {"FELIX", 12},    {"Lambda", 13}, {"GE 1280", 14},     {"GE Omega", 15}, {"Chemagnetics", 16}, {"CDFF", 17},
    {"Galactic", 18}, {"TRIAD", 19},  {"Generic NMR", 20}, {"Gamma", 21},    {"JCAMP-DX", 22},     {"AMX", 23},
    {"DMX", 24},      {"ECA", 25},    {"ALICE", 26},       {"Vorlund", 27},  {"SIMPSON", 28},      {nullptr, 0}};
const KeywordList jeolAxisTypeList[] = {{".", 0},         {"Real", 1},     {"TPPI", 2}, {"Complex", 3},
                                        {"Magnitude", 4}, {"Envelope", 5}, {nullptr, 0}};
const KeywordList jeolRulerTypeList[] = {
    {"Ranged", 0}, {"Listed (Old Type)", 1}, {"Sparse", 2}, {"Listed", 3}, {nullptr, 0}};
// These codes select the case in readValue and in the value display; -1 is also the type assumed
// before one has been read.
const KeywordList jeolParmValList[] = {{"None", -1},   {"String", 0},   {"Integer", 1}, {"Float", 2},
                                       {"Complex", 3}, {"Infinity", 4}, {nullptr, 0}};
const KeywordList jeolInfList[] = {{"Negative Infinity", 1}, {"Negative 1", 2},        {"Zero", 3},
                                   {"Positive 1", 4},        {"Positive Infinity", 5}, {nullptr, 0}};
const KeywordList jeolUnitTypeList[] = {
    {"None", 0},       {"abundance", 1},    {"ampere", 2},   {"candela", 3}, {"celsius", 4}, {"coulomb", 5},
    {"degree", 6},     {"electronvolt", 7}, {"farad", 8},    {"sievert", 9}, {"gram", 10},   {"gray", 11},
    {"henry", 12},     {"Hz", 13},          {"kelvin", 14},  {"joule", 15},  {"liter", 16},  {"lumen", 17},
    {"lux", 18},       {"meter", 19},       {"mole", 20},    {"Newton", 21}, {"ohm", 22},    {"pascal", 23},
    {"percent", 24},   {"point", 25},       {"PPM", 26},     {"radian", 27}, {"sec", 28},    {"siemens", 29},
    {"steradian", 30}, {"tesla", 31},       {"volt", 32},    {"watt", 33},   {"weber", 34},  {"decibel", 35},
    {"dalton", 36},    {"thompson", 37},    {"generic", 38}, {nullptr, 0}};
// Larger units have negative codes, as a scale s stands for 10 to the power -3s: Kilo is -1 (1000)
// and Milli is 1 (0.001). The codes -8 to 7 are just what a signed nibble can hold.
const KeywordList jeolUnitScaleList[] = {{"Yotta", -8}, {"Zetta", -7}, {"Exa", -6},  {"Peta", -5}, {"Tera", -4},
                                         {"Giga", -3},  {"Mega", -2},  {"Kilo", -1}, {"None", 0},  {"Milli", 1},
                                         {"Micro", 2},  {"Nano", 3},   {"Pico", 4},  {"Femto", 5}, {"Atto", 6},
                                         {"Zepto", 7},  {nullptr, 0}};
const KeywordList monthList[] = {{"Jan", 1}, {"Feb", 2}, {"Mar", 3},  {"Apr", 4},  {"May", 5},  {"Jun", 6},  {"Jul", 7},
                                 {"Aug", 8}, {"Sep", 9}, {"Oct", 10}, {"Nov", 11}, {"Dec", 12}, {nullptr, 0}};

// #name makes the item's identifier its printed label, so renaming an item in the header changes
// the display too.
#define VL_DELTA_ROW(name, offset, bit, bytes, count, type, names) {#name, offset, bit, bytes, count, type, names},
const DeltaHdrItem deltaHdrList1_1[DH_COUNT] = {VL_DELTA_HDR_ITEMS(VL_DELTA_ROW)};
const DeltaHdrItem deltaParmHdrList1_1[DPH_COUNT] = {VL_DELTA_PARM_HDR_ITEMS(VL_DELTA_ROW)};
const DeltaHdrItem deltaParmValList1_1[DPV_COUNT] = {VL_DELTA_PARM_VAL_ITEMS(VL_DELTA_ROW)};
#undef VL_DELTA_ROW

namespace {

// Builds the number from the most significant byte down, so the host's own byte order plays no
// part. Bytes 12 34 (hex) give 0x1234 when bigEndian is set and 0x3412 otherwise. More than 8
// bytes would push the leading ones out.
uint64_t readUnsigned(const unsigned char *p, int bytes, int bigEndian) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; i++) v = v << 8 | p[bigEndian ? i : bytes - 1 - i];
    return v;
}

int64_t readSigned(const unsigned char *p, int bytes, int bigEndian) {
    uint64_t v = readUnsigned(p, bytes, bigEndian);
    // Copies the sign bit into all higher bits: the 2-byte value 0xFFFE becomes -2. Eight-byte
    // values already fill the word, and shifting by 64 would be undefined.
    if (bytes < 8 && (v >> (8 * bytes - 1)) & 1) v |= ~uint64_t{0} << (8 * bytes);
    return static_cast<int64_t>(v);
}

// The bits are put in order as an integer first and then copied, since reading the bytes through a
// double pointer would break aliasing and alignment rules.
double readDouble(const unsigned char *p, int bigEndian) {
    uint64_t bits = readUnsigned(p, 8, bigEndian);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

float readFloat(const unsigned char *p, int bigEndian) {
    uint32_t bits = static_cast<uint32_t>(readUnsigned(p, 4, bigEndian));
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Up to the first NUL or `length`, without surrounding white space.
std::string readText(const unsigned char *p, int length) {
    int n = 0;
    while (n < length && p[n]) n++;
    // The bytes are unsigned, as isspace requires values that fit an unsigned char. Text made up
    // only of blanks ends as an empty string.
    int first = 0;
    while (first < n && std::isspace(p[first])) first++;
    while (n > first && std::isspace(p[n - 1])) n--;
    return std::string(reinterpret_cast<const char *>(p) + first, n - first);
}

// Reads 4 bits as a two's complement number: 7 stays 7, 8 becomes -8 and 15 becomes -1.
int nibble(int v) { return v >= 8 ? v - 16 : v; }

// The second byte is the type; the first holds the scale in its high nibble and the power in its
// low one. Bytes F1 0D (hex) give type 13, power 1, scale -1, which is kHz.
DeltaUnit readUnit(const unsigned char *p) { return {p[1], nibble(p[0] & 15), nibble(p[0] >> 4)}; }

// Ticks of the 16-bit time of day spread 86400 seconds over 65535 steps.
std::array<int, 7> readTime(const unsigned char *b) {
    // The first two bytes pack 7 bits of years since 1990, 4 bits of month and 5 bits of day, high
    // bits first. Bytes 3C AF (hex) hold year 30, month 5, day 15.
    int year = 1990 + (b[0] >> 1);
    int month = ((b[0] * 256 + b[1]) >> 5) & 15;
    int day = b[1] & 31;
    int t = b[2] * 256 + b[3];
    // The factor is 86400 / 65535, so tick 32768 gives second 43200, or 12:00:00. The last tick,
    // 65535, reaches the end of the day; the limits below hold it at 23:59:59 instead of 24:00:00.
    int s = static_cast<int>(t * 1.3183794918745708);
    int hour = std::min(s / 3600, 23);
    s -= 3600 * hour;
    int minute = std::min(s / 60, 59);
    int second = std::clamp(s - 60 * minute, 0, 59);
    return {year, month, day, t, hour, minute, second};
}

// The extended units of one 12-byte element: a signed exponent byte, a spare
// byte, then five units of two bytes each.
std::array<int, 16> readExtUnits(const unsigned char *p) {
    std::array<int, 16> e{};
    e[0] = static_cast<signed char>(p[0]);
    // Unit u sits at bytes 2 + 2u and fills three slots from 1 + 3u, so the fifth unit ends at
    // byte 11 and slot 15.
    for (int u = 0; u < 5; u++) {
        DeltaUnit unit = readUnit(p + 2 + 2 * u);
        e[1 + 3 * u] = unit.type;
        e[2 + 3 * u] = unit.power;
        e[3 + 3 * u] = unit.scale;
    }
    return e;
}

// Sets only the field that belongs to valueType and leaves the others alone, so the caller must
// clear a reused record. Text and complex values take up all 16 bytes, the other types only the
// first 4 or 8. An unknown type, including -1, reads nothing.
void readValue(const unsigned char *p, int bigEndian, int valueType, DeltaValue &value) {
    switch (valueType) {
    case 0: value.text = readText(p, 16); break;
    case 1: value.integer = static_cast<int>(readSigned(p, 4, bigEndian)); break;
    case 2: value.dbl = readDouble(p, bigEndian); break;
    case 3:
        value.complex[0] = readDouble(p, bigEndian);
        value.complex[1] = readDouble(p + 8, bigEndian);
        break;
    case 4: value.infinity = static_cast<int>(readSigned(p, 4, bigEndian)); break;
    default: break;
    }
}

// Gives, for example, "DataPoints 8:".
std::string label(const char *name, int count) { return std::string(name) + " " + std::to_string(count) + ":"; }

}  // namespace

// An element out of range, or an item whose type fills a different vector, reads as 0, which the
// caller can't tell from a stored 0.
int64_t DeltaFileHeader::i(DeltaHdrId id, int element) const {
    const auto &v = items[id].ints;
    return element >= 0 && element < static_cast<int>(v.size()) ? v[element] : 0;
}

double DeltaFileHeader::d(DeltaHdrId id, int element) const {
    const auto &v = items[id].dbl;
    return element >= 0 && element < static_cast<int>(v.size()) ? v[element] : 0.0;
}

// The fallback is static so that the returned reference stays valid. A reference to a real element
// lasts only until the header is decoded again.
const std::string &DeltaFileHeader::text(DeltaHdrId id, int element) const {
    static const std::string empty;
    const auto &v = items[id].text;
    return element >= 0 && element < static_cast<int>(v.size()) ? v[element] : empty;
}

const DeltaUnit &DeltaFileHeader::unit(DeltaHdrId id, int element) const {
    static const DeltaUnit none;
    const auto &v = items[id].units;
    return element >= 0 && element < static_cast<int>(v.size()) ? v[element] : none;
}

int getDeltaHdrItem(const DeltaHdrItem &item, DeltaItemValue &out, const unsigned char *bytes, int bigEndian,
                    int valueType, DeltaValue *value) {
    // The cases below append, so decoding into used storage without this would double the
    // elements. The value record isn't passed on and keeps its content.
    setDeltaHdrItemNull(item, out);
    const int n = item.count;
    // Bytes per element: DataPoints has 32 / 8 = 4. For items packed below one byte per element
    // the division gives 0 and p stays at the start; those cases index bytes themselves.
    const int size = n > 0 ? item.bytes / n : 0;
    for (int e = 0; e < n; e++) {
        const unsigned char *p = bytes + e * size;
        switch (item.type) {
        case DT_CHARS:
        case DT_TEXT: out.text.push_back(readText(p, size)); break;
        case DT_BITS: {
            // Bits count from the most significant one, so Reserved2, with offset 1 and 7
            // elements, takes what AnnotationValid leaves of their shared byte.
            int bit = item.bitOffset + e;
            out.ints.push_back((bytes[bit / 8] >> (7 - bit % 8)) & 1);
            break;
        }
        // DataType and DataFormat share byte 14. A value of 0x42 gives DataType 1 (32-bit Float)
        // here and DataFormat 2 (2D) in the bit-field case.
        case DT_TWOBITS: out.ints.push_back((bytes[0] >> (6 - item.bitOffset)) & 3); break;
        // Two elements per byte, the even one in the high half: 0x03 gives 0 and then 3.
        case DT_NIBBLES: out.ints.push_back(e % 2 ? bytes[e / 2] & 15 : bytes[e / 2] >> 4); break;
        case DT_BITFIELD: out.ints.push_back((bytes[0] >> (2 - item.bitOffset)) & 31); break;
        case DT_BYTE: out.ints.push_back(p[0]); break;
        case DT_UINT16: out.ints.push_back(static_cast<int64_t>(readUnsigned(p, 2, bigEndian))); break;
        case DT_INT32:
        case DT_INT32B: out.ints.push_back(readSigned(p, 4, bigEndian)); break;
        case DT_INT16: out.ints.push_back(readSigned(p, 2, bigEndian)); break;
        case DT_INT64: out.ints.push_back(readSigned(p, 8, bigEndian)); break;
        case DT_WORD32: out.dbl.push_back(readFloat(p, bigEndian)); break;
        case DT_DOUBLE: out.dbl.push_back(readDouble(p, bigEndian)); break;
        // Time stamps and units are taken byte by byte, so bigEndian has no effect on them.
        case DT_TIME: out.time.push_back(readTime(p)); break;
        case DT_UNIT: out.units.push_back(readUnit(p)); break;
        case DT_EXTUNITS: out.ext.push_back(readExtUnits(p)); break;
        // The result goes to the value record and out stays empty; without a record the item is
        // skipped.
        case DT_VALUE:
            if (value) readValue(p, bigEndian, valueType, *value);
            break;
        default: break;
        }
    }
    return 0;
}

int setDeltaHdrItemNull(const DeltaHdrItem &item, DeltaItemValue &out, DeltaValue *value) {
    out = DeltaItemValue{};
    if (item.type == DT_VALUE && value) *value = DeltaValue{};
    return 0;
}

// Reads up to byte 1360, where ExtendedUnits ends, so the buffer must hold the whole header. The
// order is fixed at big-endian whatever the Endian item says.
void decodeDeltaHeader(const unsigned char *bytes, DeltaFileHeader &hdr) {
    for (int k = 0; k < DH_COUNT; k++) {
        const DeltaHdrItem &item = deltaHdrList1_1[k];
        getDeltaHdrItem(item, hdr.items[k], bytes + item.byteOffset, 1);
    }
}

void decodeDeltaParm(const unsigned char *bytes, int bigEndian, DeltaParmRecord &rec) {
    // readValue fills a single field, so text or numbers from the previous record would otherwise
    // remain.
    rec.value = DeltaValue{};
    int valueType = -1;
    for (int k = 0; k < DPV_COUNT; k++) {
        const DeltaHdrItem &item = deltaParmValList1_1[k];
        getDeltaHdrItem(item, rec.items[k], bytes + item.byteOffset, bigEndian, valueType, &rec.value);
        // Takes effect from the next row on, which is Value. If Value came before ValueType in the
        // table, it would be decoded as type -1 and stay empty.
        if (k == DPV_ValueType) valueType = static_cast<int>(rec.items[k].ints[0]);
    }
}

int showDeltaHdrItem(FILE *out, const DeltaHdrItem &item, const DeltaItemValue &v, int dimCount,
                     const DeltaValue *value, int valueType, bool unitsUsed) {
    // A count of 8 marks a per-axis item. The clamp matters because dimCount comes from a file
    // byte that can be as large as 255. Raw integers and unit codes are still printed for all
    // elements; the limit applies to text, floating-point values and names.
    const int n = item.count == DELTA_MAX_DIM ? std::clamp(dimCount, 0, DELTA_MAX_DIM) : item.count;
    std::fprintf(out, "%-24s ", label(item.name, item.count).c_str());
    switch (item.type) {
    case DT_CHARS:
        // Prints character codes joined by commas, with 0 for an empty text. The cast keeps codes
        // above 127 positive.
        for (const std::string &t : v.text) {
            std::fprintf(out, " ");
            if (t.empty()) std::fprintf(out, "0");
            for (size_t c = 0; c < t.size(); c++)
                std::fprintf(out, "%s%d", c ? "," : "", static_cast<unsigned char>(t[c]));
        }
        std::fprintf(out, "\n");
        break;
    case DT_TEXT:
        for (int e = 0; e < n && e < static_cast<int>(v.text.size()); e++)
            std::fprintf(out, " \"%s\"", v.text[e].c_str());
        std::fprintf(out, "\n");
        break;
    case DT_WORD32:
        for (int e = 0; e < n && e < static_cast<int>(v.dbl.size()); e++) std::fprintf(out, " %.7e", v.dbl[e]);
        std::fprintf(out, "\n");
        break;
    case DT_DOUBLE:
        for (int e = 0; e < n && e < static_cast<int>(v.dbl.size()); e++) std::fprintf(out, " %.11e", v.dbl[e]);
        std::fprintf(out, "\n");
        break;
    case DT_TIME:
        // Shows month name, day, year, then hour, minute and second; the raw ticks in t[3] are
        // left out.
        for (const auto &t : v.time)
            std::fprintf(out, " %s/%d/%d %d:%d %d\n", getNameStrByVal(monthList, t[1]), t[2], t[0], t[4], t[5], t[6]);
        break;
    // One item makes two lines: type codes with names and powers such as Hz^1, then the scales
    // under the fixed label DataScale, whichever item is shown.
    case DT_UNIT: {
        for (const DeltaUnit &u : v.units) std::fprintf(out, " %d", u.type);
        std::fprintf(out, " (");
        for (int e = 0; e < n && e < static_cast<int>(v.units.size()); e++)
            std::fprintf(out, "%s%s^%d", e ? " " : "", getNameStrByVal(jeolUnitTypeList, v.units[e].type),
                         v.units[e].power);
        std::fprintf(out, ")\n");
        std::fprintf(out, "%-24s ", label("DataScale", item.count).c_str());
        for (const DeltaUnit &u : v.units) std::fprintf(out, " %d", u.scale);
        std::fprintf(out, " (");
        for (int e = 0; e < n && e < static_cast<int>(v.units.size()); e++)
            std::fprintf(out, "%s%s", e ? " " : "", getNameStrByVal(jeolUnitScaleList, v.units[e].scale));
        std::fprintf(out, ")\n");
        break;
    }
    case DT_EXTUNITS:
        // Without units in use, each element is reduced to a single 0.
        if (!unitsUsed) {
            for (size_t e = 0; e < v.ext.size(); e++) std::fprintf(out, " 0");
            std::fprintf(out, "\n");
            break;
        }
        for (const auto &x : v.ext) {
            std::fprintf(out, "EExp: %d\n", x[0]);
            for (int u = 0; u < 5; u++) {
                int type = x[1 + 3 * u], power = x[2 + 3 * u], scale = x[3 + 3 * u];
                std::fprintf(out, " EUnit %d: Unit %2d (%s) Scale % 2d (%s) Exp %d\n", u + 1, type,
                             getNameStrByVal(jeolUnitTypeList, type), scale, getNameStrByVal(jeolUnitScaleList, scale),
                             power);
            }
        }
        break;
    case DT_VALUE: {
        // A missing record prints as the defaults, an empty text or zeros, rather than being
        // dereferenced.
        const DeltaValue val = value ? *value : DeltaValue{};
        switch (valueType) {
        case 0: std::fprintf(out, " %s\n", val.text.c_str()); break;
        case 1: std::fprintf(out, " %d\n", val.integer); break;
        case 2: std::fprintf(out, " %.11e\n", val.dbl); break;
        case 3: std::fprintf(out, " %.11e %.11e\n", val.complex[0], val.complex[1]); break;
        case 4: std::fprintf(out, " %d (%s)\n", val.infinity, getNameStrByVal(jeolInfList, val.infinity)); break;
        default: std::fprintf(out, " (UnknownType)\n"); break;
        }
        break;
    }
    // All integer-like types end up here: first every stored number, then, if the row has a name
    // list, the names of the first n in brackets.
    default:
        for (int64_t x : v.ints) std::fprintf(out, " %lld", static_cast<long long>(x));
        if (item.names) {
            std::fprintf(out, " (");
            for (int e = 0; e < n && e < static_cast<int>(v.ints.size()); e++)
                std::fprintf(out, "%s%s", e ? " " : "", getNameStrByVal(item.names, static_cast<double>(v.ints[e])));
            std::fprintf(out, ")");
        }
        std::fprintf(out, "\n");
        break;
    }
    return 0;
}

void showDeltaHeader(FILE *out, const DeltaFileHeader &hdr) {
    const int dims = static_cast<int>(hdr.i(DH_DataDimensionNumber));
    bool unitsUsed = false;
    // A single nonzero UnitLocation entry is enough to have the extended units printed in full.
    for (int64_t u : hdr.items[DH_UnitLocation].ints) unitsUsed = unitsUsed || u != 0;
    for (int k = 0; k < DH_COUNT; k++)
        showDeltaHdrItem(out, deltaHdrList1_1[k], hdr.items[k], dims, nullptr, -1, unitsUsed);
}

void showDeltaParm(FILE *out, const DeltaParmRecord &rec) {
    std::fprintf(out, "\n");
    // A record that was never decoded has no type; -1 then shows its value as (UnknownType).
    const int valueType =
        static_cast<int>(rec.items[DPV_ValueType].ints.empty() ? -1 : rec.items[DPV_ValueType].ints[0]);
    // The dimension count of 0 hides nothing, because no parameter item has a count of 8; Units,
    // the longest, has 5.
    for (int k = 0; k < DPV_COUNT; k++)
        showDeltaHdrItem(out, deltaParmValList1_1[k], rec.items[k], 0, &rec.value, valueType);
}

// headerFlag also numbers the values from 1; without it they follow each other bare. No line break
// is written after them. The byte order is fixed at big-endian, whatever order the data has.
int showDeltaRuler(FILE *out, const unsigned char *values, int count, int rulerNumber, int headerFlag) {
    if (headerFlag) std::fprintf(out, "Ruler%d %d:\n", rulerNumber, count);
    for (int i = 0; i < count; i++) {
        double d = readDouble(values + 8 * i, 1);
        if (headerFlag)
            std::fprintf(out, " %5d % e", i + 1, d);
        else
            std::fprintf(out, " % e", d);
    }
    return 0;
}

// Works as a check on the table because items that share another item's byte, DataFormat and
// Reserved2, are listed with 0 bytes. It adds sizes only: a wrong offset, or two size errors that
// cancel out, would not show.
int deltaHdrByteTally() {
    int sum = 0;
    for (const DeltaHdrItem &item : deltaHdrList1_1) sum += item.bytes;
    return sum;
}

}  // namespace vl
