/*
 * Implements each drawing call of DrawingCanvas by appending one text line to the public calls
 * vector in call order. A test can then draw through the engine and compare the whole list, or the
 * part only() picks by its first word, with expected strings.
 */
#pragma once
// A canvas that writes down every call, one short text each: "brush 255", "fill 9 9 11 11", "move 10 10",
// "pen 16777215", "line 20 10", "pixel 3 4 255", "clear", "font Arial 12", "text 5 6 hello", "ellipse 1 2 9 9",
// "round 1 2 9 9", "dotted 1 2 3 4 8421504".
#include "imageview/engine/DrawingCanvas.h"

#include <string>
#include <vector>

class RecordingCanvas final : public DrawingCanvas {
public:
    void setPenColor(ColorValue c) override { add("pen " + std::to_string(c)); }
    void setBrushColor(ColorValue c) override { add("brush " + std::to_string(c)); }
    void setBrushClear() override { add("clear"); }
    void setFont(const FontAttributes& f) override { add("font " + f.Name + " " + std::to_string(f.Size)); }
    void moveTo(int32_t x, int32_t y) override { add("move " + xy(x, y)); }
    void lineTo(int32_t x, int32_t y) override { add("line " + xy(x, y)); }
    void fillRect(int32_t l, int32_t t, int32_t r, int32_t b) override { add("fill " + xy(l, t) + " " + xy(r, b)); }
    void fillEllipse(int32_t l, int32_t t, int32_t r, int32_t b) override { add("ellipse " + xy(l, t) + " " + xy(r, b)); }
    // The corner radius is dropped, so round rectangles that differ only in radius record the same
    // text.
    void fillRoundRect(int32_t l, int32_t t, int32_t r, int32_t b, double) override
    {
        add("round " + xy(l, t) + " " + xy(r, b));
    }
    void dottedLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, ColorValue c) override
    {
        add("dotted " + xy(x1, y1) + " " + xy(x2, y2) + " " + std::to_string(c));
    }
    void setPixel(int32_t x, int32_t y, ColorValue c) override { add("pixel " + xy(x, y) + " " + std::to_string(c)); }
    void textOut(int32_t x, int32_t y, std::string_view text) override { add("text " + xy(x, y) + " " + std::string(text)); }

    // The calls that start with `prefix` ("pixel", "fill" ...).
    std::vector<std::string> only(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.rfind(prefix + " ", 0) == 0)
                out.push_back(c);
        return out;
    }

    std::vector<std::string> calls;

private:
    // Decimal values separated by one space, which gives texts such as "move 10 10".
    static std::string xy(int32_t x, int32_t y) { return std::to_string(x) + " " + std::to_string(y); }
    void add(std::string call) { calls.push_back(std::move(call)); }
};
