// Decimal text of an integer into a bounded buffer.
#pragma once

namespace vl {

// Writes value into out (room for size bytes); the number of characters, or
// 0 with the empty text when it does not fit.
int intToStr(int value, char *out, int size);

}  // namespace vl
