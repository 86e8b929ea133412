#pragma once
// One vertex of a drawing object, in stored (image pixel) coordinates, Y growing downward.
#include <cstdint>

class TiPoint {
public:
    TiPoint() = default;
    TiPoint(int32_t x, int32_t y) : X(x), Y(y) {}

    int32_t GetX() const { return X; }
    int32_t GetY() const { return Y; }
    void SetX(int32_t value) { X = value; }
    void SetY(int32_t value) { Y = value; }
    void SetXY(int32_t x, int32_t y)
    {
        X = x;
        Y = y;
    }

private:
    int32_t X = 0;
    int32_t Y = 0;
};
