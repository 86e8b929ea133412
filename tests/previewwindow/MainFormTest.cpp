// KX_Preview's window driven through its buttons on real files, offscreen.
#include "imageview/qt/PathString.h"
#include "preview/ui/uMainForm.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using kxtest::fixture;

namespace {

std::string preview(const std::string& name)
{
    return fixture("preview/" + name);
}

// A message sink that can act while a message is shown, as a tick of the cine timer does behind a box.
class ActingSink final : public MessageSink {
public:
    MessageAnswer show(MessageKind, std::string_view text, std::string_view = {}) override
    {
        texts.emplace_back(text);
        if (whileShown)
            whileShown();
        return MessageAnswer::Ok;
    }
    std::vector<std::string> texts;
    std::function<void()> whileShown;
};

class MainFormTest : public testing::Test {
protected:
    ActingSink messages;
    std::unique_ptr<TMainForm> form;

    TMainForm& start(const std::string& argument)
    {
        form = std::make_unique<TMainForm>(messages, PathToQString(argument));
        return *form;
    }
    TkaDicom& control() { return *form->kaDicom; }
    std::string shownName() { return fs::path(control().DCMfilename().toStdString()).filename().string(); }
    void openInDialog(const std::string& path)
    {
        form->ChooseImageFile = [path](const QString&) { return PathToQString(path); };
        form->btnOpenFileClick();
    }
};

TEST_F(MainFormTest, EveryWindowShowsTheProgramsIcon)
{
    QApplication::setWindowIcon(TMainForm::ProgramIcon()); // as the program's start sets it
    const QImage icon = TMainForm::ProgramIcon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(icon.isNull());
    auto showsIt = [&](const QIcon& shown) {
        return shown.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32) == icon;
    };
    QWidget box; // a window of the program with no parent: a message box, shown before the main window too
    EXPECT_TRUE(showsIt(box.windowIcon())) << "a window of its own";
    start(preview("disc"));
    EXPECT_TRUE(showsIt(form->windowIcon())) << "the main window";
}

