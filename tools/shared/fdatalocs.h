// Header locations that the tools read or write directly and that the
// format layer does not name.
#pragma once

namespace vl::toolloc {

enum : int {
    FDF3OBS = 10,
    FDF3SW = 11,
    FDF3ORIG = 12,
    FDF3FTFLAG = 13,
    FDNUSDIM = 45,
    FDF3APOD = 50,
    FDPIPECOUNT = 75,
    FDFIRSTPLANE = 77,
    FDLASTPLANE = 78,
    FDF2ORIG = 101,
    FDTEMPERATURE = 157,
    FDTAU = 199,
    FDF2FTFLAG = 220,
    FDF1FTFLAG = 222,
    FDF1ORIG = 249,
    FDSCANS = 371,
    FDF1APOD = 428,
    FDTHREADCOUNT = 444,
    FDTHREADID = 445,
    FDSCALE = 478,
};

}  // namespace vl::toolloc
