// Reading PDB files into molecules, the records and indexes built from them,
// writing them back byte for byte, and the keys under which they are indexed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/memory.h"
#include "molecule/int2str.h"
#include "molecule/pdb.h"
#include "pdbfixture.h"

namespace {

using namespace vl;
using moltest::kPeptide;
using moltest::ModeGuard;
using moltest::Molecule;
using moltest::tallyInUse;

TEST(MolRead, BuildsAtomsResiduesChainsAndSegments) {
    Molecule m;
    ASSERT_EQ(m.read(moltest::joinLines(kPeptide)), 0);
    // The water is a HETATM record: not read without a selection that asks.
    EXPECT_EQ(m->atomCount, 12);
    // Residues are told apart by number, chain and segment together, so ALA 1 of chain A and TYR 1
    // of chain B count as two.
    EXPECT_EQ(m->resCount, 4);
    EXPECT_EQ(m->chainCount, 2);
    EXPECT_EQ(m->segCount, 2);  // a segment record per segment and chain
    EXPECT_EQ(m->modelCount, 1);
    EXPECT_EQ(m->firstRes, 1);
    // The range covers the atoms that were read; the skipped water, residue 10, does not widen it.
    EXPECT_EQ(m->lastRes, 3);
    EXPECT_STREQ(m->defChain, "A");
    EXPECT_STREQ(m->defSeg, "PROT");

    // Indexes start at 0, so this is serial 11, the SER HG12 line. Its four-letter name fills the
    // whole name field, one column further left than the shorter names.
    const PdbAtom &a = m->atoms[10];
    EXPECT_EQ(a.serial, 11);
    EXPECT_STREQ(a.atomName, "HG12");
    EXPECT_STREQ(a.resName, "SER");
    EXPECT_EQ(a.resNum, 3);
    EXPECT_FLOAT_EQ(a.x, 2.0f);
    EXPECT_FLOAT_EQ(a.occupancy, 1.0f);
    EXPECT_FLOAT_EQ(m->atoms[9].tempFactor, 12.5f);
    EXPECT_STREQ(a.element, "H");
    EXPECT_EQ(a.model, 1);
    EXPECT_EQ(a.selection, 0);
    EXPECT_EQ(a.fcValue, 1.0f);
    // Shift, angles and score are not in the file. The reader fills them with marker values, so
    // that a missing number cannot be taken for a real 0.
    EXPECT_EQ(a.shift[0], kPdbNoShift);
    ASSERT_NE(a.res, nullptr);
    // The counts in the shared records must agree with the file: SER 3 has N, CA and HG12, and
    // chain A has three residues.
    EXPECT_EQ(a.res->atomCount, 3);
    EXPECT_STREQ(a.res->chain, "A");
    EXPECT_EQ(a.chainRec->resCount, 3);
    EXPECT_EQ(a.segRec->resCount, 3);
    // coords is one flat array with three floats per atom, so atom i starts at 3*i and this is the
    // x of atom 10.
    EXPECT_EQ(m->coords[3 * 10], 2.0f);

    PdbResidue *gly = findRes(m.get(), 2, "A", "PROT");
    ASSERT_NE(gly, nullptr);
    EXPECT_STREQ(gly->resName, "GLY");
    // The residue links follow the sequence within the chain, so GLY 2 sits between ALA 1 and SER
    // 3.
    EXPECT_EQ(gly->prev, findRes(m.get(), 1, "A", "PROT"));
    EXPECT_EQ(gly->next, findRes(m.get(), 3, "A", "PROT"));
    EXPECT_EQ(gly->resType->id, 8);
    EXPECT_EQ(gly->phi, kPdbNoAngle);
    EXPECT_EQ(gly->score, kPdbNoScore);

    PdbChain *chainA = findChain(m.get(), "A", "PROT");
    ASSERT_NE(chainA, nullptr);
    EXPECT_EQ(chainA->firstRes, 1);
    EXPECT_EQ(chainA->lastRes, 3);
    // resIndex is addressed by residue number less the chain's first number: residue 2 of a chain
    // that starts at 1 is in slot 1.
    EXPECT_EQ(chainA->resIndex[2 - chainA->firstRes], gly);
    EXPECT_EQ(findChain(m.get(), "B", "PROT")->atomCount, 1);
    // Chain A adds 4 + 4 + 3 atoms to its segment record. The TYR atom is in PROT too, but belongs
    // to the record for chain B.
    EXPECT_EQ(findSeg(m.get(), "PROT", "A")->atomCount, 11);
    EXPECT_EQ(findChain(m.get(), "C", "PROT"), nullptr);
}

TEST(MolRead, ModelsHetatmsAndUniqueSerials) {
    ModeGuard guard;
    const std::string text =
        "HEADER    TEST\n"
        "MODEL        1\n"
        "HETATM    7  O   HOH    10       5.000   5.000   5.000  1.00 30.00       WAT O  \n"
        "ATOM      9  CA  GLY A   2       0.000   0.000   1.000  1.00 10.00      PROT C  \n"
        "ENDMDL\n"
        "\n"
        "MODEL        2\n"
        "atom      9  CA  GLY A   2       0.000   0.000   2.000  1.00 10.00      PROT C  \n"
        "END\n";
    // The text mixes what the reader has to tolerate: a header, a blank line, a lower-case record
    // name and a second model that ends without ENDMDL.
    Molecule m;
    ASSERT_EQ(m.readAll(text), 0);
    ASSERT_EQ(m->atomCount, 3);
    EXPECT_EQ(m->modelCount, 2);
    EXPECT_EQ(m->atoms[0].hetatm, 1);
    EXPECT_EQ(m->atoms[1].hetatm, 0);
    EXPECT_EQ(m->atoms[1].model, 1);
    EXPECT_EQ(m->atoms[2].model, 2);
    EXPECT_EQ(m->atoms[2].serial, 9);
    // Both models' GLY 2 share one residue record.
    EXPECT_EQ(m->resCount, 2);
    EXPECT_EQ(m->atoms[1].res, m->atoms[2].res);

    // Unique mode replaces the file's serials by a running number that goes on across models: 7,
    // 9, 9 become 1, 2, 3. Without it both GLY atoms keep serial 9. The mode acts while reading,
    // hence the new read.
    setPDBUniqMode(1);
    ASSERT_EQ(m.readAll(text), 0);
    EXPECT_EQ(m->atoms[0].serial, 1);
    EXPECT_EQ(m->atoms[2].serial, 3);

    // Without a selection the HETATM is skipped, but still counted as a record
    // in unique mode only when it was a candidate: here it is not one.
    ASSERT_EQ(m.read(text), 0);
    EXPECT_EQ(m->atomCount, 2);
    EXPECT_EQ(m->atoms[0].serial, 1);

    const std::string out = m.dir().file("models.pdb");
    // With two models the writer brackets each with MODEL and ENDMDL, also the second, whose
    // ENDMDL the input lacks. The fourth argument adds the END line, and "None" suppresses the
    // remarks at the top.
    ASSERT_EQ(writePDB(out.c_str(), m.get(), nullptr, 1, "None"), 0);
    EXPECT_EQ(vltest::readText(out),
              "MODEL        1\n"
              "ATOM      1  CA  GLY A   2       0.000   0.000   1.000  1.00 10.00      PROT C  \n"
              "ENDMDL\n"
              "MODEL        2\n"
              "ATOM      2  CA  GLY A   2       0.000   0.000   2.000  1.00 10.00      PROT C  \n"
              "ENDMDL\n"
              "END\n");
}

TEST(MolRead, EmptyFilesMissingFilesAndClearedSelections) {
    Molecule m;
    // A file without atoms is a valid, empty molecule and not an error; the caller has to look at
    // atomCount.
    EXPECT_EQ(m.read(""), 0);
    EXPECT_EQ(m->atomCount, 0);
    EXPECT_EQ(m->resCount, 0);
    EXPECT_EQ(m.read("REMARK nothing here\nEND\n"), 0);
    EXPECT_EQ(m->atomCount, 0);

    PdbSelection clear;
    pdbSelectNull(&clear);
    // A selection in clear mode accepts no atom, so the read succeeds with nothing in it.
    clear.mode = pdbSelClear;
    EXPECT_EQ(m.read(moltest::joinLines(kPeptide), &clear), 0);
    EXPECT_EQ(m->atomCount, 0);

    // The Molecule helper writes its own input file first, so a missing path needs a bare record.
    // pdbNull has to come before its first use, and pdbFree must cope with what a failed read
    // leaves behind.
    PdbMolecule missing;
    pdbNull(&missing);
    testing::internal::CaptureStderr();
    EXPECT_NE(readPDB("/nonexistent/x.pdb", &missing, nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "PDB Error opening PDB file /nonexistent/x.pdb\n");
    pdbFree(&missing);
}

// A line that memory cannot hold (64 MB, in a child whose address space is
// capped a little above its use) fails the read: it once ended the records
// as the end of the file does, and the molecule held the atoms before it.
TEST(MolRead, ALineThatMemoryCannotHoldFailsTheRead) {
    vltest::TempDir dir;
    const std::string path = dir.file("long.pdb");
    // One good atom stands before the long line and one after it, so a reader that stopped quietly
    // would return 0 with a single atom.
    vltest::writeLongText(path, kPeptide[0] + "\nREMARK ", 'y', 64 << 20, "\n" + kPeptide[1] + "\n");
    std::string err;
    const int status = vltest::inCappedChild(
        [&] {
            // The lambda's return value becomes the child's exit status, so the reader's 1 arrives
            // in the parent as it is. The 16 MB of headroom leaves no room for a 64 MB line.
            PdbMolecule m;
            pdbNull(&m);
            return readPDB(path.c_str(), &m, nullptr);
        },
        16 << 20, err);
    // A negative status means that the cap could not be set. This has to be tested before the
    // status is compared, or such a platform would report a false failure.
    if (status < 0) GTEST_SKIP() << "cannot cap the address space here";
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "PDB Error reading PDB file " + path + ": Cannot allocate memory\n");
}

TEST(MolWrite, RoundTripsTheRecordsByteForByte) {
    Molecule m;
    // readAll is needed here: a plain read would drop the water and the comparison with all
    // thirteen lines would fail.
    ASSERT_EQ(m.readAll(moltest::joinLines(kPeptide)), 0);
    ASSERT_EQ(m->atomCount, 13);
    const std::string out = m.dir().file("out.pdb");
    ASSERT_EQ(writePDB(out.c_str(), m.get(), nullptr, 0, "none"), 0);
    EXPECT_EQ(vltest::readText(out), moltest::joinLines(kPeptide));

    // The last argument of writePDB has three cases: "none" writes no remark, a null pointer
    // writes the program's own remark, and another text adds a second remark after it. The flag
    // before it controls END alone.
    ASSERT_EQ(writePDB(out.c_str(), m.get(), nullptr, 1, nullptr), 0);
    EXPECT_EQ(vltest::readText(out), "REMARK VANTIX 7.2 Rev 2013.047.09.17\n" + moltest::joinLines(kPeptide) + "END\n");

    PdbSelection chainB;
    // The selection must be reset before the arguments are parsed into it. Argument 0 is the
    // command's name, so the options start at 1.
    pdbSelectNull(&chainB);
    const char *argv[] = {"w", "-chain", "B"};
    getPDBSelectArgs(3, argv, &chainB);
    // A selection given to the writer filters the output only: the molecule still holds thirteen
    // atoms, and the one of chain B is written.
    ASSERT_EQ(writePDB(out.c_str(), m.get(), &chainB, 0, "made by hand"), 0);
    EXPECT_EQ(vltest::readText(out),
              "REMARK VANTIX 7.2 Rev 2013.047.09.17\nREMARK made by hand\n" + kPeptide[11] + "\n");

    testing::internal::CaptureStderr();
    EXPECT_EQ(writePDB("/nonexistent/dir/out.pdb", m.get(), nullptr, 0, nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "PDB Error opening PDB file /nonexistent/dir/out.pdb\n");

    // A full device takes the open but not the records: reported, not success.
    testing::internal::CaptureStderr();
    EXPECT_EQ(writePDB("/dev/full", m.get(), nullptr, 1, nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "PDB Error writing PDB file /dev/full\n");
}

TEST(MolRecords, GrowthStepsAndRelease) {
    ModeGuard guard;
    const long before = tallyInUse();
    PdbMolecule m;
    pdbNull(&m);
    setPDBVerbose(1, 0);
    testing::internal::CaptureStderr();
    // One atom more than 4096 and one chain more than 8 force the lists to grow: 4096 + 1024 =
    // 5120 and 8 + 8 = 16. One notice for each list shows that the first allocation is silent.
    for (int i = 0; i < 4097; i++) ASSERT_NE(getNextAtom(&m), nullptr);
    for (int i = 0; i < 9; i++) ASSERT_NE(getNextChain(&m), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "REMARK Expanding Atom List: 5120 atoms max.\nREMARK Expanding Chain List: 16 chains max.\n");
    EXPECT_EQ(m.atomMax, 5120);
    EXPECT_EQ(m.chainMax, 16);
    // These are the first records past the old capacity. They must carry the same defaults as the
    // earlier ones and not raw memory.
    EXPECT_EQ(m.atoms[4096].fcValue, 1.0f);
    EXPECT_EQ(m.chains[8].score, kPdbNoScore);

    // With no atoms dynAllocInfo succeeds and allocates nothing, so its arrays stay null and
    // callers must check the count before using them.
    PdbMolecule empty;
    pdbNull(&empty);
    EXPECT_EQ(dynAllocInfo(&empty), 0);
    EXPECT_EQ(empty.vdwCoords, nullptr);

    // Lowering the count keeps the per-atom tables small. It also means that pdbFree cannot go by
    // atomCount when it returns the memory of the 5120 allocated records.
    m.atomCount = 3;
    ASSERT_EQ(dynAllocInfo(&m), 0);
    EXPECT_EQ(m.bonds[2][2], 0);
    EXPECT_EQ(m.neighbours[2][2], 0);
    pdbFree(&m);
    // pdbFree resets what it releases, so freeing twice is allowed. Molecule relies on this: it
    // frees before every read and again in its destructor.
    pdbFree(&m);
    EXPECT_EQ(m.atomCount, 0);
    EXPECT_EQ(tallyInUse(), before);
}

TEST(MolRecords, ReadingAndFreeingLeavesTheTallyAsItWas) {
    const long before = tallyInUse();
    {
        // The inner scope makes the destructor run before the tally is compared; the tables from
        // dynAllocInfo have to go with the molecule.
        Molecule m;
        ASSERT_EQ(m.readAll(moltest::joinLines(kPeptide)), 0);
        ASSERT_EQ(dynAllocInfo(m.get()), 0);
    }
    EXPECT_EQ(tallyInUse(), before);
}

TEST(IntToStr, WritesWhatFitsAndNothingElse) {
    // The size includes the terminator: 99 fits 3 bytes, while -5 needs 3 and fails with 2. A
    // number that does not fit gives an empty text and 0, never its first digits. The smallest int
    // has no positive counterpart, so it cannot be converted by negating it first.
    const struct {
        int value;
        int size;
        const char *text;
        int result;
    } cases[] = {
        {-123, 16, "-123", 4}, {0, 16, "0", 1}, {12345, 4, "", 0},
        {-5, 2, "", 0},        {7, 1, "", 0},   {-2147483647 - 1, 16, "-2147483648", 11},
        {99, 3, "99", 2},
    };
    for (const auto &c : cases) {
        // The buffer starts with text in it, so an empty result proves that the function cleared
        // it.
        char out[16] = "junk";
        EXPECT_EQ(intToStr(c.value, out, c.size), c.result) << c.value;
        EXPECT_STREQ(out, c.text) << c.value;
    }
    EXPECT_EQ(intToStr(5, nullptr, 4), 0);
}

TEST(MolKeys, AtomResidueChainAndSegmentTexts) {
    ModeGuard guard;
    char key[kPdbKeySize];
    // Name and segment are padded to four columns, and null or empty letters become blanks, so the
    // fields stay in fixed places and equal atoms give equal keys. A longer segment such as
    // SEGLONG is not cut.
    buildAtomText(12, "CA", nullptr, nullptr, "A", "", 0, 0, key);
    EXPECT_STREQ(key, "12 CA     A     ");
    buildAtomText(12, "HG12", "A", "", "B", "", 0, 0, key);
    EXPECT_STREQ(key, "12 HG12  AB     ");
    buildAtomText(12, "N", nullptr, nullptr, "", "SEGLONG", 0, 0, key);
    EXPECT_STREQ(key, "12 N        SEGLONG");
    // Atom mode 1 moves the letter one column left, away from the chain: "HG12  AB" becomes "HG12
    // A B". Keys built in different modes do not match, so an index has to be searched in the mode
    // it was built in.
    setPDBAtomMode(1);
    buildAtomText(12, "HG12", "A", "", "B", "", 0, 0, key);
    EXPECT_STREQ(key, "12 HG12 A B     ");
    setPDBAtomMode(0);
    setPDBUniqMode(1);
    // In unique mode the key is a labelled text that includes the atom's ID and model, and empty
    // or null parts are spelled None.
    buildAtomText(3, "CA", "", nullptr, "A", "", 17, 2, key);
    EXPECT_STREQ(key, "atomID=17 resID=3 atomName=CA model=2 chain=A seg=None locID=None icode=None");
    setPDBUniqMode(0);

    buildResText(12, "A", "", key);
    EXPECT_STREQ(key, "12 A      ");
    // The chain takes two columns and the segment four, so a two-letter chain still leaves the
    // segment in its place.
    buildResText(12, "AB", "PROT", key);
    EXPECT_STREQ(key, "12 AB PROT");
    buildChainText("A", "", key);
    EXPECT_STREQ(key, "A      ");
    buildSegText("PROT", "A", key);
    EXPECT_STREQ(key, "PROT A ");
    // The setter returns the mode that was in force before: 0 at first, then the 1 just set.
    EXPECT_EQ(setPDBChainMode(1), 0);
    EXPECT_EQ(setPDBChainMode(1), 1);
    // With chains ignored the column is blanked, not dropped, so residue 12 of different chains
    // gets one and the same key.
    buildResText(12, "A", "", key);
    EXPECT_STREQ(key, "12        ");
}

TEST(MolKeys, IgnoringChainsMergesResiduesAndRedundantAtomsWarnOnce) {
    ModeGuard guard;
    const std::string twoChains = kPeptide[1] + "\n" + kPeptide[11] + "\n";  // CA of A1 and of B1
    Molecule m;
    ASSERT_EQ(m.read(twoChains), 0);
    EXPECT_EQ(m->resCount, 2);
    // Keys are made while reading, so the file is read again after the switch. Both CA atoms now
    // have the same residue, name and segment and collide.
    setPDBChainMode(1);
    setPDBWarn(1);
    testing::internal::CaptureStderr();
    ASSERT_EQ(m.read(twoChains), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "PDB Warning: Redundant Atom Specification.\n"
              " ResID: 1 AtomName: CA Chain: B Seg: PROT LocID:  ICode: \n");
    // The redundant atom stays in the list; it just gets no index entry of its own. A lookup for
    // chain B therefore finds atom 0, which belongs to chain A.
    EXPECT_EQ(m->atomCount, 2);
    EXPECT_EQ(m->resCount, 1);
    EXPECT_EQ(findAtom(m.get(), 1, "CA", "B", "PROT"), &m->atoms[0]);
}

TEST(MolNames, CleaningCopiesAndEdits) {
    const struct {
        const char *in;
        const char *out;
        int result;
    } cases[] = {{"NONE", "", 1}, {"none", "", 1}, {"(NULL)", "", 1}, {"{}", "", 1}, {"A", "A", 0}, {"", "", 0}};
    for (const auto &c : cases) {
        char text[16];
        // fixChainName edits its argument in place, so the literal is copied into a writable
        // buffer first. It returns 1 when it blanked a name and 0 for one that was already empty.
        snprintf(text, sizeof text, "%s", c.in);
        EXPECT_EQ(fixChainName(text), c.result) << c.in;
        EXPECT_STREQ(text, c.out);
    }
    // Leading digits are skipped and case is ignored: "2HG1" is judged by its H, and a name of
    // digits alone is no proton.
    EXPECT_EQ(isProton("2HG1"), 1);
    EXPECT_EQ(isProton("hn"), 1);
    EXPECT_EQ(isProton("CA"), 0);
    EXPECT_EQ(isProton("123"), 0);

    char field[kPdbStrSize];
    testing::internal::CaptureStderr();
    // Of twenty letters the first fifteen are kept with a terminator, and the message names the
    // five that were lost.
    pdbStrCpy(field, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "PDB Error: string item too long: PQRST\n");
    EXPECT_STREQ(field, "ABCDEFGHIJKLMNO");

    Molecule m;
    ASSERT_EQ(m.read(moltest::joinLines(kPeptide)), 0);
    m->atoms[0].selection = 1;
    // Renaming the one selected atom leaves the default chain at A. It moves to Q with the second
    // call, after pdbSetSelection has widened the selection.
    pdbSetChain(m.get(), "Z", 1);
    EXPECT_STREQ(m->atoms[0].chain, "Z");
    EXPECT_STREQ(m->defChain, "A");
    pdbSetSelection(m.get(), 1);
    pdbSetChain(m.get(), "Q", 1);
    EXPECT_STREQ(m->defChain, "Q");
    pdbRenumberAtoms(m.get(), 0);
    EXPECT_EQ(m->atoms[0].serial, 1);
    EXPECT_EQ(m->atoms[11].serial, 12);
    // The index starts at 0 and twelve atoms were read, so 11 is the last valid one.
    pdbSetThisAtomName(m.get(), "XX", 12);  // out of range: nothing
    pdbSetThisAtomName(m.get(), "XX", 11);
    EXPECT_STREQ(m->atoms[11].atomName, "XX");
}

TEST(MolSequence, OneLetterCodesWithGaps) {
    const std::string text =
        "ATOM      1  CA  TYR A   5       0.000   0.000   0.000  1.00  0.00      PROT C  \n"
        "ATOM      2  CA  ALA A   6       0.000   0.000   0.000  1.00  0.00      PROT C  \n"
        "ATOM      3  CA  HOH A   8       0.000   0.000   0.000  1.00  0.00      PROT C  \n"
        "ATOM      4  CA  TRP A   9       0.000   0.000   0.000  1.00  0.00      PROT C  \n";
    Molecule m;
    ASSERT_EQ(m.read(text), 0);
    PdbSequence *seq = pdbSeqAlloc("test", m.get(), 3);
    ASSERT_NE(seq, nullptr);
    // One character per number from 5 to 9: the missing residue 7 gives '-', and HOH, which is
    // there but has no letter, gives '?'. The offset is only stored and does not shift first or
    // last.
    EXPECT_STREQ(seq->code, "YA-?W");
    EXPECT_EQ(seq->first, 5);
    EXPECT_EQ(seq->last, 9);
    EXPECT_EQ(seq->offset, 3);
    // The pointer is passed by address and set to null, so a second call has nothing to free.
    pdbSeqFree(&seq);
    EXPECT_EQ(seq, nullptr);
    pdbSeqFree(&seq);
}

TEST(MolExpressions, AtomPatterns) {
    char format[64];
    // The result tells the caller which arguments the format takes: 1 means one int for '#', 2
    // means two strings for '*', and 0 means a plain name.
    EXPECT_EQ(isAtomExpr("HB#", format), 1);
    EXPECT_STREQ(format, "HB%d");
    EXPECT_EQ(isAtomExpr("H*", format), 2);
    EXPECT_STREQ(format, "H%s%s");
    EXPECT_EQ(isAtomExpr("CA", format), 0);
    // A percent sign of a name read from a file stays text in the format.
    EXPECT_EQ(isAtomExpr("H%n*", format), 2);
    EXPECT_STREQ(format, "H%%n%s%s");
    char made[64];
    // Formatting with the two strings turns the doubled percent sign back into one. Unescaped, the
    // %n would make snprintf store through an argument.
    snprintf(made, sizeof made, format, "B", "1");
    EXPECT_STREQ(made, "H%nB1");
    char text[64] = "H#B#";
    // The text is rewritten in place and grows by four characters for each '#', here from 4 to 12,
    // so the buffer needs spare room.
    adjAtomExpr(text);
    EXPECT_STREQ(text, "H[0-9]B[0-9]");
    EXPECT_EQ(isAminoAcid("ala"), 1);
    EXPECT_EQ(isAminoAcid("ADE"), 0);
    EXPECT_EQ(isAminoAcid("HOH"), 0);
}

}  // namespace
