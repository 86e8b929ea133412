#pragma once
// The print queue: the ordered paths of the pictures to print, and where each one lands on the printed pages.
// The queue lives for the whole run and is never saved. Adding an entry tells the main window
// (WM_PRINT_QUEUE_ADDED with the entry's index), which keeps its two queue menus in step. GUI thread only.
#include <cstdint>
#include <string>
#include <vector>

class TPrintQueue {
public:
    TPrintQueue() = default;
    TPrintQueue(const TPrintQueue&) = delete;
    TPrintQueue& operator=(const TPrintQueue&) = delete;

    // Appends the path; the main window hears of it with the new index (Count() - 1).
    void Add(const std::string& path);
    // Inserts the path before the entry at `index` (at the end when the index is past it); the main window
    // hears of it with the index the entry took.
    void Insert(const std::string& path, int index);
    // Deletes the first entry equal to the path (case counts, as file names do); nothing when none is.
    // True when an entry went.
    bool Remove(const std::string& path);
    // The entry at the index; empty when there is none.
    std::string Get(int index) const;
    int Count() const { return static_cast<int>(m_paths.size()); }
    const std::vector<std::string>& Paths() const { return m_paths; }

private:
    std::vector<std::string> m_paths;
};

// The bitmap a frame of an image is queued as: `folder` (ending in '/') + the image's file name without its
// extension + "-" + the frame + ".Bmp". When `taken` says a name is used already, a counter goes before the
// frame: "IM0001_2-7.Bmp", "IM0001_3-7.Bmp", ...
template <class Taken>
std::string PrintBitmapPath(const std::string& folder, const std::string& stem, int frame, Taken taken)
{
    const std::string tail = "-" + std::to_string(frame) + ".Bmp";
    std::string path = folder + stem + tail;
    for (int n = 2; taken(path); ++n)
        path = folder + stem + "_" + std::to_string(n) + tail;
    return path;
}

// Where one picture goes on the printed pages. Positions and sizes are in inches from the page's top-left
// corner; pages count from 0.
struct PrintPlacement {
    int page = 0;
    double x = 0, y = 0, width = 0, height = 0;
};

// The place of queue entry `index` (from 0) of a picture of `pictureWidth` x `pictureHeight` pixels, at
// `imagesPerPage` pictures a page (1, 2, 4 or 6; any other count is taken as 6) on pages of `pageWidth` x
// `pageHeight` inches. The margin is 0.3 inch. Each picture has a cell: one a page, the page less half an inch
// each way; two, the page width less half an inch by half the page height less half an inch, one under the
// other; four or six, half the page width less half an inch wide, two a row, rows a third of the page apart and
// a margin less high. A picture is as wide as its cell (as high, at two a page) with the other side in
// proportion, and smaller, in proportion, where that would leave its cell: a tall picture fits its share.
PrintPlacement LayoutPrintQueue(int imagesPerPage, double pageWidth, double pageHeight, int index, int pictureWidth,
                                int pictureHeight);
