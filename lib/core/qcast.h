// Typed elements: the element type codes of buffers and handles, reading and
// printing single elements, whole-buffer casts and strided moves, double to
// float packing, hexadecimal text, and the current local time.
#pragma once

#include <cstdint>

namespace vl {

// Element type codes (the `dataType` of buffers and handles).
enum DataType : int {
    typePtr = 0,    // unsigned 64-bit integer (an address)
    typeChar = 1,   // signed 8-bit
    typeInt = 2,    // signed 32-bit
    typeShort = 3,  // signed 16-bit
    typeLong = 4,   // signed 64-bit
    typeFloat = 5,
    typeDouble = 6,
    typeByte = 16,   // unsigned 8-bit shown as a number
    typeUChar = 17,  // unsigned 8-bit shown as a character
    typeUInt = 18,
    typeUShort = 19,
    typeULong = 20,
};

// Size in bytes of one element, or -1 for a code that is not a type.
int dataTypeSize(int type);

// Single elements. Results: 0 done, 1 unknown type code, 2 nothing could be
// read from the text (str2val; the element is left unchanged) or the format
// cannot print one element (val2strFmt: it may hold at most one conversion,
// and no %s, %n or '*'). Texts hold at most 1024 characters with the NUL.
int str2val(const char *text, void *element, int type);
int val2str(const void *element, char *text, int type);
int val2strFmt(const void *element, char *text, int type, const char *format);

// Converts n elements by value (integers wrap to the destination's width,
// floating values truncate toward zero into integers). The size arguments are
// not read: the type codes fix the sizes. 1 for an unknown source or
// destination type; nothing is done for absent buffers or n <= 0. The
// destination may share storage with the source when its elements are no
// larger.
int vvqCast64(void *dst, int dstType, int dstSize, const void *src, int srcType, int srcSize, int64_t n);
// Copies vectorCount x pointCount elements of one type: element (v, p) goes
// from src[v*srcVectorStep + p*srcPointStep] to dst[v*dstVectorStep +
// p*dstPointStep], steps in elements.
int vvqMoveN64(void *dst, int64_t dstPointStep, int64_t dstVectorStep, const void *src, int64_t srcPointStep,
               int64_t srcVectorStep, int64_t pointCount, int64_t vectorCount, int type);
// The cast from unsigned 8-bit sources.
void qCastUChr(void *dst, int dstType, const void *src, int64_t n);
// Packs n doubles into floats at the front of the same buffer.
int vDbl2Flt_64(void *buffer, int64_t n);

// Two upper-case hexadecimal digits per byte, then a NUL.
int bin2hex(char *text, const void *bytes, int n);
int bin2hex64(char *text, const void *bytes, int64_t n);
// Two digits per byte, high digit first; characters that are not digits
// count as 0, and a text that ends early gives 0 for the missing digits.
int hex2bin(void *bytes, const char *text, int n);
int hex2bin64(void *bytes, const char *text, int64_t n);

// Month 1-12, day, full year, hour 0-23, minute, second of the local time
// into each variable that is given.
int getTime(int *month, int *day, int *year, int *hour, int *minute, int *second);
// Loading code at run time is not offered: always 0.
int dlIsOk();

}  // namespace vl
