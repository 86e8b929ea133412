#pragma once
// Raised where a text had to be a number and was not (a setter that checks a decimal number, the recent-files
// bound, the formatted scanner). The caller decides whether the user hears of it.
#include "platform/UiText.h"

#include <stdexcept>
#include <string>
#include <string_view>

class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const std::string& message) : std::runtime_error(message) {}

    // "'abc' is not a valid integer value"
    static ConversionError notInteger(std::string_view text)
    {
        return ConversionError(UiText(9550, "'%1' is not a valid integer value", {text}));
    }
    static ConversionError notFloat(std::string_view text)
    {
        return ConversionError(UiText(9551, "'%1' is not a valid floating point value", {text}));
    }
};