TEST_F(MainFormTest, AFolderOpensItsFirstImageInNameOrderQuietly)
{
    // disc: 0readme.txt, DICOMDIR, IMAGES/ (a folder), IMG001 (the CT), IMG002 (three frames).
    start(preview("disc"));
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(form->FilesList, (std::vector<std::string>{"0readme.txt", "DICOMDIR", "IMG001", "IMG002"}));
    EXPECT_EQ(form->CurrentFileName, preview("disc") + "/IMG001");
    EXPECT_TRUE(control().ImageLoaded());
    EXPECT_EQ(shownName(), "IMG001");
    // The load set the displays, the sliders and what Reset restores.
    EXPECT_EQ(form->lblFrameNo->value(), 1);
    EXPECT_EQ(form->lblFrameCount->value(), 1);
    EXPECT_EQ(form->TrackBarWindowWidth->Position(), 400);
    EXPECT_EQ(form->TrackBarWindowCenter->Position(), 40);
    EXPECT_EQ(form->TrackBarWindowCenter->Min(), control().DCMsliceMinBright());
    EXPECT_EQ(form->TrackBarWindowWidth->Max(), 2 * control().DCMsliceMaxBright());
    EXPECT_EQ(form->OpenWindowWidth, 400);
    EXPECT_EQ(form->OpenWindowCenter, 40);
    EXPECT_EQ(form->windowTitle(), "Tavro Image Preview 1.2.1.0");

    // Open next: the three frames, with their own displays and window.
    form->btnOpenNextClick();
    EXPECT_EQ(shownName(), "IMG002");
    EXPECT_EQ(form->lblFrameCount->value(), 3);
    EXPECT_EQ(form->OpenWindowWidth, control().DCMwinWidth());
    form->TrackBarWindowWidth->setPosition(form->TrackBarWindowWidth->Min());
    form->btnResetClick();
    EXPECT_EQ(control().DCMwinWidth(), form->OpenWindowWidth);
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(MainFormTest, NextAndPreviousStopAtTheEnds)
{
    struct Case {
        const char* opened;
        void (TMainForm::*step)();
        const char* shown;
    };
    for (const Case& c : std::initializer_list<Case>{{"A5.dcm", &TMainForm::btnOpenNextClick, "A5.dcm"},
                                                     {"A1.dcm", &TMainForm::btnOpenPreviousClick, "A1.dcm"},
                                                     {"A1.dcm", &TMainForm::btnOpenNextClick, "A2.dcm"},
                                                     {"A5.dcm", &TMainForm::btnOpenPreviousClick, "A4.dcm"}}) {
        SCOPED_TRACE(c.opened);
        start(preview("series5/") + c.opened);
        ((*form).*c.step)();
        EXPECT_EQ(shownName(), c.shown);
        EXPECT_TRUE(control().ImageLoaded());
    }
    // Walking back from IMG001 passes over the DICOMDIR and the text file quietly, and stops at the start.
    start(preview("disc"));
    form->btnOpenPreviousClick();
    EXPECT_EQ(form->CurrentFileName, preview("disc") + "/0readme.txt");
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(MainFormTest, FramesAndCine)
{
    start(preview("frames3.dcm"));
    ASSERT_EQ(form->lblFrameCount->value(), 3);
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) {
        shown.push_back(form->lblFrameNo->value());
        form->TimerTimer();
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 1}));
    struct Press {
        void (TMainForm::*button)();
        int frame;
    };
    for (const Press p : std::initializer_list<Press>{{&TMainForm::btnLastFrameClick, 3},
                                                      {&TMainForm::btnNextFrameClick, 3},
                                                      {&TMainForm::btnPreviousFrameClick, 2},
                                                      {&TMainForm::btnFirstFrameClick, 1},
                                                      {&TMainForm::btnPreviousFrameClick, 1}}) {
        ((*form).*p.button)();
        EXPECT_EQ(form->lblFrameNo->value(), p.frame);
        EXPECT_EQ(control().DCMslice(), p.frame);
    }
    form->btnPlayClick();
    EXPECT_TRUE(form->Timer->isActive());
    EXPECT_EQ(form->Timer->interval(), 16); // a window timer's pace at the system tick, not the 1 ms asked for
    form->btnPauseClick();
    EXPECT_FALSE(form->Timer->isActive());

    start(preview("texts.dcm")); // one frame
    for (void (TMainForm::*b)() : {&TMainForm::btnNextFrameClick, &TMainForm::btnLastFrameClick,
                                   &TMainForm::btnPreviousFrameClick, &TMainForm::TimerTimer, &TMainForm::TimerTimer}) {
        ((*form).*b)();
        EXPECT_EQ(form->lblFrameNo->value(), 1);
    }
}

TEST_F(MainFormTest, ZoomStepsByTenBetweenTenAndFiveHundred)
{
    start(preview("texts.dcm"));
    for (int i = 0; i < 39; ++i)
        form->btnZoomInClick();
    EXPECT_EQ(form->ZoomPercent, 490);
    form->btnZoomInClick();
    form->btnZoomInClick();
    EXPECT_EQ(form->ZoomPercent, 500);
    EXPECT_EQ(form->lblZoom->value(), 500);
    EXPECT_EQ(control().DCMzoomPct(), 500);
    form->btnZoomNoClick();
    EXPECT_EQ(control().DCMzoomPct(), 100);
    for (int i = 0; i < 8; ++i)
        form->btnZoomOutClick();
    EXPECT_EQ(form->ZoomPercent, 20);
    form->btnZoomOutClick();
    form->btnZoomOutClick();
    EXPECT_EQ(form->ZoomPercent, 10);
    EXPECT_EQ(control().DCMzoomPct(), 10);
}

