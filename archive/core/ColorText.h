#pragma once
// Colours of the archive's drawing details as text: the name of a standard colour ("clRed") or "$" and eight
// hexadecimal digits of the colour value (0x00BBGGRR); read back by the inverse, which also takes a decimal
// integer (the form of the drawings' own colour column).
#include "imageview/engine/DrawingCanvas.h"

#include <optional>
#include <string>
#include <string_view>

std::string ColorToText(ColorValue color);
// None for a text that is neither a colour name, "$" with hexadecimal digits nor a decimal integer.
std::optional<ColorValue> ColorFromText(std::string_view text);
