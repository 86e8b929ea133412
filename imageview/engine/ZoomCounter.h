#pragma once
// The image window's own zoom percent for its zoom commands, apart from the engine's DCMzoomPct: 10 to 500 in
// steps of 10, 100 at creation. Each command tells whether the percent changed; the window then calls
// DisplayEngine::Zoom with it and shows it in its status bar.
struct ZoomCounter {
    int Percent = 100;

    bool zoomIn()
    {
        if (Percent >= 500)
            return false;
        Percent += 10;
        return true;
    }
    bool zoomOut()
    {
        if (Percent <= 10)
            return false;
        Percent -= 10;
        return true;
    }
    void reset() { Percent = 100; }
};