TEST_F(MainFormTest, InformationAndItsCorner)
{
    start(preview("texts.dcm"));
    const QImage plain = control().ShownPicture();
    struct Step {
        bool on;
        ColorValue colour;
        int tag;
    };
    for (const Step s : std::initializer_list<Step>{{true, 0xFFFFFF, 1}, {true, 0x00FFFF, 2}, {true, 0x000000, 3},
                                                    {false, 0x000000, 0}}) {
        form->btnOverlayClick();
        EXPECT_EQ(control().DCMoverlayOn(), s.on);
        EXPECT_EQ(control().DCMoverlayColor(), s.colour);
        EXPECT_EQ(form->OverlayTag(), s.tag);
        EXPECT_EQ(control().ShownPicture() == plain, !s.on) << s.tag;
    }
    for (int corner : {1, 2, 3, 0}) {
        form->btnOverlayPosClick();
        EXPECT_EQ(form->OverlayCorner, corner);
        EXPECT_EQ(control().OverlayPosition, corner);
        EXPECT_TRUE(control().DCMoverlayOn()); // shown, whatever Information said
        EXPECT_EQ(form->OverlayTag(), 0);
    }
}

TEST_F(MainFormTest, ResetBeforeAnyOpenGivesZeroAndZero)
{
    start("");
    EXPECT_FALSE(control().ImageLoaded());
    EXPECT_TRUE(form->FilesList.empty());
    form->btnResetClick();
    EXPECT_EQ(control().DCMwinWidth(), 0);
    EXPECT_EQ(control().DCMwinCenter(), 0);
    EXPECT_EQ(form->TrackBarWindowWidth->Position(), 0);
    EXPECT_EQ(form->TrackBarWindowCenter->Position(), 0);
    EXPECT_TRUE(messages.texts.empty());
}

TEST(TrackBarContract, RangesMoveThePositionSilentlyAndPositionsAlwaysTell)
{
    TrackBar bar;
    int changes = 0;
    QObject::connect(&bar, &TrackBar::changed, [&] { ++changes; });
    EXPECT_EQ(bar.Min(), 0);
    EXPECT_EQ(bar.Max(), 100);
    EXPECT_EQ(bar.Position(), 0);
    bar.setPosition(50);
    EXPECT_EQ(changes, 1);
    bar.setPosition(50); // the same position tells again
    EXPECT_EQ(changes, 2);
    bar.setMax(40); // the position follows silently
    EXPECT_EQ(bar.Position(), 40);
    bar.setMin(45);
    EXPECT_EQ(bar.Position(), 45);
    EXPECT_EQ(changes, 2);
    bar.setMin(-100);
    bar.setMax(100);
    bar.setPosition(500); // clamped, and told
    EXPECT_EQ(bar.Position(), 100);
    EXPECT_EQ(changes, 3);
    bar.setValue(10); // a user's move
    EXPECT_EQ(changes, 4);
}

TEST_F(MainFormTest, OpeningAWindowOutsideTheFramesRangeKeepsIt)
{
    // The CT's recommended window 40 / 400; a window outside the frame's values widens the sliders.
    start(preview("texts.dcm"));
    EXPECT_EQ(control().DCMwinWidth(), 400);
    form->TrackBarWindowWidth->setPosition(5000);
    EXPECT_EQ(control().DCMwinWidth(), form->TrackBarWindowWidth->Max());
    start(preview("series5/A1.dcm")); // values 100 .. 107, no recommended window: width 7 ... 214
    EXPECT_EQ(form->TrackBarWindowWidth->Min(), 7);
    EXPECT_EQ(form->TrackBarWindowWidth->Position(), 7);
    EXPECT_EQ(control().DCMwinWidth(), 7);
}

TEST_F(MainFormTest, ATickWhileAMessageIsShownOrABoxIsOpenIsPassedOver)
{
    start(preview("frames3_cut.dcm")); // the third frame is cut short: showing it gives a message
    ASSERT_TRUE(control().ImageLoaded());
    int inner = -1;
    messages.whileShown = [&] {
        form->TimerTimer(); // a tick behind the message box
        inner = control().DCMslice();
    };
    form->btnPlay->click();
    form->TimerTimer();
    form->TimerTimer();
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(inner, 3); // the tick behind the box did not move on to frame 1
    // The player stopped at the frame it could not show; the display keeps the frame shown.
    EXPECT_FALSE(form->Timer->isActive());
    EXPECT_EQ(control().DCMslice(), 2);
    EXPECT_EQ(form->lblFrameNo->value(), 2);

    messages.whileShown = nullptr;
    form->btnFirstFrameClick();
    QDialog box;
    box.setModal(true);
    box.show();
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);
    form->TimerTimer();
    EXPECT_EQ(control().DCMslice(), 1);
    box.close();
    form->TimerTimer();
    EXPECT_EQ(control().DCMslice(), 2);
}

