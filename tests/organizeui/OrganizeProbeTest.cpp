// The file organizer's runs through kx_batch: real files below a source folder, copies and a catalogue below a
// destination, checked on disk and with sqlite3.
#include "platform/UiText.h"
#include "tests/organize/DeepFolders.h"
#include "tests/organizeui/OrganizeTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace fs = std::filesystem;
using kxtest::fixture;
using kxtest::TempDir;

// Runs the kx_batch organize command end to end, then checks its result in four places: the lines
// it printed, the files on disk, the Organize.s3db catalogue read through sqlite3, and the
// DICOMDIR as pydicom or dcmdump reads it. Each test makes its own scratch program folder and
// temporary destination, so nothing carries over between tests. Several tests run kx_batch two or
// three times over one destination, and the later runs see the catalogue, template and copies that
// the earlier run left there. The printed lines are compared through fileLines or
// fileLinesWithoutToolText, which keep only the lines about files and the RESULT line, in the
// order they were printed.
TEST(KxBatchOrganize, CopiesIntoNamedFoldersAndSkipsWhatIsNoImage)
{
    // The folder kx_batch is given as its program folder; langText reads its texts through a
    // scratch folder of its own.
    kxtest::ScratchProgramFolder pf;
    TempDir top;
    // Deep enough that a name climbing two folders up would still land inside the temporary folder.
    const std::string src = fixture("organize/src"), dst = top.file("a/b/dst");
    // With "--substitute _", characters a name may not hold become "_", as in the expected
    // "/_/e+1/CT/BSLASH" and the single folder ".._.._x" below.
    const auto r = kxbatch(pf, {"organize", src, dst, "--substitute", "_"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // The copied and skipped lines must match the RESULT counts: four copies and three skips. The
    // two header-less files end at noHeaderReason because the tool's text is cut off.
    const std::vector<std::string> want = {
        "skipped " + src + "/DICOMDIR: " + langText(9785),
        "copied " + src + "/IM0001.dcm -> " + dst + "/DOE JOHN/CT_ABDOMEN/CT/IM0001",
        "copied " + src + "/sub/BSLASH.dcm -> " + dst + "/_/e+1/CT/BSLASH",
        "skipped " + src + "/sub/CUT.dcm: " + noHeaderReason(),
        "copied " + src + "/sub/DOT.dcm -> " + dst + "/unknown/e+1/CT/DOT",
        "copied " + src + "/sub/HOSTILE.dcm -> " + dst + "/.._.._x/a_b/unknown/HOSTILE",
        "skipped " + src + "/sub/notes.txt: " + noHeaderReason(),
        "RESULT copied=4 skipped=3"};
    // Without the tool-text cut, the exact dcm2xml message would have to match as well; the cut
    // keeps only the program's own part of each reason.
    EXPECT_EQ(fileLinesWithoutToolText(r.out), want) << r.out;
    // The default names hold blanks and dots, which no DICOMDIR file ID takes: the copies go in through links
    // beside the DICOMDIR, and another reader finds each of them.
    EXPECT_EQ(r.out.find("MESSAGE: "), std::string::npos) << r.out;
    // The last line names the DICOMDIR that was written, so building it is the final step of a
    // run.
    EXPECT_TRUE(r.out.ends_with("DICOMDIR " + dst + "/DICOMDIR\n")) << r.out;
    // A second reader: read.paths are the file IDs the DICOMDIR references, and read.missing lists
    // those that point at no file.
    const kxtest::FileSetRead read = kxtest::pydicomFileSet(dst + "/DICOMDIR");
    EXPECT_EQ(read.error, "");
    // All four copies are referenced through KXLINKS by their image names. None is referenced
    // under the named folders, whose blanks and dots a file ID cannot hold.
    EXPECT_EQ(read.paths, (std::vector<std::string>{"KXLINKS/BSLASH", "KXLINKS/DOT", "KXLINKS/HOSTILE",
                                                    "KXLINKS/IM0001"}));
    EXPECT_EQ(read.missing, std::vector<std::string>{});

    // Nothing was written beside the destination; the copies are the files.
    EXPECT_EQ(namesIn(top.path()), std::vector<std::string>{"a"});
    EXPECT_EQ(namesIn(top.file("a")), std::vector<std::string>{"b"});
    EXPECT_EQ(namesIn(top.file("a/b")), std::vector<std::string>{"dst"});
    // ".._.._x" is an ordinary folder inside dst. Beside the named folders sit only the DICOMDIR,
    // its link folder and the catalogue.
    EXPECT_EQ(namesIn(dst), (std::vector<std::string>{".._.._x", "DICOMDIR", "DOE JOHN", "KXLINKS", "Organize.s3db",
                                                      "_", "unknown"}));
    // The copy that was given the hostile name is the source byte for byte.
    EXPECT_EQ(kxtest::readFile(dst + "/.._.._x/a_b/unknown/HOSTILE"), kxtest::readFile(src + "/sub/HOSTILE.dcm"));
    // tbl_iod keeps one row per copy, with its full destination path, in the order the files were
    // copied.
    EXPECT_EQ(sqlite(dst, "SELECT name FROM tbl_iod ORDER BY id"),
              dst + "/DOE JOHN/CT_ABDOMEN/CT/IM0001\n" + dst + "/_/e+1/CT/BSLASH\n" + dst + "/unknown/e+1/CT/DOT\n" +
                  dst + "/.._.._x/a_b/unknown/HOSTILE\n");
    // The template is stored as seven option rows. The expected output shows an empty value for
    // PatientName, StudyDescription, SeriesModality and ImagesName, " - " for TagSeparator,
    // "unknown" for Unknown, and the "_" this run was given for Substitute.
    EXPECT_EQ(sqlite(dst, "SELECT \"option\" || '=' || value FROM tbl_folder_template ORDER BY id"),
              "PatientName=\nStudyDescription=\nSeriesModality=\nImagesName=\nTagSeparator= - \nUnknown=unknown\n"
              "Substitute=_\n");
    // Every top-level element of a copy is recorded, the patient's after the referenced series too.
    EXPECT_EQ(sqlite(dst, "SELECT a.value FROM tbl_iod_attribute a JOIN tbl_iod f ON f.id = a.id_iod "
                          "WHERE f.name LIKE '%IM0001' AND a.group_number || a.element_number IN "
                          "('00100010', '0020000e') ORDER BY a.id"),
              "DOE^JOHN\n1.2.3.1.1\n");
}

TEST(KxBatchOrganize, ALaterRunUsesTheFoldersAndTemplateOfTheDestination)
{
    kxtest::ScratchProgramFolder pf;
    TempDir top;
    const std::string dst = top.file("dst");
    // The first run creates the catalogue and writes the template with "_". "--no-dicomdir" keeps
    // DICOMDIR building out of both runs.
    ASSERT_EQ(kxbatch(pf, {"organize", fixture("organize/src"), dst, "--substitute", "_", "--no-dicomdir"}).exitCode, 0);
    // Other boxes and texts: the destination's template locks the controls, and the series is known.
    const auto r = kxbatch(pf, {"organize", fixture("organize/run2"), dst, "--boxes", "PatientID,SeriesNumber",
                                "--substitute", "#", "--no-dicomdir"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // The copy lands in the same "DOE JOHN/CT_ABDOMEN/CT" folder the first run used. The "--boxes"
    // and "#" of this run have no effect on the name.
    EXPECT_EQ(fileLines(r.out),
              (std::vector<std::string>{"copied " + fixture("organize/run2/IM0002.dcm") + " -> " + dst +
                                            "/DOE JOHN/CT_ABDOMEN/CT/IM0002",
                                        "RESULT copied=1 skipped=0"}));
    // Seven rows, as after the first test's single run, so the second run added no template rows.
    EXPECT_EQ(sqlite(dst, "SELECT count(*) FROM tbl_folder_template"), "7\n") << "the template is written once";
}

TEST(KxBatchOrganize, HeadersOfEveryCharacterSetAreOrganized)
{
    // A Japanese header (ISO 2022 IR 87) and one of Latin-1 bytes that declares no set.
    kxtest::ScratchProgramFolder pf;
    TempDir top;
    const std::string src = top.file("src"), dst = top.file("dst");
    // The source folder holds only the two charset fixtures, so the run sees exactly two files.
    fs::create_directories(src);
    for (const char* name : {"chrH31.dcm", "nolatin1.dcm"})
        fs::copy_file(fixture(std::string("charset/") + name), src + "/" + name);
    // No naming options, so the defaults apply and a DICOMDIR is built.
    const auto r = kxbatch(pf, {"organize", src, dst});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // Folder names come out in UTF-8 with "^" turned into a blank. Each "="-separated part of the
    // Japanese name is kept, and the header that declares no character set is read as Latin-1.
    EXPECT_EQ(fileLines(r.out),
              (std::vector<std::string>{
                  "copied " + src + "/chrH31.dcm -> " + dst + "/Yamada Tarou=山田 太郎=やまだ たろう/unknown/OT/chrH31",
                  "copied " + src + "/nolatin1.dcm -> " + dst + "/Müller Jörg/Thé study/CT/nolatin1",
                  "RESULT copied=2 skipped=0"}));
    // The catalogue holds the same names in UTF-8 but keeps their "^" separators.
    EXPECT_EQ(sqlite(dst, "SELECT value FROM tbl_iod_attribute WHERE group_number = '0010' AND element_number = '0010' "
                          "ORDER BY id"),
              "Yamada^Tarou=山田^太郎=やまだ^たろう\nMüller^Jörg\n");
    EXPECT_EQ(kxtest::pydicomFileSet(dst + "/DICOMDIR").missing, std::vector<std::string>{});
    // Both copies are referenced, through whatever file IDs the DICOMDIR gave them.
    EXPECT_EQ(kxtest::pydicomFileSet(dst + "/DICOMDIR").paths.size(), 2u);
}

TEST(KxBatchOrganize, ADicomdirThatLeavesACopyOutIsToldAsMadeWithTheCount)
{
    // A copy of a SOP class no DICOMDIR profile takes: the DICOMDIR is made without it, and says so truly.
    kxtest::ScratchProgramFolder pf;
    TempDir top;
    const std::string src = top.file("src"), dst = top.file("dst");
    fs::create_directories(src);
    fs::copy_file(fixture("dicomdir/src/ct.dcm"), src + "/CT.dcm");
    fs::copy_file(fixture("dicomdir/src/oddclass.dcm"), src + "/ODD.dcm");
    const auto r = kxbatch(pf, {"organize", src, dst});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // The message is text 131 followed by text 9150 with its "%1" replaced by the count of copies
    // left out, here "1". replace works on the copy that langText returned.
    EXPECT_NE(r.out.find("MESSAGE: " + langText(131) + " " + langText(9150).replace(langText(9150).find("%1"), 2, "1")),
              std::string::npos)
        << r.out;
    // Text 118 belongs to the case where no DICOMDIR was made, so it must not appear here.
    EXPECT_EQ(r.out.find(langText(118)), std::string::npos) << r.out;
    // The copy left out, with dcmmkdir's reason.
    const std::string odd = dst + "/CompressedSamples CT1/e+1/CT/ODD";
    // The reason is matched word for word, as dcmmkdir gives it.
    const std::string why = ": invalid SOP class (1.2.826.0.1.3680043.8.1055.9.1) for STD-GEN-CD/DVD-RAM profile\n";
    // The run ends by naming the DICOMDIR and then each copy left out of it, one line each.
    EXPECT_TRUE(r.out.ends_with("DICOMDIR " + dst + "/DICOMDIR\nNOT IN DICOMDIR " + odd + why)) << r.out;
    EXPECT_NE(r.out.find("MESSAGE: "), std::string::npos);
    // The same path and reason appear again after the MESSAGE, in the text shown to the user.
    EXPECT_NE(r.out.find(odd + why, r.out.find("MESSAGE: ")), std::string::npos) << r.out;
    // Only the CT is referenced.
    EXPECT_EQ(kxtest::pydicomFileSet(dst + "/DICOMDIR").paths.size(), 1u);
}

TEST(KxBatchOrganize, ADicomdirOfBeforeIsNotToldAsMadeWhenNoneIs)
{
    // The only copy is of a SOP class no DICOMDIR profile takes, and the destination holds a DICOMDIR already.
    kxtest::ScratchProgramFolder pf;
    TempDir top;
    const std::string src = top.file("src"), dst = top.file("dst");
    fs::create_directories(src);
    fs::create_directories(dst);
    fs::copy_file(fixture("dicomdir/src/oddclass.dcm"), src + "/ODD.dcm");
    // A plain text stands in place of a DICOMDIR so the test can see whether the run touches it.
    kxtest::writeFile(dst + "/DICOMDIR", "the DICOMDIR of before");
    const auto r = kxbatch(pf, {"organize", src, dst});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // With nothing the DICOMDIR could take, the run reports text 118 and not the "made" text 131.
    EXPECT_NE(r.out.find("MESSAGE: " + langText(118)), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(langText(131)), std::string::npos) << r.out;
    // The failure line carries the count of copies it could not take.
    EXPECT_NE(r.out.find("DICOMDIR failed 1\n"), std::string::npos) << r.out;
    // The earlier file stays exactly as it was.
    EXPECT_EQ(kxtest::readFile(dst + "/DICOMDIR"), "the DICOMDIR of before");
}

TEST(KxBatchOrganize, KeepSkipsAnExistingCopyAndOverwriteReplacesIt)
{
    kxtest::ScratchProgramFolder pf;
    TempDir top;
    const std::string dst = top.file("dst"), src = fixture("organize/run2");
    // The first run under default options places the copy at the path held in copy below.
    ASSERT_EQ(kxbatch(pf, {"organize", src, dst, "--no-dicomdir"}).exitCode, 0);
    // The attribute row count after one recording, compared once the two later runs are done.
    const std::string rows = sqlite(dst, "SELECT count(*) FROM tbl_iod_attribute");
    const std::string copy = dst + "/DOE JOHN/CT ABDOMEN/CT/IM0002";
    // A marker content shows whether a later run writes over the copy.
    kxtest::writeFile(copy, "changed");
    // With "--keep", the existing copy makes the file a skip with text 9789 naming that copy, and
    // the marker stays.
    auto r = kxbatch(pf, {"organize", src, dst, "--keep", "--no-dicomdir"});
    EXPECT_EQ(fileLines(r.out), (std::vector<std::string>{"skipped " + src + "/IM0002.dcm: " +
                                                              FillTextArgs(langText(9789), {copy}),
                                                          "RESULT copied=0 skipped=1"}));
    EXPECT_EQ(kxtest::readFile(copy), "changed");
    // Without "--keep", the same copy is written over with the source's bytes.
    r = kxbatch(pf, {"organize", src, dst, "--no-dicomdir"});
    EXPECT_EQ(fileLines(r.out), (std::vector<std::string>{"copied " + src + "/IM0002.dcm -> " + copy,
                                                          "RESULT copied=1 skipped=0"}));
    EXPECT_EQ(kxtest::readFile(copy), kxtest::readFile(src + "/IM0002.dcm"));
    // Each run recorded the file again, the kept one too, each time in place of the rows it had.
    EXPECT_EQ(sqlite(dst, "SELECT count(*) FROM tbl_iod"), "1\n");
    EXPECT_EQ(sqlite(dst, "SELECT count(*) FROM tbl_iod_attribute WHERE group_number = '0010' AND element_number = '0010'"),
              "1\n");
    EXPECT_EQ(sqlite(dst, "SELECT count(*) FROM tbl_iod_attribute"), rows);
}

TEST(KxBatchOrganize, NamesThatADicomdirTakesGiveADicomdirOfTheCopies)
{
    kxtest::ScratchProgramFolder pf;
    TempDir top;
    const std::string dst = top.file("dst");
    // ID, date, series number and image name give names a DICOMDIR file ID can hold, so the copies
    // are referenced directly.
    const auto r = kxbatch(pf, {"organize", fixture("organize/valid"), dst, "--boxes",
                                "PatientID,StudyDate,SeriesNumber,ImagesName"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("MESSAGE: "), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.ends_with("RESULT copied=2 skipped=0\nDICOMDIR " + dst + "/DICOMDIR\n")) << r.out;
    // "+P 0004,1500" makes dcmdump print the Referenced File ID elements, whose components it
    // joins with backslashes.
    const auto dump = kxtest::run({"dcmdump", "+P", "0004,1500", dst + "/DICOMDIR"});
    EXPECT_NE(dump.out.find("JR1\\20040119\\2\\IMA"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("JR1\\20040119\\2\\IMB"), std::string::npos) << dump.out;
    // The copies themselves, no link.
    const kxtest::FileSetRead read = kxtest::pydicomFileSet(dst + "/DICOMDIR");
    // Paths are the copies' own places, and no KXLINKS entry was made.
    EXPECT_EQ(read.paths, (std::vector<std::string>{"JR1/20040119/2/IMA", "JR1/20040119/2/IMB"}));
    EXPECT_EQ(read.missing, std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(dst + "/KXLINKS/IMA"));
}

TEST(KxBatchOrganize, ApplyRefusesTextsThatWouldLeaveTheDestination)
{
    kxtest::ScratchProgramFolder pf;
    TempDir top;
    const std::string dst = top.file("dst");
    // Each case gives the options added to the run and the text id of the refusal it must cause.
    struct Case { std::vector<std::string> options; int text; };
    // A substitute holding a separator and an empty substitute are refused with 5535. An unknown
    // text of ".." alone or followed by a backslash is refused with 5536.
    for (const Case& c : {Case{{"--substitute", "a/"}, 5535}, Case{{"--substitute", ""}, 5535},
                          Case{{"--unknown", "..\\"}, 5536}, Case{{"--unknown", ".."}, 5536}}) {
        std::vector<std::string> args = {"organize", fixture("organize/run2"), dst};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto r = kxbatch(pf, args);
        // A refused run exits with 1 and prints the message and nothing else.
        EXPECT_EQ(r.exitCode, 1) << c.options[1];
        EXPECT_EQ(r.out, "MESSAGE: " + langText(c.text) + "\n") << c.options[1];
    }
    // A destination that is the source with a trailing slash is refused with 5537.
    const auto same = kxbatch(pf, {"organize", fixture("organize/run2"), fixture("organize/run2/")});
    EXPECT_EQ(same.out, "MESSAGE: " + langText(5537) + "\n");
    // None of the refused runs created the destination.
    EXPECT_FALSE(fs::exists(dst));
}

TEST(KxBatchOrganize, AFolderThatCannotBeMadeStopsTheRun)
{
    kxtest::ScratchProgramFolder pf;
    TempDir top;
    const std::string dst = top.file("dst"), src = fixture("organize/src");
    fs::create_directory(dst);
    // A plain file sits where the patient's folder must be made, so making that folder fails.
    kxtest::writeFile(dst + "/DOE JOHN", "a file where the patient's folder goes");
    const auto r = kxbatch(pf, {"organize", src, dst});
    EXPECT_EQ(r.exitCode, 1);
    // IM0001.dcm is skipped without a reason, and nothing after it is listed: the run stops there
    // with two skips and no copies.
    EXPECT_EQ(fileLines(r.out), (std::vector<std::string>{"skipped " + src + "/DICOMDIR: " + langText(9785),
                                                          "skipped " + src + "/IM0001.dcm",
                                                          "RESULT copied=0 skipped=2"}));
    EXPECT_NE(r.out.find("MESSAGE: " + langText(5503) + "\n"), std::string::npos) << r.out;
    // A stopped run writes no DICOMDIR.
    EXPECT_EQ(r.out.find("DICOMDIR "), std::string::npos) << "the run ends there" << r.out;
}

TEST(KxBatchOrganize, ImagesOfOneNameFromTwoDiscsEachGetAFileOfTheirOwn)
{
    // Six different images of one series, named IM000001 ... IM000003 on each of two discs.
    kxtest::ScratchProgramFolder pf;
    TempDir top;
    const std::string src = fixture("safety/discs"), dst = top.file("dst");
    // All six images belong to one series, so they share one destination folder.
    const std::string series = dst + "/SERIES ONE/HEAD/CT/";
    std::vector<std::string> want;
    // Disc1 is handled first and takes the plain names, so each same-named image from disc2 gets
    // "_1" appended.
    for (const char* disc : {"disc1", "disc2"})
        for (const char* name : {"IM000001", "IM000002", "IM000003"})
            want.push_back("copied " + src + "/" + disc + "/" + name + " -> " + series + name +
                           (std::string(disc) == "disc2" ? "_1" : ""));
    want.push_back("RESULT copied=6 skipped=0");
    // Checks, after each run, six distinct files with the right contents, six catalogue rows and
    // six distinct SOP Instance UIDs (0008,0018).
    auto expectSixCopies = [&](const std::string& when) {
        EXPECT_EQ(namesIn(series), (std::vector<std::string>{"IM000001", "IM000001_1", "IM000002", "IM000002_1",
                                                             "IM000003", "IM000003_1"}))
            << when;
        for (const char* disc : {"disc1", "disc2"})
            for (const char* name : {"IM000001", "IM000002", "IM000003"})
                EXPECT_TRUE(kxtest::readFile(series + name + (std::string(disc) == "disc2" ? "_1" : "")) ==
                            kxtest::readFile(src + "/" + disc + "/" + name))
                    << when << " " << disc << "/" << name;
        EXPECT_EQ(sqlite(dst, "SELECT count(*) FROM tbl_iod"), "6\n") << when;
        EXPECT_EQ(sqlite(dst, "SELECT count(DISTINCT value) FROM tbl_iod_attribute WHERE group_number = '0008' "
                              "AND element_number = '0018'"),
                  "6\n")
            << when;
    };

    const auto r = kxbatch(pf, {"organize", src, dst, "--substitute", "_"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(fileLines(r.out), want) << r.out;
    expectSixCopies("the first run");
    const kxtest::FileSetRead read = kxtest::pydicomFileSet(dst + "/DICOMDIR");
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.paths.size(), 6u);
    EXPECT_EQ(read.missing, std::vector<std::string>{});

    // Again over the same destination: each copy is overwritten by its own instance, none by another.
    const auto again = kxbatch(pf, {"organize", src, dst, "--no-dicomdir"});
    EXPECT_EQ(fileLines(again.out), want) << again.out;
    expectSixCopies("the second run");
    // Kept: each instance finds its copy and is skipped.
    const auto kept = kxbatch(pf, {"organize", src, dst, "--keep", "--no-dicomdir"});
    EXPECT_EQ(fileLines(kept.out).back(), "RESULT copied=0 skipped=6") << kept.out;
    expectSixCopies("the kept run");
}

TEST(KxBatchOrganize, NamesFromHeadersFitEverySystemAndAPathTooLongIsSkippedWithItsReason)
{
    kxtest::ScratchProgramFolder pf;
    TempDir top;
    const std::string dst = top.file("dst"), first = top.file("first"), src = top.file("src");
    fs::create_directories(first);
    fs::create_directories(src);
    fs::copy_file(fixture("safety/discs/disc1/IM000001"), first + "/IM000001");
    // The first run records IM000001's series in the catalogue.
    ASSERT_EQ(kxbatch(pf, {"organize", first, dst, "--substitute", "_", "--no-dicomdir"}).exitCode, 0);
    // The catalogue knows the series in a folder whose path is longer than the system allows.
    std::string deep = dst;
    // Adds "/" plus 240 characters at a time until the path is at least 4200 characters, past what
    // the system takes.
    while (deep.size() < 4200)
        deep += "/" + std::string(240, 'd');
    // Every tbl_iod row now points into the deep folder, so the series appears to live there.
    sqlite(dst, "UPDATE tbl_iod SET name = '" + deep + "/IM000001'");

    // IM000002 belongs to that series, so its copy would go into the deep folder and is skipped
    // with text 9217 naming the folder.
    fs::copy_file(fixture("safety/discs/disc1/IM000002"), src + "/DEEP.dcm");
    fs::copy_file(fixture("safety/names/LONG.dcm"), src + "/LONG.dcm");
    fs::copy_file(fixture("safety/names/ODD.dcm"), src + "/ODD.dcm");
    const auto r = kxbatch(pf, {"organize", src, dst, "--no-dicomdir"});
    EXPECT_EQ(r.exitCode, 0) << "the run goes on: " << r.out;
    // The patient's name of 325 bytes names a folder of 255; the line feed, the tab and * ? < > | : " of the study
    // description become the substitute.
    std::string longName;
    // "LONG" is repeated 64 times to make 256 characters, then cut to 255, the length the
    // patient's folder name is expected to have.
    while (longName.size() < 255)
        longName += "LONG";
    longName.resize(255);
    EXPECT_EQ(fileLines(r.out),
              (std::vector<std::string>{
                  "skipped " + src + "/DEEP.dcm: " +
                      FillTextArgs(langText(9217), {deep + "/"}),
                  "copied " + src + "/LONG.dcm -> " + dst + "/" + longName + "/e+1/CT/LONG",
                  "copied " + src + "/ODD.dcm -> " + dst + "/ODD NAME/A_B_C_D_E_F_G_H_I_J/CT/ODD",
                  "RESULT copied=2 skipped=1"}))
        << r.out;
    // The copy under the shortened name holds the source's bytes.
    EXPECT_TRUE(kxtest::readFile(dst + "/" + longName + "/e+1/CT/LONG") == kxtest::readFile(src + "/LONG.dcm"));
}

// Two files of one SOP instance: both are copied, the DICOMDIR can hold one, and the run names the other with
// dcmmkdir's reason, to the user and in its result.
TEST(KxBatchOrganize, ACopyTheDicomdirCannotHoldIsNamedWithItsReason)
{
    kxtest::ScratchProgramFolder pf;
    TempDir top;
    const std::string src = top.file("src"), dst = top.file("dst");
    fs::create_directories(src);
    fs::copy_file(fixture("disc/sameuid/ct-a.dcm"), src + "/CTA");
    fs::copy_file(fixture("disc/sameuid/ct-b.dcm"), src + "/CTB");
    // These boxes give names a DICOMDIR can take, so the only copy it refuses is the duplicate
    // instance.
    const auto r = kxbatch(pf, {"organize", src, dst, "--boxes", "PatientID,StudyDate,SeriesNumber,ImagesName"});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const std::vector<std::string> lines = fileLines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[2], "RESULT copied=2 skipped=0");
    // The destination of the second copy is whatever follows " -> ", which is four characters
    // long.
    const std::string second = lines[1].substr(lines[1].find(" -> ") + 4);
    // CTB is expected to be the second file copied, so it is the one the DICOMDIR leaves out.
    ASSERT_TRUE(second.ends_with("/CTB")) << lines[1];
    const std::string reason = "directory record for this SOP instance already exists";
    EXPECT_TRUE(r.out.ends_with("DICOMDIR " + dst + "/DICOMDIR\nNOT IN DICOMDIR " + second + ": " + reason + "\n"))
        << r.out;
    const size_t message = r.out.find("MESSAGE: ");
    ASSERT_NE(message, std::string::npos) << r.out;
    // The path and reason also appear after the MESSAGE, in the text shown to the user.
    EXPECT_NE(r.out.find(second + ": " + reason, message), std::string::npos) << r.out;
    EXPECT_EQ(kxtest::pydicomFileSet(dst + "/DICOMDIR").paths.size(), 1u);
}

TEST(KxBatchOrganize, EverySourceThatCannotBeReachedIsNamedWithItsReason)
{
    // A link to nothing, a pipe (never opened: reading it would wait for ever) and a file in a folder whose path
    // is longer than the system takes, beside a file that is copied.
    kxtest::ScratchProgramFolder pf;
    TempDir top;
    const std::string src = top.file("src"), dst = top.file("dst");
    fs::create_directories(src + "/sub");
    fs::copy_file(fixture("organize/valid/IMA.dcm"), src + "/IMA.dcm");
    // A symbolic link whose target does not exist.
    fs::create_symlink(src + "/gone.dcm", src + "/BROKEN.dcm");
    // A named pipe with mode 0644. Opening it to read would block.
    ASSERT_EQ(::mkfifo((src + "/PIPE.dcm").c_str(), 0644), 0);
    // DeepFolders nests folders under sub until the path is too long. relative() ends with a
    // separator, so the file name is appended directly.
    kxtest::DeepFolders deep(src + "/sub");
    deep.writeFile("DEEP.dcm", kxtest::readFile(fixture("organize/valid/IMB.dcm")));
    const std::string deepFile = src + "/sub/" + deep.relative() + "DEEP.dcm";

    const auto r = kxbatch(pf, {"organize", src, dst, "--no-dicomdir"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    // The system's text for ENOENT, which the expected reason 9786 carries.
    const std::string gone = std::error_code(ENOENT, std::generic_category()).message();
    // The files are listed in the order expected here, each skip with a reason of its own.
    EXPECT_EQ(fileLines(r.out),
              (std::vector<std::string>{"skipped " + src + "/BROKEN.dcm: " + FillTextArgs(langText(9786), {gone}),
                                        "copied " + src + "/IMA.dcm -> " + dst + "/ROE JANE/HEAD/CT/IMA",
                                        "skipped " + src + "/PIPE.dcm: " + langText(9787),
                                        "skipped " + deepFile + ": " + langText(10157),
                                        "RESULT copied=1 skipped=3"}))
        << r.out;
    // Skipped sources raise no message to the user.
    EXPECT_EQ(r.out.find("MESSAGE: "), std::string::npos) << r.out;
}
