// The information parameters of the table database's objects: one list of
// names per object kind, and the functions that give one parameter's value
// as text (handles, quoted names, counts, values, braced lists).
#pragma once

#include <string>

#include "tables/gdb.h"

namespace vl {

// One parameter: its name, and whether it is listed (written into an array
// and shown plainly in the usage text) or only given on request.
struct GdbInfoParm {
    const char *name;
    int listed;
};

extern const GdbInfoParm rootParmList[];
extern const GdbInfoParm dBaseParmList[];
extern const GdbInfoParm tabParmList[];
extern const GdbInfoParm varParmList[];
extern const GdbInfoParm entryParmList[];
extern const GdbInfoParm cellParmList[];
extern const GdbInfoParm textParmList[];

// The value of one parameter (names match in any case; "???" for a name the
// kind does not know). The root function takes the root's registry record.
int getRootInfo(const GdbObjNode *root, const char *parm, std::string &out);
int getDBaseInfo(const GdbDBaseNode *database, const char *parm, std::string &out);
int getTableInfo(const GdbTableNode *table, const char *parm, std::string &out);
int getVarInfo(const GdbVarNode *variable, const char *parm, std::string &out);
int getEntryInfo(const GdbEntryNode *entry, const char *parm, std::string &out);
int getCellInfo(const GdbCellNode *cell, const char *parm, std::string &out);
int getTextInfo(const GdbTextNode *note, const char *parm, std::string &out);

// The list of a kind (none for kinds without one), and the value of a
// parameter of any object that has a list.
const GdbInfoParm *gdbInfoParms(int kind);
int gdbGetObjectInfo(const GdbObjNode *record, const char *parm, std::string &out);

}  // namespace vl