TEST_F(MainFormTest, AFrameThatCannotBeShownStopsThePlayerWithOneMessageAndPlayStartsItAgain)
{
    // 96 frames of baseline JPEG cut after their first 30,000 bytes, and one frame whose header claims 1000.
    for (const std::string& file : {fixture("dicom/mf96_jpeg_cut.dcm"), preview("claims1000.dcm")}) {
        messages.texts.clear();
        start(file);
        ASSERT_TRUE(control().ImageLoaded()) << file;
        ASSERT_TRUE(messages.texts.empty()) << file;
        for (size_t play = 1; play <= 2; ++play) {
            form->btnPlay->click();
            ASSERT_TRUE(form->Timer->isActive()) << file;
            QElapsedTimer guard; // only against a player that never stops
            guard.start();
            while (form->Timer->isActive() && guard.elapsed() < 20000)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            EXPECT_FALSE(form->Timer->isActive()) << file;
            for (int i = 0; i < 20; ++i)
                QApplication::processEvents();
            // One message; the display and the control stay on the last frame shown.
            ASSERT_EQ(messages.texts.size(), play) << file;
            const int shown = control().DCMslice();
            EXPECT_GE(shown, 1);
            EXPECT_EQ(form->lblFrameNo->value(), shown) << file;
            EXPECT_TRUE(messages.texts.back().starts_with("The file has no data for frame " +
                                                          std::to_string(shown + 1) + ": it holds " +
                                                          std::to_string(shown) + " of "))
                << messages.texts.back();
        }
    }
}

TEST_F(MainFormTest, TheFolderWalkTriesRegularFilesOnly)
{
    const kxtest::TempDir dir;
    fs::create_symlink(dir.file("vanished"), dir.file("0gone"));   // an entry that is no file
    fs::create_directory(dir.file("00folder"));
    fs::copy_file(preview("series5/A2.dcm"), dir.file("b.dcm"));
    start(dir.path());
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(shownName(), "b.dcm");
    EXPECT_EQ(form->FilesList, (std::vector<std::string>{"0gone", "b.dcm"}));
    // Open previous passes over the same entry quietly.
    form->btnOpenPreviousClick();
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(MainFormTest, ABareFileNameGetsItsAbsoluteFolder)
{
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(preview("series5"))));
    start("A3.dcm");
    QDir::setCurrent(before);
    EXPECT_EQ(form->CurrentFolder, preview("series5"));
    EXPECT_EQ(form->FilesList.size(), 5u);
    form->btnOpenNextClick();
    EXPECT_EQ(shownName(), "A4.dcm");
}

TEST_F(MainFormTest, OpenImageAndTheCommandLineAlwaysReportFailures)
{
    // After a folder walk the quiet-try flag is left set; a failing Open image still says so.
    start(preview("disc"));
    ASSERT_TRUE(control().DCMerrorRead());
    openInDialog(preview("disc/0readme.txt"));
    EXPECT_EQ(messages.texts, std::vector<std::string>{"Error reading image."});
    EXPECT_EQ(form->CurrentFolder, preview("disc"));

    messages.texts.clear();
    start(preview("disc/DICOMDIR"));
    EXPECT_EQ(messages.texts, std::vector<std::string>{"Error reading image."});
    EXPECT_EQ(form->FilesList.size(), 4u);

    // A missing file says so, leaves the window empty, and its folder is still listed.
    messages.texts.clear();
    const std::string missing = preview("disc") + "/IMG009";
    start(missing);
    EXPECT_EQ(messages.texts, std::vector<std::string>{"Unable to find the file: " + missing});
    EXPECT_FALSE(control().ImageLoaded());
    EXPECT_EQ(form->FilesList.size(), 4u);
    form->btnOpenNextClick(); // not in the list: from the first entry on
    EXPECT_EQ(shownName(), "IMG001");
}

