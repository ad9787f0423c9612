/*
 * Lays out the bytes of a file in memory from a Jdf description: a 1360-byte header, then
 * parameter records, lists and data words, with each section's offset and length written back into
 * the header. Header numbers and lists are big-endian whatever f.little says; parameters and data
 * follow that flag. The sections are built in order because the default data start depends on how
 * far the earlier ones reached. smxIndex stands apart and computes where a point of a blocked
 * array is stored.
 */
#include "jdffile.h"

#include <cstring>

namespace vltest {

namespace {

struct Writer {
    std::vector<uint8_t> &b;
    // Grows the buffer with zero bytes when the field ends past it and never shrinks it, so fields
    // can be written in any order. Big-endian 0x0102 in two bytes shifts by 8, then 0, giving 01
    // 02; little-endian gives 02 01.
    void put(size_t at, uint64_t v, int bytes, bool little) {
        if (b.size() < at + bytes) b.resize(at + bytes);
        for (int i = 0; i < bytes; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * (little ? i : bytes - 1 - i)));
    }
    void dbl(size_t at, double d, bool little) {
        uint64_t u;
        std::memcpy(&u, &d, 8);
        put(at, u, 8, little);
    }
    void flt(size_t at, float f, bool little) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        put(at, u, 4, little);
    }
    // Cuts longer text at length and pads shorter text with fill; text that fills the field gets
    // no terminator.
    void text(size_t at, const std::string &t, size_t length, char fill = '\0') {
        if (b.size() < at + length) b.resize(at + length);
        for (size_t i = 0; i < length; i++) b[at + i] = static_cast<uint8_t>(i < t.size() ? t[i] : fill);
    }
};

// Packs two signed nibbles; the mask keeps the low four bits of the two's complement, so scale -1
// with power 1 gives 0xF1.
uint8_t unitByte(int scale, int power) { return static_cast<uint8_t>((scale & 15) << 4 | (power & 15)); }

}  // namespace

