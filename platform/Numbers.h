#pragma once
// Numbers the same way everywhere: rounding halves to the even neighbour, truncation toward zero, and
// decimal texts with '.' whatever the user's locale.
#include <cstdint>
#include <string>
#include <string_view>

// Nearest integer value, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double RoundHalfEven(double x);
// The same as an integer; values beyond the range saturate, NaN gives 0.
int64_t RoundToInt64(double x);
int32_t RoundToInt32(double x);
// Drops the fraction toward zero, saturating like RoundToInt64.
int64_t TruncToInt64(double x);

// A decimal floating-point text with '.' as separator: optional blanks around it, an optional sign,
// digits with an optional fraction and exponent. Anything else fails and leaves `value` alone.
bool TryParseDouble(std::string_view text, double& value);
// An integer text: optional leading blanks, an optional sign, decimal digits, or hexadecimal digits after
// "0x", "0X" or "$". Trailing characters, overflow of 64 bits and an empty text fail.
bool TryParseInt64(std::string_view text, int64_t& value);
// As TryParseInt64, failing also outside the 32-bit signed range.
bool TryParseInt32(std::string_view text, int32_t& value);

// printf("%.*f") with '.', independent of the locale.
std::string FormatFixed(double x, int decimals);
// The shortest general form with at most `precision` significant digits: "12.5", "0.001", "1E20",
// "1.5E-6". Scientific when the exponent is at least `precision` or below -5.
std::string FormatGeneral(double x, int precision = 15);
// Fixed notation with `decimals` decimals, the value first rounded to at most `precision` significant
// digits ("123.456" with 4 and 2 gives "123.50"); a value with more integer digits than `precision` is
// written in FormatGeneral's exponent form ("1.235E5").
std::string FormatFixedPrecision(double x, int precision, int decimals);
// A real as the archive keeps it and the calibration edits show it: rounded to at most seven significant
// digits and seven decimals, in fixed notation with seven decimals ("0.2500000", "123.4568000").
std::string FormatSevenDigits(double x);