TEST_F(MainFormTest, AFileNamedInIso8859_1IsListedAndOpensByItsBytes)
{
    // "Müller.dcm" with the single byte FC, as old discs and Windows shares name it; no UTF-8.
    const std::string folder = fixture("windows/latin1");
    const std::string file = folder + "/M\xFCller.dcm";
    start(folder);
    EXPECT_EQ(form->FilesList, std::vector<std::string>{"M\xFCller.dcm"});
    EXPECT_EQ(form->CurrentFileName, file);
    EXPECT_TRUE(control().ImageLoaded());
    EXPECT_EQ(QStringToPath(control().DCMfilename()), file);
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
    // From the command line, from the open dialog, and stepping to it from another file of its folder.
    start(file);
    EXPECT_TRUE(control().ImageLoaded());
    EXPECT_EQ(form->CurrentFolder, folder);
    openInDialog(file);
    EXPECT_TRUE(control().ImageLoaded());
    EXPECT_EQ(form->CurrentFileName, file);
    form->CurrentFileName = folder + "/0before";
    form->FilesList = {"0before", "M\xFCller.dcm"};
    form->btnOpenNextClick();
    EXPECT_EQ(form->CurrentFileName, file);
    EXPECT_TRUE(control().ImageLoaded());
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();
}

TEST_F(MainFormTest, TheOpenDialogStartsInTheCurrentFolderThenInTheLastOne)
{
    start("");
    std::vector<QString> starts;
    form->ChooseImageFile = [&](const QString& folder) {
        starts.push_back(folder);
        return starts.size() == 1 ? QString::fromStdString(preview("series5/A2.dcm")) : QString();
    };
    form->btnOpenFileClick();
    EXPECT_EQ(shownName(), "A2.dcm");
    EXPECT_EQ(form->lblFrameCount->value(), 1);
    form->btnOpenFileClick(); // cancelled: nothing changes
    EXPECT_EQ(shownName(), "A2.dcm");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0], QDir::currentPath());
    EXPECT_EQ(starts[1].toStdString(), preview("series5"));
}

// Started in its own folder, as Linux users start it from a disc's bin folder, the viewer's open dialog starts
// in the folder above, the disc's root with the images, not among its own libraries.
TEST_F(MainFormTest, StartedInItsOwnFolderTheOpenDialogStartsInTheFolderAbove)
{
    const QString before = QDir::currentPath();
    const std::string own = QCoreApplication::applicationDirPath().toStdString();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(own)));
    start("");
    QDir::setCurrent(before);
    QString started;
    form->ChooseImageFile = [&](const QString& folder) {
        started = folder;
        return QString();
    };
    form->btnOpenFileClick();
    EXPECT_EQ(started.toStdString(), fs::path(own).parent_path().string());
}

TEST_F(MainFormTest, TheStripKeepsItsPlaceWhenTheWindowIsResized)
{
    start(preview("texts.dcm"));
    EXPECT_EQ(form->size(), QSize(783, 607));
    EXPECT_EQ(form->kaDicom->geometry(), QRect(0, 0, 783, 556));
    EXPECT_EQ(form->PanelMain->geometry(), QRect(0, 556, 783, 51));
    EXPECT_EQ(form->Panel->x(), 57);
    form->resize(983, 707);
    QApplication::processEvents();
    form->FormResize();
    EXPECT_EQ(form->kaDicom->geometry(), QRect(0, 0, 983, 656));
    EXPECT_EQ(form->PanelMain->geometry(), QRect(0, 656, 983, 51));
    EXPECT_EQ(form->Panel->x(), 157);
}

