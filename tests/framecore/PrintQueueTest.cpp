// The print queue's entries, the names of the queued bitmaps and where pictures land on the printed pages.
#include "frame/core/PrintQueue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

constexpr double kA4W = 8.27, kA4H = 11.69;

TEST(PrintQueue, RemoveTakesTheFirstEqualEntryAndComparesExactly)
{
    TPrintQueue q;
    for (const char* p : {"/a/IM1.jpg", "/a/IM2.Bmp", "/a/IM1.jpg"})
        q.Add(p);
    EXPECT_FALSE(q.Remove("/a/im1.jpg")); // case counts
    EXPECT_FALSE(q.Remove("/a/none.jpg"));
    EXPECT_EQ(q.Count(), 3);
    EXPECT_TRUE(q.Remove("/a/IM1.jpg"));
    EXPECT_EQ(q.Paths(), (std::vector<std::string>{"/a/IM2.Bmp", "/a/IM1.jpg"}));
    q.Insert("/a/first.jpg", 0);
    q.Insert("/a/last.jpg", 99);
    EXPECT_EQ(q.Get(0), "/a/first.jpg");
    EXPECT_EQ(q.Get(3), "/a/last.jpg");
    EXPECT_EQ(q.Get(4), "");
    EXPECT_EQ(q.Get(-1), "");
}

TEST(PrintQueue, ATakenBitmapNameGetsACounterBeforeTheFrame)
{
    std::set<std::string> taken;
    const auto isTaken = [&](const std::string& p) { return taken.count(p) > 0; };
    EXPECT_EQ(PrintBitmapPath("/t/", "IM0001", 7, isTaken), "/t/IM0001-7.Bmp");
    taken = {"/t/IM0001-7.Bmp"};
    EXPECT_EQ(PrintBitmapPath("/t/", "IM0001", 7, isTaken), "/t/IM0001_2-7.Bmp");
    taken.insert("/t/IM0001_2-7.Bmp");
    EXPECT_EQ(PrintBitmapPath("/t/", "IM0001", 7, isTaken), "/t/IM0001_3-7.Bmp");
    EXPECT_EQ(PrintBitmapPath("/t/", "IM0001", 8, isTaken), "/t/IM0001-8.Bmp");
}

struct PlaceCase {
    int perPage, index, w, h;
    PrintPlacement expected;
};

TEST(PrintQueue, EachPictureHasItsPlaceOnThePage)
{
    const double half = kA4W / 2 - 0.5, halfH = kA4H / 2 - 0.5, third = kA4H / 3;
    const std::vector<PlaceCase> cases = {
        // One a page: the page width less half an inch, the height in proportion.
        {1, 0, 200, 100, {0, 0.3, 0.3, kA4W - 0.5, (kA4W - 0.5) / 2}},
        {1, 2, 100, 300, {2, 0.3, 0.3, (kA4H - 0.5) / 3, kA4H - 0.5}}, // taller than the page: fitted to it
        // Two a page: half the page height less half an inch, one under the other.
        {2, 0, 100, 80, {0, 0.3, 0.3, halfH * 1.25, halfH}}, // as high as its half: fits the width too
        {2, 1, 100, 50, {0, 0.3, halfH + 0.6, kA4W - 0.5, (kA4W - 0.5) / 2}}, // as high, it would leave the page
        {2, 2, 50, 100, {1, 0.3, 0.3, halfH / 2, halfH}},
        {2, 3, 1000, 100, {1, 0.3, halfH + 0.6, kA4W - 0.5, (kA4W - 0.5) / 10}}, // wider than the page: fitted
        // Four and six: two a row, rows a third of the page apart.
        {4, 3, 120, 80, {0, 0.3 + half + 0.3, 0.3 + third, half, half * 80 / 120}},
        {4, 4, 120, 80, {1, 0.3, 0.3, half, half * 80 / 120}},
        {6, 5, 60, 90, {0, 0.3 + half + 0.3, 0.3 + 2 * third, (third - 0.3) / 1.5, third - 0.3}},
        {6, 6, 120, 80, {1, 0.3, 0.3, half, half * 80 / 120}},
        // A picture taller than its row: as high as the row less the margin, the width in proportion.
        {6, 1, 256, 1024, {0, 0.3 + half + 0.3, 0.3, (third - 0.3) / 4, third - 0.3}},
        {4, 2, 256, 1024, {0, 0.3, 0.3 + third, (third - 0.3) / 4, third - 0.3}},
    };
    for (const PlaceCase& c : cases) {
        const PrintPlacement p = LayoutPrintQueue(c.perPage, kA4W, kA4H, c.index, c.w, c.h);
        const std::string at = std::to_string(c.perPage) + " a page, entry " + std::to_string(c.index);
        EXPECT_EQ(p.page, c.expected.page) << at;
        EXPECT_NEAR(p.x, c.expected.x, 1e-9) << at;
        EXPECT_NEAR(p.y, c.expected.y, 1e-9) << at;
        EXPECT_NEAR(p.width, c.expected.width, 1e-9) << at;
        EXPECT_NEAR(p.height, c.expected.height, 1e-9) << at;
    }
}

} // namespace
