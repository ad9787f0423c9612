// The line-oriented text table: column descriptors, kept header lines and
// the reader.
#pragma once

namespace vl {

// One column: type 1 text, 2 integer, 3 float (0 prints nothing); the
// format is a printf conversion with blanks where the file had underscores;
// text cells hold codes into the column's own dictionary.
struct TabVarInfo {
    int type;
    float tolerance;
    char *name;
    char *format;
    int textCount;
    char **textList;
};

// One kept header line; a list always ends in a node without text.
struct TabHdrLine {
    char *text;
    TabHdrLine *next;
};

constexpr int TAB_TEXT = 1;
constexpr int TAB_INT = 2;
constexpr int TAB_FLOAT = 3;

int rdTable2(const char *path, float **matrix, int *nVars, int *nRows, TabVarInfo **vars, TabHdrLine *hdrList,
             int nullSub, int allowEmpty, int readData);
int rdTable(const char *path, float **matrix, int *nVars, int *nRows, TabVarInfo **vars, int nullSub);
int freeTab(float *matrix, TabVarInfo *vars, int nVars, int nRows);
int mapText(const char *text, char ***textList, int *textCount, int *error);
int isDataLine(const char *line);
int cntDataLine(const char *path, int *count);

TabHdrLine *hdrInit();
int addHdrLine(const char *line, TabHdrLine *list);
void freeHdr(TabHdrLine *list);

// The column type a conversion stands for (TAB_TEXT, TAB_INT or TAB_FLOAT),
// or 0 when it is not exactly one conversion ending the text whose letter
// fits its type: such a format is never handed to printf.
int tabFormatType(const char *format);

}  // namespace vl