TEST_F(MainFormTest, EveryComponentHasItsPlaceAndTextAndEveryButtonItsHandler)
{
    start(preview("frames3.dcm"));
    struct Place {
        QWidget* widget;
        QWidget* parent;
        QPoint at;
        QString text; // the hint, or a label's text
    };
    TMainForm& f = *form;
    for (const Place& p : std::initializer_list<Place>{
             {f.PanelToolBar, f.Panel, {0, 0}, {}},              {f.btnOpenFile, f.PanelToolBar, {1, 3}, "Open image"},
             {f.btnOpenPrevious, f.PanelToolBar, {26, 3}, "Open previous image"},
             {f.btnOpenNext, f.PanelToolBar, {51, 3}, "Open next image"},
             {f.btnZoomIn, f.PanelToolBar, {80, 3}, "Zoom in (+)"}, {f.btnZoomNo, f.PanelToolBar, {106, 3}, "No zoom"},
             {f.btnZoomOut, f.PanelToolBar, {132, 3}, "Zoom out (-)"},
             {f.btnOverlay, f.PanelToolBar, {159, 3}, "Information"},
             {f.btnOverlayPos, f.PanelToolBar, {184, 3}, "Information position"},
             {f.JvLabel3, f.Panel, {83, 30}, "zoom"},           {f.lblZoom, f.Panel, {108, 28}, {}},
             {f.JvLabel4, f.Panel, {141, 30}, "%"},             {f.PanelWindowWidth, f.Panel, {220, 3}, {}},
             {f.TrackBarWindowWidth, f.PanelWindowWidth, {0, 0}, "Window Width"},
             {f.PanelWindowCenter, f.Panel, {220, 26}, {}},
             {f.TrackBarWindowCenter, f.PanelWindowCenter, {0, 0}, "Window Center"},
             {f.PanelToolBar2, f.Panel, {475, 0}, {}},          {f.btnReset, f.PanelToolBar2, {4, 3}, "Reset"},
             {f.btnFirstFrame, f.PanelToolBar2, {38, 3}, "First frame"},
             {f.btnPreviousFrame, f.PanelToolBar2, {64, 3}, "Previous frame"},
             {f.btnPause, f.PanelToolBar2, {90, 3}, "Video pause"}, {f.btnPlay, f.PanelToolBar2, {116, 3}, "Video play"},
             {f.btnNextFrame, f.PanelToolBar2, {142, 3}, "Next frame"},
             {f.btnLastFrame, f.PanelToolBar2, {168, 3}, "Last frame"},
             {f.JvLabel1, f.Panel, {541, 30}, "frame"},         {f.lblFrameNo, f.Panel, {572, 28}, {}},
             {f.JvLabel2, f.Panel, {605, 30}, "of"},            {f.lblFrameCount, f.Panel, {616, 28}, {}}}) {
        SCOPED_TRACE(p.widget->objectName().toStdString());
        EXPECT_EQ(p.widget->parentWidget(), p.parent);
        EXPECT_EQ(p.widget->pos(), p.at);
        if (auto* label = qobject_cast<QLabel*>(p.widget)) {
            EXPECT_EQ(label->text(), p.text);
        } else if (!p.text.isEmpty()) {
            EXPECT_EQ(p.widget->toolTip(), p.text);
        }
        if (auto* button = qobject_cast<QToolButton*>(p.widget)) {
            EXPECT_EQ(button->size(), QSize(25, 25));
        }
    }
    EXPECT_EQ(f.Panel->size(), QSize(839, 50));
    EXPECT_EQ(f.TrackBarWindowWidth->size(), QSize(250, 24));
    EXPECT_FALSE(f.Timer->isActive());

    // Each button's press reaches its handler.
    struct Press {
        QToolButton* button;
        std::function<bool()> done;
    };
    const std::string folder = fs::path(preview("frames3.dcm")).parent_path().string();
    for (const Press& p : std::initializer_list<Press>{
             {f.btnZoomIn, [&] { return f.ZoomPercent == 110 && control().DCMzoomPct() == 110; }},
             {f.btnZoomOut, [&] { return f.ZoomPercent == 100; }},
             {f.btnZoomOut, [&] { return f.lblZoom->value() == 90; }},
             {f.btnZoomNo, [&] { return f.ZoomPercent == 100; }},
             {f.btnOverlay, [&] { return control().DCMoverlayOn() && f.OverlayTag() == 1; }},
             {f.btnOverlayPos, [&] { return f.OverlayCorner == 1 && control().OverlayPosition == 1; }},
             {f.btnLastFrame, [&] { return f.lblFrameNo->value() == 3; }},
             {f.btnPreviousFrame, [&] { return control().DCMslice() == 2; }},
             {f.btnFirstFrame, [&] { return control().DCMslice() == 1; }},
             {f.btnNextFrame, [&] { return control().DCMslice() == 2; }},
             {f.btnPlay, [&] { return f.Timer->isActive(); }},
             {f.btnPause, [&] { return !f.Timer->isActive(); }},
             {f.btnReset, [&] { return f.TrackBarWindowWidth->Position() == std::lround(f.OpenWindowWidth); }},
             {f.btnOpenNext, [&] { return f.CurrentFileName != preview("frames3.dcm"); }},
             {f.btnOpenPrevious, [&] { return fs::path(f.CurrentFileName).parent_path() == folder; }}}) {
        SCOPED_TRACE(p.button->objectName().toStdString());
        p.button->click();
        EXPECT_TRUE(p.done());
    }
    bool asked = false;
    f.ChooseImageFile = [&](const QString&) {
        asked = true;
        return QString();
    };
    f.btnOpenFile->click();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(messages.texts.empty());
}

} // namespace

