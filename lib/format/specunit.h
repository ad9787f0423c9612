// Positions and widths along a header axis in points and spectral units.
#pragma once

namespace vl {

extern int badSpecUnits;  // set when a unit name is not handled
// Bad units reported by the flag readers below ("SpecUnit Error: bad
// units."), counted for the life of the process: a program compares the
// count before and after reading a command's flags to fail that command.
extern int specUnitErrors;
extern const char *const *const validSpecUnits;   // suffixes read from position texts, then null
extern const char *const *const validGraphUnits;  // suffixes of the drawing code, then null

float spec2rPnt2(const float *hdr, int dim, const char *text, int mode);
float spec2rPnt(const float *hdr, int dim, const char *text);
int spec2iPnt(const float *hdr, int dim, const char *text);
float rPnt2spec(const float *hdr, int dim, const char *unit, float position);
float iPnt2spec(const float *hdr, int dim, int position, const char *unit);
float specWidth2rPnt(const float *hdr, int dim, const char *text);
float rPnt2specWidth(const float *hdr, int dim, const char *unit, float width);

int str2SpecVal(const char *text, float *value, char *unit);
int str2LabVal(const char *text, float *value, char *unit, const char *const *list);
int hasSpecLabel(const char *text);
int hasUnitLabel(const char *text, const char *const *list);

int *specList2Pnt(char *const *texts, int count, const float *hdr, int dim);

int specArgD(int argc, const char *const *argv, const char *flag, int *value, const float *hdr, int dim);
int specFltArgD(int argc, const char *const *argv, const char *flag, float *value, const float *hdr, int dim);
int wideArgD(int argc, const char *const *argv, const char *flag, int *value, const float *hdr, int dim);
int wideFltArgD(int argc, const char *const *argv, const char *flag, float *value, const float *hdr, int dim);

int getSpecUnits(const char *name);
int getSpecLabel(int code, char *buffer);
int appendDefUnits(char *text, const char *unit);

int updateOrig(float *hdr, int dim);
int updateExtOrig(float *hdr, int dim, int first, int last, int oldSize);

}  // namespace vl