std::vector<uint8_t> buildJdf(const Jdf &f) {
    std::vector<uint8_t> b(1360, 0);
    Writer w{b};
    w.text(0, "JEOL.NMR", 8);
    b[8] = f.little ? 1 : 0;
    b[9] = 1;
    w.put(10, 2, 2, false);
    b[12] = static_cast<uint8_t>(f.axes.size());
    // The type takes the top two bits and the format the low five: type 1 with format 2 gives
    // 0x42.
    b[14] = static_cast<uint8_t>(f.dataType << 6 | (f.format & 31));
    b[15] = 25;
    for (size_t k = 0; k < f.axes.size(); k++) {
        const JdfAxis &a = f.axes[k];
        // One flag per axis from the top bit down, so two axes leave 0xC0.
        b[13] |= static_cast<uint8_t>(0x80 >> k);
        b[24 + k] = static_cast<uint8_t>(a.type);
        b[32 + 2 * k] = unitByte(a.unitScale, a.unitPower);
        b[33 + 2 * k] = static_cast<uint8_t>(a.unitType);
        // The per-axis tables have eight slots each (176 to 207 here), so a ninth axis would spill
        // into the next table.
        w.put(176 + 4 * k, a.points, 4, false);
        w.put(208 + 4 * k, a.first, 4, false);
        w.put(240 + 4 * k, a.last, 4, false);
        w.dbl(272 + 8 * k, a.start, false);
        w.dbl(336 + 8 * k, a.stop, false);
        w.text(808 + 32 * k, a.title, 32);
        w.dbl(1064 + 8 * k, a.baseFreq, false);
        w.dbl(1128 + 8 * k, a.zeroPoint, false);
    }
    std::memcpy(&b[400], f.created, 4);
    b[1192] = static_cast<uint8_t>(f.reversed);
    w.put(1208, f.historyLength, 4, false);

    // Parameters.
    std::vector<uint8_t> parms(16, 0);
    if (f.paramStart) {
        Writer p{parms};
        p.put(0, 64, 4, f.little);
        p.put(4, 0, 4, f.little);
        p.put(8, f.parms.size(), 4, f.little);
        // Counts the records alone, while the header entry at 1216 also includes these 16 leading
        // bytes: two records give 128 here and 144 there.
        p.put(12, 64 * f.parms.size(), 4, f.little);
        for (size_t r = 0; r < f.parms.size(); r++) {
            const JdfParm &q = f.parms[r];
            const size_t at = 16 + 64 * r;
            p.put(at + 4, static_cast<uint64_t>(q.unitScale), 2, f.little);
            // The put above reached only at + 6; the full record must exist before the next two
            // lines index it directly.
            parms.resize(at + 64);
            parms[at + 6] = unitByte(q.prefix, q.unitPower);
            parms[at + 7] = static_cast<uint8_t>(q.unitType);
            // The value slot is 16 bytes: text fills it with blanks, numbers leave the rest zero.
            // An integer passes through int64_t so that a negative value keeps its two's
            // complement bits.
            if (q.valueType == 0)
                p.text(at + 16, q.text, 16, ' ');
            else if (q.valueType == 1)
                p.put(at + 16, static_cast<uint64_t>(static_cast<int64_t>(q.value)), 4, f.little);
            else
                p.dbl(at + 16, q.value, f.little);
            p.put(at + 32, static_cast<uint64_t>(q.valueType), 4, f.little);
            p.text(at + 36, q.name, 28, ' ');
        }
        w.put(1212, f.paramStart, 4, false);
        w.put(1216, parms.size(), 4, false);
        // The insert needs paramStart to lie within b. It shifts whatever follows, so it has to
        // precede the lists and data, which are written at absolute offsets.
        if (b.size() < static_cast<size_t>(f.paramStart)) b.resize(f.paramStart);
        b.insert(b.begin() + f.paramStart, parms.begin(), parms.end());
    }

    for (size_t i = 0; i < f.lists.size(); i++) {
        const JdfList &l = f.lists[i];
        w.put(1220 + 4 * i, l.start, 4, false);
        w.put(1252 + 4 * i, 8 * l.values.size(), 4, false);
        for (size_t v = 0; v < l.values.size(); v++) w.dbl(l.start + 8 * v, l.values[v], false);
    }

    const int wordBytes = f.dataType == 0 ? 8 : 4;
    // Rounds up to a multiple of 16: a size of 1500 gives 1504, and 1360 stays as it is.
    const size_t dataStart = f.dataStart ? f.dataStart : (b.size() + 15) / 16 * 16;
    const size_t dataLength = wordBytes * f.words.size();
    b.resize(dataStart);
    for (size_t i = 0; i < f.words.size(); i++) {
        if (wordBytes == 8)
            w.dbl(dataStart + 8 * i, f.words[i], f.little);
        else
            w.flt(dataStart + 4 * i, static_cast<float>(f.words[i]), f.little);
    }
    w.put(1284, dataStart, 4, false);
    // The delta falsifies only this header entry, not the data; the sum is signed so that a
    // negative delta can shorten it.
    w.put(1288, static_cast<uint64_t>(static_cast<int64_t>(dataLength) + f.dataLengthDelta), 8, false);
    w.put(1296, b.size(), 8, false);  // context: empty, at the end
    w.put(1308, b.size(), 8, false);  // annotation: likewise
    w.put(1320, b.size(), 8, false);
    return b;
}

// The first axis varies fastest, both among blocks and inside one. For p {3,2}, size {4,4}, edge
// {2,2}: block 1, inner 2, four words per block, so index 6. Each size should be a multiple of its
// edge, as the division drops a remainder.
int64_t smxIndex(const std::vector<int> &p, const std::vector<int> &size, const std::vector<int> &edge) {
    int64_t block = 0, inner = 0, blockStride = 1, innerStride = 1, blockWords = 1;
    for (size_t i = 0; i < edge.size(); i++) blockWords *= edge[i];
    for (size_t i = 0; i < p.size(); i++) {
        block += (p[i] - 1) / edge[i] * blockStride;
        inner += (p[i] - 1) % edge[i] * innerStride;
        blockStride *= size[i] / edge[i];
        innerStride *= edge[i];
    }
    return block * blockWords + inner;
}

}  // namespace vltest
