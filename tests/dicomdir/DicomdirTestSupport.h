#pragma once
// What the DICOMDIR tests share: the test files of the dicomdir group, and what dcmdump and xmllint read in a
// DICOMDIR and its XML.
#include "tests/common/TestSupport.h"

#include <string>
#include <vector>

namespace kxtest {

// A file or folder of the dicomdir group.
inline std::string dicomdirFixture(const std::string& name)
{
    return fixture("dicomdir/" + name);
}

// The values of one element in every record of a DICOMDIR, in file order, as dcmdump prints them (the
// Referenced File IDs with their backslashes, "IMAGE" ...).
std::vector<std::string> recordValues(const std::string& dicomdir, const std::string& tag);

// Puts the program folder of the build (build/bin) first on PATH, so that the programs KX_Viewer finds in its
// own folder (dcmdirreader) are found from a test program too.
void findProgramsOfTheBuild();

// What xmllint counts or reads for an XPath expression in an XML file, without its closing line feed.
std::string xpath(const std::string& xmlFile, const std::string& expression);

} // namespace kxtest
