/*
 * Checks two pieces of window bookkeeping without a main window. The first is how TileRects splits
 * an area into side-by-side or stacked tiles. The second is how OpenWindowList keeps its menu, its
 * current window and its captions in step as windows are appended, chosen and removed. The Windows
 * helper owns the widgets and records every window the list asks to show, so the tests can check
 * which windows were shown and in what order.
 */
#include "frame/qt/OpenWindowList.h"
#include "frame/ui/MAIN_rules.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <memory>

// The area is 601 high so that it does not divide evenly: three horizontal tiles get 601 / 3 = 200
// each, and the last one takes the remaining 201. A count of zero gives no rectangles at all.
TEST(MainWindowRules, TilesShareTheAreaWithoutGapsOrOverlap)
{
    QRect area(0, 0, 1000, 601);
    struct Case { TileDirection direction; int count; QList<QRect> want; };
    for (const Case& c : std::initializer_list<Case>{
             {TileDirection::Horizontal, 1, {QRect(0, 0, 1000, 601)}},
             {TileDirection::Horizontal, 3, {QRect(0, 0, 1000, 200), QRect(0, 200, 1000, 200), QRect(0, 400, 1000, 201)}},
             {TileDirection::Vertical, 2, {QRect(0, 0, 500, 601), QRect(500, 0, 500, 601)}},
             {TileDirection::Vertical, 0, {}}})
        EXPECT_EQ(TileRects(c.count, area, c.direction), c.want) << c.count;
}

namespace {

// Members are built in order of declaration, so the open action and the shown vector exist before
// the list that refers to both. The owned widgets are destroyed before the list.
struct Windows {
    QAction open{"open..."};
    std::vector<QWidget*> shown;
    // The callback records every window the list asks to show, in order.
    OpenWindowList list{&open, [this](QWidget* w) { shown.push_back(w); }};
    std::vector<std::unique_ptr<QWidget>> owned;

    QWidget* add(const QString& caption)
    {
        auto& w = owned.emplace_back(std::make_unique<QWidget>());
        w->setWindowTitle(caption);
        list.Append(w.get());
        return w.get();
    }
};

} // namespace

TEST(OpenWindowList, EachWindowHasAnItemAfterTheOpenCommand)
{
    Windows w;
    // A new list's menu holds only the open command and a separator, and each window's item
    // follows them.
    ASSERT_EQ(w.list.Menu()->actions().size(), 2);
    EXPECT_EQ(w.list.Menu()->actions()[0], &w.open);
    EXPECT_TRUE(w.list.Menu()->actions()[1]->isSeparator());

    QWidget* a = w.add("/data/a&b.dcm");
    QWidget* b = w.add("/data/b.dcm");
    EXPECT_EQ(w.list.Current(), b);
    EXPECT_EQ(w.list.MenuCaptions(), QStringList({"/data/a&b.dcm", "/data/b.dcm"}));
    // The ampersand is doubled in the item's text, so the menu shows it literally instead of
    // taking it as a shortcut marker.
    EXPECT_EQ(w.list.Menu()->actions()[2]->text(), "/data/a&&b.dcm"); // shown as it is, no accelerator

    w.list.Menu()->actions()[2]->trigger();
    EXPECT_EQ(w.list.Current(), a);
    EXPECT_EQ(w.shown, std::vector<QWidget*>{a});
}

TEST(OpenWindowList, ChoosingACaptionShowsEveryWindowOfItTheLastStaysCurrent)
{
    Windows w;
    QWidget* first = w.add("/x.dcm");
    w.add("/y.dcm");
    QWidget* second = w.add("/x.dcm");
    EXPECT_EQ(w.list.FirstWithCaption("/x.dcm"), first);
    // Clicking a caption shared by two windows shows both in the order they were added and leaves
    // the later one current.
    w.list.ItemClicked("/x.dcm");
    EXPECT_EQ(w.shown, (std::vector<QWidget*>{first, second}));
    EXPECT_EQ(w.list.Current(), second);
}

TEST(OpenWindowList, RemovingTakesOneItemAndTheLastWindowBecomesCurrent)
{
    Windows w;
    QWidget* x1 = w.add("/x.dcm");
    QWidget* y = w.add("/y.dcm");
    w.add("/x.dcm");
    w.list.Remove(x1);
    EXPECT_EQ(w.list.MenuCaptions(), QStringList({"/y.dcm", "/x.dcm"}));
    EXPECT_EQ(w.list.Windows().size(), 2);
    EXPECT_NE(w.list.Current(), x1);

    // Removing a caption that has no item is ignored.
    w.list.RemoveMenuItem("/nowhere.dcm"); // no item: nothing changes
    EXPECT_EQ(w.list.MenuCaptions().size(), 2);
    // Destroying a widget on its own drops it from the list's windows.
    w.owned.pop_back(); // a window that went on its own is no longer listed
    EXPECT_EQ(w.list.Windows(), QList<QWidget*>{y});
}
