/*
 * Keeps the print queue's paths in a vector and works out where each queued picture lands on the
 * printed pages. Add and Insert tell the main window the new entry's index; Remove and Get touch
 * only the vector, and LayoutPrintQueue reads no queue state.
 */
#include "frame/core/PrintQueue.h"

#include "frame/core/uMessages.h"

#include <algorithm>

void TPrintQueue::Add(const std::string& path)
{
    m_paths.push_back(path);
    SendMessageToMain(WM_PRINT_QUEUE_ADDED, Count() - 1);
}

void TPrintQueue::Insert(const std::string& path, int index)
{
    // Clamping sends a negative index to the front and a too-large one to the end, and the message
    // carries the clamped index.
    index = std::clamp(index, 0, Count());
    m_paths.insert(m_paths.begin() + index, path);
    SendMessageToMain(WM_PRINT_QUEUE_ADDED, index);
}

bool TPrintQueue::Remove(const std::string& path)
{
    auto it = std::find(m_paths.begin(), m_paths.end(), path);
    if (it == m_paths.end())
        return false;
    m_paths.erase(it);
    return true;
}

std::string TPrintQueue::Get(int index) const
{
    return index >= 0 && index < Count() ? m_paths[static_cast<size_t>(index)] : std::string();
}

namespace {

int perPage(int imagesPerPage)
{
    // So 0, 3 or 5 a page are laid out six to a page.
    return imagesPerPage == 1 || imagesPerPage == 2 || imagesPerPage == 4 ? imagesPerPage : 6;
}

} // namespace

PrintPlacement LayoutPrintQueue(int imagesPerPage, double pageWidth, double pageHeight, int index, int pictureWidth,
                                int pictureHeight)
{
    constexpr double m = 0.3;
    const int n = perPage(imagesPerPage);
    // Sizes below 1 pixel count as 1, so the proportions below never divide by zero.
    const double w = std::max(pictureWidth, 1), h = std::max(pictureHeight, 1);
    PrintPlacement p;
    p.page = index / n;
    const int k = index % n;
    double cellWidth = 0, cellHeight = 0;
    switch (n) {
    case 1:
        cellWidth = pageWidth - 0.5;
        cellHeight = pageHeight - 0.5;
        p.x = m;
        p.y = m;
        break;
    case 2:
        cellWidth = pageWidth - 0.5;
        cellHeight = pageHeight / 2 - 0.5;
        p.x = m;
        p.y = k == 0 ? m : cellHeight + 2 * m;
        break;
    default: {
        cellWidth = pageWidth / 2 - 0.5;
        cellHeight = pageHeight / 3 - m;
        const int column = k % 2, row = k / 2;
        p.x = m + column * (cellWidth + m);
        // Example, six a page on 8.5 x 11 inches, index 7: page 1, k 1, column 1, row 0, cell 3.75
        // by about 3.37 inches, x 4.35, y 0.3; an 800 x 600 picture fills the cell's width at 3.75
        // x 2.8125.
        p.y = m + row * pageHeight / 3;
        break;
    }
    }
    // The picture is as large as its cell allows, in proportion: the side that reaches the cell's edge first
    // fills it.
    if (cellWidth * h <= cellHeight * w) {
        p.width = cellWidth;
        p.height = p.width * h / w;
    } else {
        p.height = cellHeight;
        p.width = p.height * w / h;
    }
    return p;
}
