// Build step: kx_dictfill DICTIONARY.dic DEST.s3db
// Loads the dictionary text file into the data dictionary table of DEST when that table is empty; a table that
// has rows (the user's, in a program folder that is built again) is left alone.
#include "archive/core/DicomDictionaryTable.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: kx_dictfill DICTIONARY.dic DEST.s3db\n";
        return 2;
    }
    try {
        DicomDictionaryTable dictionary(argv[2]);
        if (dictionary.RowCount() == 0 && dictionary.ImportDictionaryFile(argv[1]) == 0) {
            std::cerr << "kx_dictfill: " << argv[1] << " gave no dictionary entry\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "kx_dictfill: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
