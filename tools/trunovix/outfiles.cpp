// The output files that a run makes: noted when opened, so that after a
// failure (a full disk, a file-size limit, a stream that ends early) the
// incomplete ones are removed and only whole files stay.
#include <sys/stat.h>

#include <cstdio>

#include "core/dataio.h"
#include "trunovix.h"

namespace vl {

int openOutputFile(Trunovix &t, const char *name, int *fd, int access) {
    struct stat before;
    const bool existed = stat(name, &before) == 0;
    if (int status = dataOpen(name, fd, access)) return status;
    // Only a regular file is ever removed, never a device such as /dev/null;
    // a file that existed is ours only when this access emptied it.
    struct stat after;
    const bool regular = fstat(*fd, &after) == 0 && S_ISREG(after.st_mode);
    if (!regular || (existed && access != DATA_CREATE)) return 0;
    for (const Trunovix::MadeFile &f : t.made)
        if (f.name == name) return 0;
    t.made.push_back({name, false});
    return 0;
}

void finishOutputFile(Trunovix &t, const std::string &name) {
    for (Trunovix::MadeFile &f : t.made)
        if (f.name == name) f.finished = true;
}

void finishOutputFiles(Trunovix &t) {
    for (Trunovix::MadeFile &f : t.made) f.finished = true;
}

void removeUnfinishedOutput(Trunovix &t) {
    for (const Trunovix::MadeFile &f : t.made)
        if (!f.finished) std::remove(f.name.c_str());
    t.made.clear();
}

}  // namespace vl
