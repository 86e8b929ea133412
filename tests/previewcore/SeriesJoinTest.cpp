// Listing a folder's series candidates and joining them, on folders of single-frame files the fixture script
// made (64 x 64, each file's lowest value 100 x its number in the name).
#include "imagefiles/dicom.h"
#include "preview/core/SeriesJoin.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

namespace {

std::string folder(const std::string& name)
{
    return kxtest::fixture("preview/" + name) + "/";
}

DICOMdata headerOf(const std::string& path)
{
    DICOMdata d;
    ReaderTables tables;
    bool headerOk = false, imageOk = false;
    std::string text, name = path;
    SilentMessageSink silent;
    ReadMedicalHeader({}, d, headerOk, imageOk, text, name, tables, silent);
    EXPECT_TRUE(headerOk && imageOk) << path;
    return d;
}

using Names = std::vector<std::string>;

TEST(SeriesJoin, FoldersJoinOnlyWhenEveryCandidateMatches)
{
    struct Case {
        const char* folder;
        const char* opened;
        int count;
        Names files; // in series order after a join, else in name order
    };
    const Names byName{"A1.dcm", "A2.dcm", "A3.dcm", "A4.dcm", "A5.dcm"};
    const Names byNumber{"A5.dcm", "A4.dcm", "A3.dcm", "A2.dcm", "A1.dcm"};
    for (const Case& c : std::initializer_list<Case>{
             {"series5", "A3.dcm", 5, byNumber},
             {"equal", "A3.dcm", 5, byName},        // two equal instance numbers: name order
             {"othersize", "A3.dcm", 0, byName},    // A2 has 72 columns
             {"with_jpeg", "A3.dcm", 0, byName},    // A4 lossless JPEG
             {"with_j2k", "A3.dcm", 0, byName},     // A4 JPEG 2000
             {"with_rle", "A3.dcm", 0, byName},     // A4 RLE
             {"series5", "gone.dcm", 0, byName}}) { // the opened file is not among them
        SCOPED_TRACE(std::string(c.folder) + " " + c.opened);
        const DICOMdata loaded = headerOf(folder(c.folder) + "A3.dcm");
        SeriesList list;
        LoadFiles(list, loaded, folder(c.folder), c.opened);
        EXPECT_EQ(list.SeriesCandidates, 5);
        EXPECT_EQ(list.SeriesCount, c.count);
        EXPECT_EQ(list.SeriesFiles, c.files);
        if (c.count > 0) {
            ASSERT_EQ(list.SeriesRecords.size(), 5u);
            for (size_t i = 0; i < 5; ++i) {
                const DICOMdata h = headerOf(folder(c.folder) + c.files[i]);
                EXPECT_EQ(list.SeriesRecords[i], (SeriesRecord{h.ImageStart, h.WindowCenter, h.WindowWidth})) << i;
            }
        }
    }
}

TEST(SeriesJoin, TheOpenedFileMustShareTheSeriesLayout)
{
    DICOMdata loaded = headerOf(folder("series5") + "A3.dcm");
    struct Case {
        const char* what;
        void (*change)(DICOMdata&);
    };
    for (const Case& c : std::initializer_list<Case>{{"columns", [](DICOMdata& d) { d.XDim = 65; }},
                                                     {"rows", [](DICOMdata& d) { d.YDim = 63; }},
                                                     {"samples", [](DICOMdata& d) { d.SamplesPerPixel = 3; }},
                                                     {"bits", [](DICOMdata& d) { d.BitsAllocated = 8; }},
                                                     {"stored bits", [](DICOMdata& d) { d.BitsStored = 8; }},
                                                     {"byte order", [](DICOMdata& d) { d.LittleEndian = 0; }}}) {
        DICOMdata other = loaded;
        c.change(other);
        SeriesList list;
        LoadFiles(list, other, folder("series5"), "A3.dcm");
        EXPECT_EQ(list.SeriesCount, 0) << c.what;
    }
}

TEST(SeriesJoin, WhatIsACandidate)
{
    const DICOMdata loaded = headerOf(folder("series5") + "A3.dcm");
    SeriesList list;
    LoadFileList(list, loaded, folder("candidates"));
    // Not listed: small.dcm (1024 bytes), DICOMDIR, plain.img (no "DICM", no ".dcm").
    EXPECT_EQ(list.SeriesFiles, (Names{"first.dcm", "just_over.dcm", "second.img"}));
    EXPECT_EQ(list.SeriesCandidates, 3);

    // Listing adds to what is there; a join starts afresh.
    LoadFileList(list, loaded, folder("candidates"));
    EXPECT_EQ(list.SeriesCandidates, 6);
    LoadFiles(list, loaded, folder("candidates"), "first.dcm");
    EXPECT_EQ(list.SeriesCandidates, 3);
    EXPECT_EQ(list.SeriesCount, 0); // just_over.dcm is cut short of its pixels

    // A header without Patient's Name lists nothing.
    SeriesList none;
    LoadFileList(none, headerOf(folder("nopatient") + "A3.dcm"), folder("nopatient"));
    EXPECT_EQ(none.SeriesCandidates, 0);
    EXPECT_TRUE(none.SeriesFiles.empty());
}

TEST(SeriesJoin, MoreThan5120CandidatesAreNotJoined)
{
    const DICOMdata loaded = headerOf(folder("many") + "B00000.dcm");
    SeriesList list;
    LoadFiles(list, loaded, folder("many"), "B00000.dcm");
    EXPECT_EQ(list.SeriesCandidates, 5121);
    EXPECT_EQ(list.SeriesCount, 0);
}

TEST(SeriesJoin, NamesSortWithoutRegardToCase)
{
    const kxtest::TempDir dir;
    const std::string source = kxtest::readFile(folder("series5") + "A1.dcm");
    for (const char* name : {"b.dcm", "C.dcm", "a.DCM", "B2.dcm"})
        kxtest::writeFile(dir.file(name), source);
    SeriesList list;
    LoadFileList(list, headerOf(folder("series5") + "A1.dcm"), dir.path() + "/");
    EXPECT_EQ(list.SeriesFiles, (Names{"a.DCM", "b.dcm", "B2.dcm", "C.dcm"}));
}

} // namespace
