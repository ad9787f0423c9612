// The columns and rows of a text table read straight from its text, apart
// from the suite's table reader: the last VARS line names the columns and the
// numeric lines after its FORMAT line are the rows.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace vltest {

struct TableText {
    std::vector<std::string> vars;
    std::vector<std::vector<double>> rows;

    double at(size_t row, const std::string &name) const {
        for (size_t i = 0; i < vars.size(); ++i)
            if (vars[i] == name) return rows.at(row).at(i);
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
};

inline TableText parseTableText(const std::string &text) {
    TableText t;
    std::istringstream in(text);
    bool data = false;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string first;
        if (!(words >> first)) continue;
        if (first == "VARS") {
            t.vars.clear();
            t.rows.clear();
            for (std::string w; words >> w;) t.vars.push_back(w);
            data = false;
        } else if (first == "FORMAT") {
            data = true;
        } else if (first == "REMARK") {
            data = false;
        } else if (data && (std::isdigit(static_cast<unsigned char>(first[0])) || first[0] == '-')) {
            std::vector<double> row{std::stod(first)};
            for (std::string w; words >> w;) row.push_back(std::stod(w));
            t.rows.push_back(row);
        }
    }
    return t;
}

}  // namespace vltest
