#pragma once
// What the tests of the header tools, the archive and the network share: a fresh program folder set up as the
// program's own (AppFolder, ConfFile, the log file), with an empty archive and its images and temporary folders,
// and the values of DICOM files as dcmdump reads them.
#include "frame/core/SqliteDb.h"
#include "frame/core/WorkWaiter.h"
#include "frame/core/uConfigFile.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kxtest {

class ProgramFolderTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The log file's lines so far.
    std::vector<std::string> logLines();
    // A test file of the archive group.
    static std::string archiveFixture(const std::string& name) { return fixture("archive/" + name); }

    ScratchProgramFolder folder;
    std::unique_ptr<TConfFile> conf;
};

// The first value of the tag in the file as dcmdump prints it, whole: between its brackets, or the text after
// '=' (a transfer syntax); empty when the file has none.
std::string dumpValue(const std::string& file, const std::string& tag);
// The number of "element" entries below the document element, as xmllint counts them.
int xmlElementCount(const std::string& xmlFile);

// A user who presses Cancel the moment a piece of work shows its busy state: cancels it and waits for its end
// (a minute at most: the test fails beyond).
struct CancellingWaiter final : WorkWaiter {
    void Wait(WaitedWork& work, const std::string& what) override;
    int waits = 0;
    std::string told; // what the last work said it was doing
};

// Whether `part` is in `text`.
bool contains(const std::string& text, const std::string& part);

// A test file of large headers (headers/big/NAME).
std::string bigHeader(const std::string& name);
// The elements of a test file as dcmdump counts them (NAME.count beside NAME.dcm, made with the test files).
uint64_t dumpedElementCountOf(const std::string& dicomFile);
// The same of a file of large headers: headers/big/NAME.dcm.
int dumpedElementCount(const std::string& bigHeader);

// The files the reads of headers left in the program's temporary folder (its mark aside).
std::vector<std::string> temporaries();
// Whether the log's `lines` tell of dcm2xml run on `file`.
bool dcm2xmlRanOn(const std::string& file, const std::vector<std::string>& lines);

} // namespace kxtest
