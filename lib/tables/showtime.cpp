/*
 * Formats the current local time by a strftime pattern; a result that does not fit becomes an
 * empty text.
 */
#include <ctime>

#include "tables/gdbfile.h"

namespace vl {

int showTime(char *buffer, const char *format) {
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    if (strftime(buffer, GDB_TEXTLEN, format, &local) == 0) buffer[0] = '\0';
    return 0;
}

}  // namespace vl
