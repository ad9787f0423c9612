// A small program that reads its flags the way every program of the suite
// does, so that the tests can run it on real command lines under each
// NMR_CHECKARGS setting. It prints the values it ends up with on standard
// output; the argument library's own reports go to standard error.
#include "core/cmndargs.h"
#include "core/namelist.h"

#include <cstdio>

namespace {

const vl::KeywordList windowNames[] = {
    {"SP", 1},
    {"EM", 2},
    {"GM", 3},
    {nullptr, 0},
};

}  // namespace

int main(int argc, char **argv) {
    vl::initArgs(argc, argv, vl::ARGCHECK_ENV);

    int points = 1, verbose = 0, clip = 1, window = 0;
    float width = 0.5f;
    char input[1024] = "stdin";
    vl::intArgD(argc, argv, "-n", &points);
    vl::fltArgD(argc, argv, "-w", &width);
    vl::strArgD(argc, argv, "-in", input);
    vl::logArgD(argc, argv, "-verb", &verbose);
    vl::notLogArgD(argc, argv, "-noclip", &clip);
    vl::intStrArgD(argc, argv, "-apod", &window, windowNames);

    std::printf("n %d w %g in %s verb %d clip %d apod %d\n", points, width, input, verbose, clip, window);
    std::fflush(stdout);
    std::printf("warnings %d\n", vl::checkArgs(argc, argv));
    return 0;
}
