// What the buffer commands share beyond the command frame: handles read from
// words and flags, float handles for new buffers, and the series layout of a
// buffer that holds several vectors.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/memory.h"
#include "tcl/tclcmd.h"

namespace vl::shell {

// The address of a handle word; null when the word is absent, does not
// parse or names no live buffer (the parser has reported it), or names
// address 0. With a block, the live block that holds the address is stored
// there (an empty block for null).
float *handleAddress(const char *text, TallyBlock *block = nullptr);

// The same for the word after a flag; null when the flag is absent.
float *flagHandle(const Words &w, const char *flag, TallyBlock *block = nullptr);

// Whether `count` elements of `elementBytes` bytes each, from the address
// that the block was found for, lie inside it (a count of 0 or less always
// does).
bool holds(const TallyBlock &block, int64_t count, int64_t elementBytes = 4);

// Whether the elements first .. last (element numbers from the address, may
// be negative) lie inside the block.
bool holdsSpan(const TallyBlock &block, int64_t first, int64_t last, int64_t elementBytes = 4);

// The float handle of an address into text (PTR_NAME_LENGTH + 1 bytes);
// false when it cannot be built.
bool floatHandle(char *text, const void *address);

// A flag that chooses a mode of a command: of a table of them, the first
// present among the words wins, `otherwise` when none is.
struct FlagMode {
    const char *flag;
    int mode;
};
int firstFlagMode(const Words &w, std::span<const FlagMode> table, int otherwise);

// The element type of a type name (any case), or -1 after "Pointer Error:
// bad type <name>." when the name is not one.
int typeByName(const char *name);

// Hands a block to the script: it belongs to the script from now on
// (sysFree releases it) and the buffer object is left empty.
float *adoptFloats(TalliedBuffer<float> &block);

// The white-space separated words of a text read as numbers (a word that
// is not a number reads as 0).
std::vector<float> floatTokens(const char *text);

// A buffer of V vectors of E points: point e of vector v at element
// v vJump + e eJump.
struct Series {
    int eCount = 0;
    int64_t eJump = 1;
    int64_t vCount = 1;
    int64_t vJump = 0;

    float *vector(float *buffer, int64_t v) const { return buffer + v * vJump; }

    // Whether every point of every vector lies inside the block of a buffer.
    bool fits(const TallyBlock &block) const;
};

// -eCount, then -eJump, -vCount and -vJump, whose default is the E given.
Series readSeries(const Words &w);

}  // namespace vl::shell
