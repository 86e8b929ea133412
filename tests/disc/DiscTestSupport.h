#pragma once
// What the disc tests share: recorder output in wodim's layout for a machine with a hard disk, a DVD writer and a
// CD-ROM reader, and a fake recorder program that answers with it.
#include <string>

namespace kxtest {

// -scanbus: the disk 0,0,0, the DVD writer 1,0,0, the CD-ROM reader 1,1,0 and empty slots.
extern const char* const kScanBusOutput;
// -prcap of the writer (maximum write speed 7056 kB/s, CD 40x, DVD 5x, buffer-underrun-free) and of the reader.
extern const char* const kPrcapWriterOutput;
extern const char* const kPrcapReaderOutput;
// -checkdrive of the writer; its modes line ends with a carriage return.
extern const char* const kCheckDriveWriterOutput;

// Writes `folder`/cdrecord: it appends its arguments as one line to `folder`/cdrecord.args and prints the output
// above for -scanbus, -prcap dev=1,0,0, -prcap dev=1,1,0 and -checkdrive dev=1,0,0 (exit 0); anything else
// prints nothing and exits 1.
void writeFakeRecorder(const std::string& folder);

} // namespace kxtest
