// feltrano on Varian files written here and on a real data set: block
// headers removed, everything else as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testutil.h"
#include "varfile.h"
#include "vlfile.h"

using namespace vltest;

namespace {

std::string q(const std::string &s) { return shellQuote(s); }

// FIDs of `words` 4-byte integer words, FID f holding f * 10000 + i.
VarFile numbered(int fids, int words) {
    // Word 5 of FID 1 holds 10005, so a lost, moved or repeated word shows up in a comparison. The
    // values stay distinct only while words is at most 10000.
    VarFile f;
    f.fidSize = words;
    for (int k = 0; k < fids; k++) {
        std::vector<double> fid(words);
        for (int i = 0; i < words; i++) fid[i] = k * 10000 + i;
        f.fids.push_back(fid);
    }
    return f;
}

}  // namespace

TEST(Feltrano, RemovesEveryBlockHeader) {
    TempDir dir;
    VarFile f = numbered(2, 1024);
    const std::vector<uint8_t> in = buildVar(f);
    writeBytes(dir.file("fid"), in);
    RunResult r = run("feltrano -in " + q(dir.file("fid")) + " -out " + q(dir.file("new/fid")) + " -verb");
    ASSERT_EQ(r.status, 0) << r.err;
    // The same FIDs built with a pad of 0 are the expected output, so the file header is compared
    // along with the data.
    f.padBytes = 0;
    EXPECT_EQ(readBytes(dir.file("new/fid")), buildVar(f));
    // 8280 is the size of the input with its headers: 32 for the file, 2 x 28 for the blocks and 2
    // x 1024 x 4 for the data.
    for (const char *line : {"LengthType: long\n", "WordType:   int\n", "QuadType:   complex\n", "WordSize:   4\n",
                             "FIDSize:    1024\n", "FIDCount:   2\n", "ExpCount:   1\n", "Bytes In: 8280\n"})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << r.err;

    // A stream in, a stream out: the same bytes.
    r = run("feltrano -nofs < " + q(dir.file("fid")) + " > " + q(dir.file("stream")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(dir.file("stream")), readBytes(dir.file("new/fid")));

    // Without -ov an existing output stays as it was.
    r = run("feltrano -in " + q(dir.file("fid")) + " -out " + q(dir.file("new/fid")));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Feltrano Error: output file " + dir.file("new/fid") + " exists.\n"), std::string::npos);
    // Checking the status alone would not do: the refused run must also not have emptied the file
    // on opening it.
    EXPECT_EQ(readBytes(dir.file("new/fid")), buildVar(f));
}

TEST(Feltrano, AFileWithoutBlocksKeepsItsHeader) {
    TempDir dir;
    VarFile f;
    // The header announces 16 words per FID, but no FID is added, so the 32-byte file header is
    // the whole input.
    f.fidSize = 16;
    writeBytes(dir.file("fid"), buildVar(f));
    // The data goes to standard output here, so the -verb report has to go to standard error or it
    // would spoil the bytes.
    RunResult r = run("feltrano -verb -in " + q(dir.file("fid")) + " > " + q(dir.file("out")));
    ASSERT_EQ(r.status, 0) << r.err;
    // Here f is not changed to a pad of 0 first: with no block to strip, output and input must be
    // identical.
    EXPECT_EQ(readBytes(dir.file("out")), buildVar(f));
    EXPECT_NE(r.err.find("Bytes In: 32\n"), std::string::npos) << r.err;
}

// What feltrano writes converts with a pad of 0 into the same vectors as
// the original with its block headers.
TEST(Feltrano, OutputConvertsLikeTheOriginal) {
    TempDir dir;
    // The sizes passed to gruvelin must match this file: 6 words per FID for -xN and 4 FIDs for
    // -yN.
    writeBytes(dir.file("fid"), buildVar(numbered(4, 6)));
    const std::string sizes = " -ndim 2 -xN 6 -yN 4 -xMODE Complex -yMODE Complex";
    // This run reads the block headers with gruvelin's default pad; the next one needs -pw 0,
    // since feltrano has removed them and a pad would skip real data.
    ASSERT_EQ(run("gruvelin -in " + q(dir.file("fid")) + sizes + " > " + q(dir.file("a.fid"))).status, 0);
    RunResult r =
        run("feltrano -nofs < " + q(dir.file("fid")) + " | gruvelin -pw 0" + sizes + " > " + q(dir.file("b.fid")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readVl(dir.file("b.fid")).data, readVl(dir.file("a.fid")).data);

    VL_REQUIRE_SHARED(set, "testdata/varian/gdqcosy");
    // 1802 words of 4 bytes make the 7208 bytes per FID used in the size check below.
    const std::string cosy = " -ndim 2 -xN 1802 -yN 400 -xMODE Complex -yMODE Complex";
    r = run("gruvelin -in " + q((set / "fid").string()) + cosy + " > " + q(dir.file("c.fid")));
    ASSERT_EQ(r.status, 0) << r.err;
    r = run("feltrano -in " + q((set / "fid").string()) + " -out " + q(dir.file("strip")));
    ASSERT_EQ(r.status, 0) << r.err;
    // 32 + 400 x 7208 bytes: the 28 bytes of every block header are gone.
    EXPECT_EQ(std::filesystem::file_size(dir.file("strip")), 32u + 400u * 7208u);
    r = run("gruvelin -pw 0 -in " + q(dir.file("strip")) + cosy + " > " + q(dir.file("d.fid")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readVl(dir.file("d.fid")).data, readVl(dir.file("c.fid")).data);
}

TEST(Feltrano, RefusesHeadersNoFileCanHold) {
    TempDir dir;
    VarFile odd = numbered(2, 8);
    odd.headerWordSize = 8;
    writeBytes(dir.file("odd"), buildVar(odd));
    writeBytes(dir.file("good"), buildVar(numbered(2, 8)));
    std::vector<uint8_t> cut = buildVar(numbered(3, 8));
    // Three FIDs take 32 + 3 x (28 + 8 x 4) = 212 bytes. Cutting a single byte gives the 211 of
    // the message, the smallest shortage there can be.
    cut.resize(cut.size() - 1);
    writeBytes(dir.file("cut"), cut);
    const struct {
        const char *name;
        std::string command;
        std::string message;
    } cases[] = {
        {"word size 8", "feltrano -in " + q(dir.file("odd")),
         "Feltrano Error: bad Varian header: word size 8, 8 words per FID, 2 FIDs, 1 traces.\n"},
        // Read in the wrong byte order the sizes are absurd.
        {"wrong byte order", "feltrano -noswap -in " + q(dir.file("good")), "Feltrano Error: bad Varian header"},
        {"short file", "feltrano -in " + q(dir.file("cut")),
         "Feltrano Error: " + dir.file("cut") + " holds 211 bytes; its header announces 212.\n"},
        {"missing input", "feltrano -in " + q(dir.file("none")), "Feltrano Error Opening Input.\n"},
        {"help", "feltrano -help", "Feltrano: Adjust Varian fid for Vorlund Conversion.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = run(c.command + " -out " + q(dir.file("o")));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The header and the file's length must be checked before the output is created. All cases
        // share the name o, so the stream run below, whose redirection creates it, has to stay
        // after this loop.
        EXPECT_FALSE(std::filesystem::exists(dir.file("o")));
    }
    // A stream has no length to compare with the header, so the missing byte is noticed only when
    // the read comes up short, with another message. Output may already have been written by then,
    // so only the status and the message are checked.
    RunResult r = run("feltrano -nofs < " + q(dir.file("cut")) + " > " + q(dir.file("o")));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("Feltrano Error Reading Input.\n"), std::string::npos) << r.err;
}

TEST(Feltrano, AFailedWriteIsAFailedRun) {
    TempDir dir;
    // 40 x 8192 x 4 is about 1.3 MB, far beyond what a pipe holds after head has taken its 2048
    // bytes, so a later write must fail. A small file could fit in the pipe and the run would
    // succeed.
    writeBytes(dir.file("fid"), buildVar(numbered(40, 8192)));
    RunResult r = run("{ feltrano -in " + q(dir.file("fid")) + "; echo $? > " + q(dir.file("status")) +
                      "; } | head -c 2048 > /dev/null");
    // The status comes through a file because the pipeline itself reports that of head.
    EXPECT_EQ(readText(dir.file("status")), "1\n");
    EXPECT_NE(r.err.find("Feltrano Error Writing Output.\n"), std::string::npos) << r.err;
}
