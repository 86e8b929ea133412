#pragma once
// The descriptions of the header text: what each DICOM element is called in the lines of
// ReadMedicalHeader's header text, and whether its value is always shown as characters.
#include <cstdint>
#include <string_view>

struct ElementDescription {
    std::string_view Text; // "?" for an element the table does not know
    bool TextKind = false; // the value is shown as characters whatever its length
};

ElementDescription DescribeElement(uint16_t group, uint16_t element);
