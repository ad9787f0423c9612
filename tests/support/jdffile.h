// Delta data files written byte by byte for the converter's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vltest {

struct JdfAxis {
    int points = 1;  // stored points, padding included
    int first = 0;   // first and last acquired point, from 0
    int last = 0;
    int type = 1;                      // 1 real, 3 complex, 4 magnitude, ...
    int unitType = 28, unitPower = 1;  // sec, time domain
    int unitScale = 0;
    double start = 0.0, stop = 0.0;
    std::string title;
    double baseFreq = 0.0, zeroPoint = 0.0;
};

// One parameter record: a float, an integer or a text value.
struct JdfParm {
    std::string name;
    int valueType = 2;  // 0 text, 1 integer, 2 float
    double value = 0.0;
    std::string text;
    int unitType = 0, unitPower = 0;
    int prefix = 0;     // the unit's own scale: -1 kilo, 1 milli
    int unitScale = 0;  // the record's power of ten
};

struct JdfList {
    int start = 0;
    std::vector<double> values;  // written big-endian
};

struct Jdf {
    bool little = false;  // byte order of parameters and data
    int dataType = 1;     // 0: 64-bit floats, 1: 32-bit floats
    int format = 1;       // data format code: 1 1D, 2 2D, 12 small 2D, ...
    std::vector<JdfAxis> axes;
    int reversed = 0;  // byte of Reversed flags, axis 1 in the top bit
    uint8_t created[4] = {0, 0, 0, 0};
    int historyLength = 0;
    std::vector<JdfParm> parms;
    int paramStart = 1360;  // 0: no parameter section
    std::vector<JdfList> lists;
    int dataStart = 0;            // 0: right after the parameters, rounded up to 16 bytes
    std::vector<double> words;    // stored words of every channel, in file order
    int64_t dataLengthDelta = 0;  // added to the true data length in the header
};

std::vector<uint8_t> buildJdf(const Jdf &f);

// The stored index of the 1-based point p of an array of `size` points per
// axis cut into submatrices of `edge` points per axis.
int64_t smxIndex(const std::vector<int> &p, const std::vector<int> &size, const std::vector<int> &edge);

}  // namespace vltest
