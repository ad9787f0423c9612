// Handle texts: how the shell's commands pass native buffers and objects
// through Tcl.
//
// A typed handle (PtrName) is "[*]PPPSSS_ADDRESS": a three-letter type
// prefix, the element size as three digits, an underscore and the address
// in decimal, such as flt004_140737488355328. The fields are fixed in
// width; the optional leading "*" selects a command's form without an
// offset. An object handle (HandleText) is the bare decimal address; an
// empty text or one that begins with "." names no object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/memory.h"
#include "core/namelist.h"

namespace vl {

// Element types by name, by prefix, and element sizes by prefix, each ended
// by a row without a name. Names and prefixes match without regard to case.
extern const KeywordList *const ptrNameList;
extern const KeywordList *const ptrPrefixList;
extern const KeywordList *const ptrSizeList;

// Longest PtrName and HandleText, without the terminator.
constexpr size_t PTR_NAME_LENGTH = 27;
constexpr size_t HANDLE_TEXT_LENGTH = 20;

// Writes the handle of the address with the type's prefix and size; 1 (and
// nothing written) when the type has no prefix or the prefix no size.
int buildPtrName(char *text, const void *address, int typeCode);

// Reads a handle. The outs are reset first (null, -1, 0); the first bad
// field is reported on standard error and gives 1. A missing text gives 1
// silently.
int parsePtrName(const char *text, void **address, int *typeCode, int *elementSize);

// Reads a handle through which the caller reads or writes: besides parsing,
// its address must lie inside a live block of the memory tally, so that a
// plain number, a stale handle or one stepped past its buffer is refused
// ("Pointer Error: <text> names no live buffer.") instead of being used.
// The block is that of the memory tally (its start and size, and the room
// from the address to its end). Address 0 is accepted as no buffer (an
// empty block). 1 after the message.
int parseLivePtrName(const char *text, void **address, int *typeCode, int *elementSize, TallyBlock *block);

// An object handle: the address, or null for a missing text, one that
// begins with "." or one that does not begin with a number.
void *str2ptr(const char *text);
int Ptr2str(const void *address, char *text);

// The element size of a type code through its prefix, or -1.
int ptrTypeSize(int typeCode);

}  // namespace vl
