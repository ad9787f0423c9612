// The items of a Delta data file: the fixed 1360-byte file header, the
// parameter section's header and its parameter records, each described by a
// row of a table and decoded into typed values, and their display.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/namelist.h"

namespace vl {

constexpr int DELTA_HDR_BYTES = 1360;
constexpr int DELTA_MAX_DIM = 8;

// Item types: how an element is stored in the file.
enum DeltaType {
    DT_CHARS = 0,     // characters, shown as numbers
    DT_TEXT = 1,      // text
    DT_BITS = 2,      // one bit per element, most significant first
    DT_TWOBITS = 3,   // a 2-bit field
    DT_NIBBLES = 4,   // one 4-bit nibble per element, high nibble first
    DT_BITFIELD = 5,  // a 5-bit field
    DT_BYTE = 6,      // one byte per element
    DT_UINT16 = 7,
    DT_INT32 = 8,
    DT_INT16 = 9,
    DT_INT32B = 10,
    DT_INT64 = 11,
    DT_WORD32 = 12,  // a 32-bit float's bits
    DT_DOUBLE = 13,
    DT_TIME = 14,      // time stamp: year, month, day, ticks, hour, minute, second
    DT_UNIT = 15,      // unit: type, power, scale
    DT_EXTUNITS = 16,  // exponent, then five units
    DT_VALUE = 17,     // a parameter value, by the record's value type
};

// One row of an item table.
struct DeltaHdrItem {
    const char *name;
    int byteOffset;
    int bitOffset;  // from the most significant bit of the first byte
    int bytes;      // the whole item
    int count;      // elements
    int type;       // DeltaType
    const KeywordList *names;
};

// A decoded unit: a scale s multiplies a value by 10 to the power -3s.
struct DeltaUnit {
    int type = 0;
    int power = 0;
    int scale = 0;
};

// The decoded elements of one item; which vector is filled depends on the
// item's type. Integers are kept in full 64 bits.
struct DeltaItemValue {
    std::vector<std::string> text;
    std::vector<int64_t> ints;
    std::vector<double> dbl;  // doubles, and 32-bit words as floats
    std::vector<std::array<int, 7>> time;
    std::vector<DeltaUnit> units;
    std::vector<std::array<int, 16>> ext;  // exponent, then type, power, scale of five units
};

// A parameter record's value.
struct DeltaValue {
    std::string text;
    double dbl = 0.0;
    int integer = 0;
    int infinity = 0;
    double complex[2] = {0.0, 0.0};
};

// Name lists of the decoded values.
extern const KeywordList jeolEndianModeList[];
extern const KeywordList jeolDataTypeList[];
extern const KeywordList jeolDataFmtList[];
extern const KeywordList jeolDataSrcList[];
extern const KeywordList jeolAxisTypeList[];
extern const KeywordList jeolRulerTypeList[];
extern const KeywordList jeolParmValList[];
extern const KeywordList jeolInfList[];
extern const KeywordList jeolUnitTypeList[];
extern const KeywordList jeolUnitScaleList[];
extern const KeywordList monthList[];

// name, byte offset, bit offset, bytes, count, type, names
#define VL_DELTA_HDR_ITEMS(X)                                      \
    X(FileIdentifier, 0, 0, 8, 1, DT_TEXT, nullptr)                \
    X(Endian, 8, 0, 1, 1, DT_BYTE, jeolEndianModeList)             \
    X(MajorVersion, 9, 0, 1, 1, DT_BYTE, nullptr)                  \
    X(MinorVersion, 10, 0, 2, 1, DT_UINT16, nullptr)               \
    X(DataDimensionNumber, 12, 0, 1, 1, DT_BYTE, nullptr)          \
    X(DataDimensionExist, 13, 0, 1, 8, DT_BITS, nullptr)           \
    X(DataType, 14, 0, 1, 1, DT_TWOBITS, jeolDataTypeList)         \
    X(DataFormat, 14, 2, 0, 1, DT_BITFIELD, jeolDataFmtList)       \
    X(Instrument, 15, 0, 1, 1, DT_BYTE, jeolDataSrcList)           \
    X(Translate, 16, 0, 8, 8, DT_BYTE, nullptr)                    \
    X(DataAxisType, 24, 0, 8, 8, DT_BYTE, jeolAxisTypeList)        \
    X(DataUnits, 32, 0, 16, 8, DT_UNIT, nullptr)                   \
    X(Title, 48, 0, 124, 1, DT_TEXT, nullptr)                      \
    X(DataAxisRanged, 172, 0, 4, 8, DT_NIBBLES, jeolRulerTypeList) \
    X(DataPoints, 176, 0, 32, 8, DT_INT32, nullptr)                \
    X(DataOffsetStart, 208, 0, 32, 8, DT_INT32, nullptr)           \
    X(DataOffsetStop, 240, 0, 32, 8, DT_INT32, nullptr)            \
    X(DataAxisStart, 272, 0, 64, 8, DT_DOUBLE, nullptr)            \
    X(DataAxisStop, 336, 0, 64, 8, DT_DOUBLE, nullptr)             \
    X(CreationTime, 400, 0, 4, 1, DT_TIME, nullptr)                \
    X(RevisionTime, 404, 0, 4, 1, DT_TIME, nullptr)                \
    X(NodeName, 408, 0, 16, 1, DT_TEXT, nullptr)                   \
    X(Site, 424, 0, 128, 1, DT_TEXT, nullptr)                      \
    X(Author, 552, 0, 128, 1, DT_TEXT, nullptr)                    \
    X(Comment, 680, 0, 128, 1, DT_TEXT, nullptr)                   \
    X(DataAxisTitles, 808, 0, 256, 8, DT_TEXT, nullptr)            \
    X(BaseFreq, 1064, 0, 64, 8, DT_DOUBLE, nullptr)                \
    X(ZeroPoint, 1128, 0, 64, 8, DT_DOUBLE, nullptr)               \
    X(Reversed, 1192, 0, 8, 8, DT_BITS, nullptr)                   \
    X(Reserved1, 1200, 0, 3, 1, DT_CHARS, nullptr)                 \
    X(AnnotationValid, 1203, 0, 1, 1, DT_BITS, nullptr)            \
    X(Reserved2, 1203, 1, 0, 7, DT_BITS, nullptr)                  \
    X(HistoryUsed, 1204, 0, 4, 1, DT_INT32, nullptr)               \
    X(HistoryLength, 1208, 0, 4, 1, DT_INT32, nullptr)             \
    X(ParamStart, 1212, 0, 4, 1, DT_INT32, nullptr)                \
    X(ParamLength, 1216, 0, 4, 1, DT_INT32, nullptr)               \
    X(ListStart, 1220, 0, 32, 8, DT_INT32, nullptr)                \
    X(ListLength, 1252, 0, 32, 8, DT_INT32, nullptr)               \
    X(DataStart, 1284, 0, 4, 1, DT_INT32, nullptr)                 \
    X(DataLength, 1288, 0, 8, 1, DT_INT64, nullptr)                \
    X(ContextStart, 1296, 0, 8, 1, DT_INT64, nullptr)              \
    X(ContextLength, 1304, 0, 4, 1, DT_INT32, nullptr)             \
    X(AnnoteStart, 1308, 0, 8, 1, DT_INT64, nullptr)               \
    X(AnnoteLength, 1316, 0, 4, 1, DT_INT32, nullptr)              \
    X(TotalSize, 1320, 0, 8, 1, DT_INT64, nullptr)                 \
    X(UnitLocation, 1328, 0, 8, 8, DT_BYTE, nullptr)               \
    X(ExtendedUnits, 1336, 0, 24, 2, DT_EXTUNITS, nullptr)

#define VL_DELTA_PARM_HDR_ITEMS(X)              \
    X(ParamSize, 0, 0, 4, 1, DT_INT32, nullptr) \
    X(LowIndex, 4, 0, 4, 1, DT_INT32, nullptr)  \
    X(HighIndex, 8, 0, 4, 1, DT_INT32, nullptr) \
    X(ParamTotalSize, 12, 0, 4, 1, DT_INT32, nullptr)

// In decoding order: the value type must be known before the value.
#define VL_DELTA_PARM_VAL_ITEMS(X)                       \
    X(Name, 36, 0, 28, 1, DT_TEXT, nullptr)              \
    X(ValueType, 32, 0, 4, 1, DT_INT32, jeolParmValList) \
    X(Value, 16, 0, 16, 1, DT_VALUE, nullptr)            \
    X(Class, 0, 0, 4, 1, DT_CHARS, nullptr)              \
    X(Units, 6, 0, 10, 5, DT_UNIT, nullptr)              \
    X(UnitScale, 4, 0, 2, 1, DT_INT16, nullptr)

#define VL_DELTA_ENUM(name, ...) DH_##name,
enum DeltaHdrId { VL_DELTA_HDR_ITEMS(VL_DELTA_ENUM) DH_COUNT };
#undef VL_DELTA_ENUM
#define VL_DELTA_ENUM(name, ...) DPH_##name,
enum DeltaParmHdrId { VL_DELTA_PARM_HDR_ITEMS(VL_DELTA_ENUM) DPH_COUNT };
#undef VL_DELTA_ENUM
#define VL_DELTA_ENUM(name, ...) DPV_##name,
enum DeltaParmValId { VL_DELTA_PARM_VAL_ITEMS(VL_DELTA_ENUM) DPV_COUNT };
#undef VL_DELTA_ENUM

extern const DeltaHdrItem deltaHdrList1_1[DH_COUNT];
extern const DeltaHdrItem deltaParmHdrList1_1[DPH_COUNT];
extern const DeltaHdrItem deltaParmValList1_1[DPV_COUNT];

constexpr int DELTA_PARM_HDR_BYTES = 16;
constexpr int DELTA_PARM_RECORD_MIN = 64;

// Decoded tables: one value per row of the matching item table.
struct DeltaFileHeader {
    std::array<DeltaItemValue, DH_COUNT> items;
    int64_t i(DeltaHdrId id, int element = 0) const;
    double d(DeltaHdrId id, int element = 0) const;
    const std::string &text(DeltaHdrId id, int element = 0) const;
    const DeltaUnit &unit(DeltaHdrId id, int element = 0) const;
};

struct DeltaParmRecord {
    std::array<DeltaItemValue, DPV_COUNT> items;
    DeltaValue value;
};

// Decodes one item from `bytes`, which points at the item's byte offset;
// `bigEndian` 1 reads numbers most significant byte first (time stamps are
// always read so). A value item takes its type from `valueType` and fills
// `value`. 0.
int getDeltaHdrItem(const DeltaHdrItem &item, DeltaItemValue &out, const unsigned char *bytes, int bigEndian,
                    int valueType = -1, DeltaValue *value = nullptr);

// Clears an item's decoded storage (and the value record of a value item). 0.
int setDeltaHdrItemNull(const DeltaHdrItem &item, DeltaItemValue &out, DeltaValue *value = nullptr);

// Prints one decoded item; `dimCount` limits the elements shown of per-axis
// items (count 8). A value item is shown by `valueType`; extended units are
// shown in full only when `unitsUsed`. 0.
int showDeltaHdrItem(FILE *out, const DeltaHdrItem &item, const DeltaItemValue &v, int dimCount,
                     const DeltaValue *value = nullptr, int valueType = -1, bool unitsUsed = true);

// Prints every file-header item, and one parameter record after an empty line.
void showDeltaHeader(FILE *out, const DeltaFileHeader &hdr);
void showDeltaParm(FILE *out, const DeltaParmRecord &rec);

// Decodes all 48 items of a 1360-byte file header (big-endian).
void decodeDeltaHeader(const unsigned char *bytes, DeltaFileHeader &hdr);

// Decodes one parameter record (ParamSize bytes, at least 64) in the data
// byte order.
void decodeDeltaParm(const unsigned char *bytes, int bigEndian, DeltaParmRecord &rec);

// Prints `count` 8-byte big-endian doubles, with the ruler line first when
// `headerFlag` is set. 0.
int showDeltaRuler(FILE *out, const unsigned char *values, int count, int rulerNumber, int headerFlag);

// The sum of the file-header items' byte sizes, which must be 1360.
int deltaHdrByteTally();

}  // namespace vl
