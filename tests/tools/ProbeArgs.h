#pragma once
// Command-line values of the image probes: whole numbers and a window given as "C,W".
#include "platform/Numbers.h"

#include <cstdint>
#include <string>

// A whole number; false (value unchanged) for no text or anything else.
inline bool parseInt(const char* text, int& value)
{
    int32_t v = 0;
    if (!text || !TryParseInt32(text, v))
        return false;
    value = v;
    return true;
}

// "C,W": the window centre and width; false (both unchanged) when either is missing or not a number.
inline bool parseWindowArg(const std::string& text, double& centre, double& width)
{
    const size_t comma = text.find(',');
    double c = 0, w = 0;
    if (comma == std::string::npos || !TryParseDouble(text.substr(0, comma), c) ||
        !TryParseDouble(text.substr(comma + 1), w))
        return false;
    centre = c;
    width = w;
    return true;
}
