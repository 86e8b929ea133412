// kx_dictionary FOLDER import FILE | find GROUP [ELEMENT] | filter TEXT
//
// Works on the data dictionary of the program folder FOLDER (its KX_Viewer.s3db) as the dictionary window does:
//   import FILE            loads a dictionary text file into the table and prints "ROWS n", the table's rows
//                          afterwards; "FAILED line k" (exit code 1) when line k ended the import
//   find GROUP [ELEMENT]   the row the window moves to as the group and element are typed: "ROW gggg,eeee name
//                          vr", or "ROW none"
//   filter TEXT            "ROW gggg,eeee name vr" for every row whose name contains TEXT
// Exit code: 0, 1 on a failure (told on standard error), 2 wrong usage.
#include "archive/core/DicomDictionaryTable.h"
#include "frame/core/uFunctions.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: kx_dictionary FOLDER import FILE | find GROUP [ELEMENT] | filter TEXT\n");
    return 2;
}

void printRow(const DictionaryEntry& e)
{
    std::cout << "ROW " << e.group << "," << e.element << " " << e.tag << " " << e.vr << "\n";
}

int run(const std::string& command, const std::vector<std::string>& args)
{
    DicomDictionaryTable dictionary;
    if (command == "import" && args.size() == 1) {
        try {
            dictionary.ImportDictionaryFile(args[0]);
        } catch (const DictionaryImportError& e) {
            std::cout << "FAILED line " << e.Line() << "\n";
            return 1;
        }
        std::cout << "ROWS " << dictionary.RowCount() << "\n";
        return 0;
    }
    if (command == "find" && (args.size() == 1 || args.size() == 2)) {
        dictionary.ListAll();
        int row = dictionary.FindRow(args[0], args.size() == 2 ? args[1] : std::string());
        if (row < 0)
            std::cout << "ROW none\n";
        else
            printRow(dictionary.Rows()[row]);
        return 0;
    }
    if (command == "filter" && args.size() == 1) {
        dictionary.ListFilter(args[0]);
        for (const DictionaryEntry& e : dictionary.Rows())
            printRow(e);
        return 0;
    }
    return usage();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    AppFolder = AddTrailingBackslash(argv[1]);
    try {
        return run(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