TEST_F(MainFormTest, WalksPassOverWhatCannotBeShownWithoutAWordAndOpenImageNamesTheSyntax)
{
    // JPEG-LS, deflated, and a CT cut inside its pixels, in name order before a CT that can be shown.
    const std::string walk = preview("walk");
    start(walk);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(shownName(), "d_ct.dcm");
    EXPECT_TRUE(control().ImageLoaded());
    form->btnOpenPreviousClick(); // back over the three: nothing loads, nothing is said
    EXPECT_TRUE(messages.texts.empty());
    form->btnOpenNextClick();
    EXPECT_EQ(shownName(), "d_ct.dcm");
    EXPECT_TRUE(messages.texts.empty());

    // Opened by the user, each says why, in one message.
    openInDialog(walk + "/b_deflated.dcm");
    EXPECT_EQ(messages.texts, (std::vector<std::string>{"Error reading image.\n\nUnable to show this image: no decoder "
                                                        "reads its transfer syntax Deflated Explicit VR Little Endian "
                                                        "(1.2.840.10008.1.2.1.99)."}));
    messages.texts.clear();
    openInDialog(walk + "/a_jpegls.dcm");
    EXPECT_EQ(messages.texts, (std::vector<std::string>{"Error reading image.\n\nUnable to show this image: no decoder "
                                                        "reads its transfer syntax JPEG-LS Lossless "
                                                        "(1.2.840.10008.1.2.4.80)."}));
}

TEST_F(MainFormTest, AHugeImageZoomsWithoutAZoomedCopyAndALyingHeaderGivesAMessageAndTheWindowGoesOn)
{
    // 8000 x 8000 grey samples: 500 % would make a picture of 40000 x 40000 pixels. Only the part in view is made.
    start(fixture("engine/huge8000.dcm"));
    ASSERT_TRUE(control().ImageLoaded());
    form->ZoomPercent = 490;
    const long peak = kxtest::PeakMemoryKb();
    form->btnZoomInClick();
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(form->ZoomPercent, 500);
    EXPECT_EQ(form->lblZoom->value(), 500);
    EXPECT_EQ(control().DCMzoomPct(), 500);
    EXPECT_EQ(control().Image->size(), QSize(40000, 40000));
    EXPECT_LT(kxtest::PeakMemoryKb() - peak, 64 * 1024); // not the 1.6 GB of the whole zoomed picture
    form->btnZoomOutClick();
    EXPECT_EQ(control().DCMzoomPct(), 490);

    // A small image zoomed to 500 %, then the large one: shown at 500 % too.
    openInDialog(preview("texts.dcm"));
    form->ZoomPercent = 490;
    form->btnZoomInClick();
    EXPECT_EQ(control().DCMzoomPct(), 500);
    openInDialog(fixture("engine/huge8000.dcm"));
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(control().DCMzoomPct(), 500);
    EXPECT_EQ(form->lblZoom->value(), 500);

    // Rows = Columns = 65535 over a frame of 128 x 128: refused at once, without filling gigabytes.
    messages.texts.clear();
    const long before = kxtest::PeakMemoryKb();
    openInDialog(fixture("engine/lying_ct_rle.dcm"));
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(messages.texts[0].starts_with("Error reading image.\n\nThe image is too large to show: a frame of 65535 x "
                                              "65535 pixels"))
        << messages.texts[0];
    EXPECT_LT(kxtest::PeakMemoryKb() - before, 256 * 1024);
    openInDialog(preview("texts.dcm"));
    EXPECT_TRUE(control().ImageLoaded());
}

