// Data-file units: files and commands opened by a macro, raw transfers
// between them and arrays, headers read with byte-order repair, header
// parameters and unit conversions along an axis.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "core/dataio.h"
#include "format/fdataio.h"
#include "format/fdatap.h"
#include "format/specunit.h"
#include "macro/calls.h"

namespace vl::mlang {

namespace {

constexpr int64_t HEADER_BYTES = 2048;
constexpr int64_t HEADER_WORDS = 512;

bool hasSlot(int64_t unit) { return unit >= 0 && unit < CallState::UNIT_COUNT; }

// The header array of the parameter calls: at least 512 floats.
float *headerArray(MSymbol *sp) {
    checkArrays({sp});
    if (wordsOf(sp) < HEADER_WORDS) execerror("FDATA Array length out of bounds:", sp->name);
    return floats(sp);
}

int dimOf(double v) { return static_cast<int>(countOf(v)); }

// A raw transfer's array and byte count: a count beyond the array's
// storage would read or write past it.
void checkBytes(MSymbol *sp, int64_t bytes) {
    checkArrays({sp});
    const int64_t storage = sp->elemType == CHAR ? sp->size : 4 * sp->size;
    if (bytes < 0 || bytes > storage) execerror("Array length out of bounds:", sp->name);
}

struct Transfer {
    int fd;
    MSymbol *array;
    int64_t bytes;
};

Transfer popTransfer(Machine &m) {
    MSymbol *sp = m.popSym();
    const int64_t bytes = countOf(m.popVal());
    const int fd = static_cast<int>(countOf(m.popVal()));
    checkBytes(sp, bytes);
    return {fd, sp, bytes};
}

}  // namespace

FILE *dUnit(Machine &m, double unit) {
    const int64_t u = countOf(unit);
    return hasSlot(u) ? callState(m).units[u] : nullptr;
}

void dOpen(Machine &m) {
    const std::string mode = textOf(m.popSym());
    const std::string name = textOf(m.popSym());
    int fd = -1;
    const int status = dataOpen2(name.c_str(), &fd, mode.c_str());
    CallState &calls = callState(m);
    // What was opened is closed before the failure is reported, so that a
    // macro that goes on after the error leaves no descriptor behind.
    if (!hasSlot(fd)) {
        if (fd >= 0) close(fd);
        execerror("Open failed, bad file unit:", name);
    }
    if (status != 0) {
        close(fd);
        return m.push(-1.0);
    }
    // The stream reads or writes as the descriptor allows.
    const int access = fcntl(fd, F_GETFL) & O_ACCMODE;
    FILE *stream = fdopen(fd, access == O_RDONLY ? "r" : (access == O_WRONLY ? "w" : "r+"));
    if (!stream) {
        close(fd);
        execerror("Open failed, bad file unit:", name);
    }
    if (calls.units[fd]) std::fclose(calls.units[fd]);
    calls.units[fd] = stream;
    m.push(fd);
}

void dClose(Machine &m) {
    const int64_t unit = countOf(m.popVal());
    CallState &calls = callState(m);
    int status = 0;
    if (hasSlot(unit) && calls.units[unit] && unit > 0) {
        // The stream owns the descriptor: closing it flushes and closes both.
        status = std::fclose(calls.units[unit]) == 0 ? 0 : 1;
        calls.units[unit] = nullptr;
    } else {
        if (hasSlot(unit) && calls.units[unit]) {
            std::fflush(calls.units[unit]);
            calls.units[unit] = nullptr;
        }
        status = dataClose(static_cast<int>(unit));
    }
    m.push(status);
}

void dSeek(Machine &m) {
    const int64_t offset = countOf(m.popVal());
    const int fd = static_cast<int>(countOf(m.popVal()));
    if (FILE *stream = dUnit(m, fd)) std::fflush(stream);
    m.push(DataPos(fd, offset));
}

void dReadHdr(Machine &m) {
    MSymbol *sp = m.popSym();
    const double blocking = m.popVal();
    const int fd = static_cast<int>(countOf(m.popVal()));
    checkBytes(sp, 0);
    if ((sp->elemType == CHAR ? sp->size : 4 * sp->size) < HEADER_BYTES)
        execerror("Array length out of bounds:", sp->name);
    int swapped = 0;
    const int status = blocking != 0.0 ? readHdrB(fd, floats(sp), 0, 0, &swapped) : readHdr(fd, floats(sp), &swapped);
    m.push(status != 0 ? -1.0 : (swapped ? 1.0 : 0.0));
}

void dRead(Machine &m) {
    const Transfer t = popTransfer(m);
    m.push(t.bytes == 0 ? 0 : DataRead(t.fd, t.array->data, t.bytes));
}

// The bytes arrive as stored, whatever the byte-swap flag says.
void dReadB(Machine &m) {
    const Transfer t = popTransfer(m);
    const int swap = getByteSwapFlag();
    setByteSwapFlag(0);
    const int status = t.bytes == 0 ? 0 : DataReadB(t.fd, t.array->data, t.bytes, 0, 0);
    setByteSwapFlag(swap);
    m.push(status);
}

void dWrite(Machine &m) {
    const Transfer t = popTransfer(m);
    if (FILE *stream = dUnit(m, t.fd)) std::fflush(stream);
    m.push(t.bytes == 0 ? 0 : DataWrite(t.fd, t.array->data, t.bytes));
}

void dWriteB(Machine &m) {
    const Transfer t = popTransfer(m);
    if (FILE *stream = dUnit(m, t.fd)) std::fflush(stream);
    m.push(t.bytes == 0 ? 0 : DataWriteB(t.fd, t.array->data, t.bytes, 0, getDefTimeout()));
}

void getParmM(Machine &m) {
    MSymbol *sp = m.popSym();
    const int dim = dimOf(m.popVal());
    const int code = dimOf(m.popVal());
    m.push(getParm(headerArray(sp), code, dim));
}

void setParmM(Machine &m) {
    MSymbol *sp = m.popSym();
    const int dim = dimOf(m.popVal());
    const float value = single(m.popVal());
    const int code = dimOf(m.popVal());
    m.push(setParm(headerArray(sp), code, dim, value));
}

void pnt2specM(Machine &m) {
    const std::string unit = textOf(m.popSym());
    MSymbol *sp = m.popSym();
    const float point = single(m.popVal());
    const int dim = dimOf(m.popVal());
    m.push(rPnt2spec(headerArray(sp), dim, unit.c_str(), point));
}

void spec2pntM(Machine &m) {
    const std::string text = textOf(m.popSym());
    MSymbol *sp = m.popSym();
    const int dim = dimOf(m.popVal());
    m.push(spec2rPnt(headerArray(sp), dim, text.c_str()));
}

}  // namespace vl::mlang
