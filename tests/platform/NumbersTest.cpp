/*
 * Tests the helpers that convert between doubles, integers and text. Rounding takes ties to the
 * even neighbour and clamps to the type's range. Decimal text is parsed and printed with a point
 * whatever the numeric locale, integers are read as decimal or hex, and the general and fixed text
 * forms switch to an exponent when needed.
 */
#include "platform/Numbers.h"

#include <gtest/gtest.h>
#include <clocale>
#include <initializer_list>

TEST(Numbers, RoundingTakesHalvesToTheEvenNeighbour)
{
    struct Case { double x; int64_t want; };
    // 1e300 is beyond the int64 range and clamps to INT64_MAX rather than overflowing.
    for (auto c : std::initializer_list<Case>{{0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {-3.5, -4}, {2.4999, 2}, {1e300, INT64_MAX}})
        EXPECT_EQ(RoundToInt64(c.x), c.want) << c.x;
    EXPECT_EQ(TruncToInt64(-2.7), -2);
    EXPECT_EQ(RoundToInt32(3e10), INT32_MAX);
}

TEST(Numbers, DecimalTextsUseThePointWhateverTheLocale)
{
    // A locale whose separator is a comma must not change parsing or printing.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    struct Case { const char* text; bool ok; double want; };
    for (auto c : std::initializer_list<Case>{{"1.25", true, 1.25}, {" -3e2 ", true, -300}, {"+.5", true, 0.5},
                                              {"1,25", false, 0}, {"", false, 0}, {"nan", false, 0}, {"1.2.3", false, 0}}) {
        double v = 0;
        EXPECT_EQ(TryParseDouble(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.want) << c.text;
        }
    }
    EXPECT_EQ(FormatFixed(1.005, 2), "1.00"); // the binary value is below 1.005
    EXPECT_EQ(FormatFixed(-0.001, 2), "0.00");
    EXPECT_EQ(FormatFixed(2.5, 0), "2");
    // The locale is process-wide, so it goes back to "C" for the tests that follow.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(Numbers, IntegerTextsAcceptDecimalAndHex)
{
    struct Case { const char* text; bool ok; int64_t want; };
    // Leading spaces are allowed but trailing ones are not, and 0x and $ both mean hex. 2^63 is
    // out of range, while its negative is INT64_MIN.
    for (auto c : std::initializer_list<Case>{{"42", true, 42}, {" -7", true, -7}, {"0x1F", true, 31}, {"$ff", true, 255},
                                              {"7 ", false, 0}, {"", false, 0}, {"0x", false, 0}, {"12a", false, 0},
                                              {"9223372036854775808", false, 0}, {"-9223372036854775808", true, INT64_MIN}}) {
        int64_t v = 0;
        EXPECT_EQ(TryParseInt64(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.want) << c.text;
        }
    }
    int32_t small = 0;
    EXPECT_FALSE(TryParseInt32("2147483648", small));
}

TEST(Numbers, GeneralFormIsShortest)
{
    struct Case { double x; const char* want; };
    // Shows at most 15 significant digits, and writes exponents as E with no plus sign or padding.
    for (auto c : std::initializer_list<Case>{{12.5, "12.5"}, {0.1, "0.1"}, {100, "100"}, {1e20, "1E20"},
                                              {1.5e-6, "1.5E-6"}, {0.00012, "0.00012"}, {-2.0 / 3, "-0.666666666666667"}})
        EXPECT_EQ(FormatGeneral(c.x), c.want) << c.x;
}

TEST(Numbers, FixedFormWithLimitedSignificantDigits)
{
    struct Case { double x; int precision, decimals; const char* want; };
    // The value is rounded to precision significant digits and shown with decimals places unless
    // its integer part needs more digits than precision. So 12345.6 becomes 1.235E4, and 9999.96
    // rounds up to 10000, giving 1E4, while 999.96 becomes 1000.00, which fits.
    for (auto c : std::initializer_list<Case>{{123.456, 4, 2, "123.50"}, {2.5, 4, 2, "2.50"}, {0, 4, 2, "0.00"},
                                              {1234.56, 4, 2, "1235.00"}, {-9.87654, 4, 2, "-9.88"},
                                              {0.0012345, 4, 2, "0.00"}, {12345.6, 4, 2, "1.235E4"},
                                              {9999.96, 4, 2, "1E4"}, {999.96, 4, 2, "1000.00"},
                                              {1.23456789, 7, 7, "1.2345680"}, {12345678.9, 7, 7, "1.234568E7"}})
        EXPECT_EQ(FormatFixedPrecision(c.x, c.precision, c.decimals), c.want) << c.x;
}
