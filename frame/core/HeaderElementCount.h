#pragma once
// How many data elements a DICOM file's header holds, counted straight from the file before dcm2xml reads it:
// those of the file meta information and of the data set at every level, sequences and pixel data included
// (items and their delimiters are no elements; dcm2xml lists a sequence as a "sequence", the rest as "element"
// entries). dcm2xml, and the DCMTK library under it, takes some 20 microseconds and 250 bytes for each element,
// so a header of a million elements costs it half a minute; this walk takes a fraction of a second and holds
// nothing of what it passes. A deflated data set is inflated as it is walked. Any thread.
#include <cstdint>
#include <optional>
#include <string>

struct HeaderElementCount {
    uint64_t elements = 0;
    // False when the walk stopped once the count passed the limit it was given: there are more.
    bool whole = true;
};

// The count; the walk stops once it passes `stopAfter`. None when the walk cannot follow the file: no file, a
// data set in no form it knows (a VR it does not know, an item where an element belongs): what dcm2xml makes of
// such a file is dcm2xml's to say. A file that ends inside an element gives the elements before.
std::optional<HeaderElementCount> CountHeaderElements(const std::string& path, uint64_t stopAfter);