TEST_F(MainFormTest, PlayWithoutAnImageWaitsForOne)
{
    // A failed load leaves no image; Play goes on, and the next image opened plays.
    start(preview("disc/0readme.txt"));
    ASSERT_FALSE(control().ImageLoaded());
    form->btnPlay->click();
    form->TimerTimer();
    EXPECT_TRUE(form->Timer->isActive());
    openInDialog(preview("disc/IMG002")); // three frames
    form->TimerTimer();
    EXPECT_EQ(control().DCMslice(), 2);
    EXPECT_TRUE(form->Timer->isActive());
    form->btnPauseClick();
}

// Images whose header window lies outside their values: the window shown at opening stays until the user moves a
// slider, whatever else happens to the window, its frames and its zoom.
TEST_F(MainFormTest, TheWindowHoldsUntilTheUserChangesIt)
{
    struct Case {
        const char* file;
        int width, centre;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"ct.dcm", 3000, 1500}, {"mr.dcm", 5000, -300}, {"cr.dcm", 4096, 2048}, {"ct_frames.dcm", 3000, 1500}}) {
        SCOPED_TRACE(c.file);
        start(fixture(std::string("heldwindow/") + c.file));
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), 60000)); // only a window never made active fails
        ASSERT_TRUE(control().ImageLoaded());
        ASSERT_TRUE(c.width > 2 * control().DCMsliceMaxBright() || c.centre > control().DCMsliceMaxBright() ||
                    c.centre < control().DCMsliceMinBright());
        EXPECT_EQ(control().DCMwinWidth(), c.width);
        EXPECT_EQ(control().DCMwinCenter(), c.centre);
        EXPECT_EQ(form->TrackBarWindowWidth->Position(), c.width);
        EXPECT_EQ(form->TrackBarWindowCenter->Position(), c.centre);
        const QImage loaded = control().ShownPicture();
        auto expectAsLoaded = [&](const char* after, bool samePicture) {
            QApplication::processEvents();
            EXPECT_EQ(control().DCMwinWidth(), c.width) << after;
            EXPECT_EQ(control().DCMwinCenter(), c.centre) << after;
            EXPECT_EQ(form->TrackBarWindowWidth->Position(), c.width) << after;
            EXPECT_EQ(form->TrackBarWindowCenter->Position(), c.centre) << after;
            if (samePicture) {
                EXPECT_TRUE(control().ShownPicture() == loaded) << after << ": the picture changed";
            }
        };

        form->TrackBarWindowWidth->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form->TrackBarWindowWidth, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        expectAsLoaded("focus through the sliders", true);
        form->resize(form->size() + QSize(200, 100));
        expectAsLoaded("resize", true);
        form->showMaximized();
        expectAsLoaded("maximise", true);
        form->showNormal();
        expectAsLoaded("restore", true);
        form->btnZoomInClick();
        expectAsLoaded("zoom in", false);
        form->btnZoomOutClick();
        expectAsLoaded("zoom in and out", true);
        for (int i = 0; i < control().DCMimageSlices(); ++i) {
            form->btnNextFrameClick();
            expectAsLoaded("next frame", false);
        }
        form->TimerTimer();
        expectAsLoaded("cine", false);
        form->btnFirstFrameClick();
        expectAsLoaded("frames and back to the first", true);

        // The user's own change takes; Reset brings the opening window back.
        const int moved = (form->TrackBarWindowWidth->Min() + form->TrackBarWindowWidth->Max()) / 2;
        form->TrackBarWindowWidth->setValue(moved);
        EXPECT_EQ(control().DCMwinWidth(), moved);
        form->btnResetClick();
        expectAsLoaded("reset", true);
    }
}
