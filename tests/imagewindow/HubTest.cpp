// The window messages: what image windows send, in order, and what the main window does with them; the image
// windows the main window opens: their size and their icon.
#include "frame/core/LogFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "tests/imagewindow/ImageWindowTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

using namespace kxtest;

namespace {

using Messages = std::vector<WindowMessage>;

// Sends one mouse event of the given type straight to the widget, so no real cursor or window
// focus is needed. The point is local to the widget, and the screen position is mapped from it so
// both agree. The button is given both as the event's button and as the held buttons, so a release
// still reports that button as held.
void click(QWidget* widget, QPoint at, Qt::MouseButton button, QEvent::Type type = QEvent::MouseButtonPress)
{
    QMouseEvent press(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// Sends an Enter event at (2,2), given in widget, window and screen coordinates, and then a Leave
// event at once. One call should therefore give exactly one mouse-enter message followed by one
// mouse-leave message.
void enter(QWidget* widget)
{
    QEnterEvent in(QPointF(2, 2), widget->mapTo(widget->window(), QPointF(2, 2)), widget->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(widget, &in);
    QEvent out(QEvent::Leave);
    QApplication::sendEvent(widget, &out);
}

} // namespace

// The hub's list is cleared before each step, so each expectation covers only the messages of that
// step. The window that loses activation must report it before the new one reports its activation.
TEST(ImageWindowMessages, ActivationAndClosingReachTheMainWindowInOrder)
{
    ProgramSettings program;
    RecordingReceiver hub;
    MdiHost host;
    // Both windows open the same file, because the messages depend on which window is active and
    // not on what it shows.
    const std::string ct = fixture("dicom/ct_explicit_le.dcm");
    TDicomImage* first = host.open(ct);
    EXPECT_EQ(hub.received, Messages{WM_IMAGE_ACTIVATED});

    hub.received.clear();
    TDicomImage* second = host.open(ct);
    EXPECT_EQ(hub.received, (Messages{WM_IMAGE_DEACTIVATED, WM_IMAGE_ACTIVATED}));

    hub.received.clear();
    host.area.setActiveSubWindow(MdiHost::frameOf(first));
    EXPECT_EQ(hub.received, (Messages{WM_IMAGE_DEACTIVATED, WM_IMAGE_ACTIVATED}));

    // Closing the active window: it says so, then the other one becomes active; the closed one says no more.
    hub.received.clear();
    MdiHost::frameOf(first)->close();
    // The close and the activation of the other window are handled from the event queue, so the
    // queue is run before the messages are checked.
    QApplication::processEvents();
    EXPECT_EQ(hub.received, (Messages{WM_IMAGE_DEACTIVATED, WM_IMAGE_CLOSED, WM_IMAGE_ACTIVATED}));
    EXPECT_EQ(host.area.activeSubWindow(), MdiHost::frameOf(second));

    hub.received.clear();
    MdiHost::frameOf(second)->close();
    QApplication::processEvents();
    // With no other window left, nothing becomes active, so no activation message follows the
    // close.
    EXPECT_EQ(hub.received, (Messages{WM_IMAGE_DEACTIVATED, WM_IMAGE_CLOSED}));
}

// Covers the messages from the drawing layer's mouse events and from presses on the sub-window
// frame, and checks that a plain move updates the coordinates the window reports.
TEST(ImageWindowMessages, MouseOnThePictureAndOnTheFrame)
{
    ProgramSettings program;
    RecordingReceiver hub;
    MdiHost host;
    TDicomImage* image = host.open(fixture("dicom/ct_explicit_le.dcm"));
    // The drawing layer, not the picture under it, is the widget that receives the mouse events.
    QWidget* layer = image->findChild<QWidget*>("ImageDrawing");
    hub.received.clear();

    enter(layer);
    EXPECT_EQ(hub.received, (Messages{WM_IMAGE_MOUSE_ENTER, WM_IMAGE_MOUSE_LEAVE}));

    // With no tool the right button tells the main window only while the left one is held too.
    hub.received.clear();
    image->setDCMtool(4);
    click(layer, {10, 10}, Qt::RightButton);
    EXPECT_TRUE(hub.received.empty());
    // The right button is pressed while the left one is already held: the event's button is right,
    // but the held buttons are both. The earlier right click alone sent nothing.
    QMouseEvent both(QEvent::MouseButtonPress, QPointF(10, 10), layer->mapToGlobal(QPointF(10, 10)), Qt::RightButton,
                     Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(layer, &both);
    // Releasing the left button is what adds the mouse-up message after the mouse-down.
    click(layer, {10, 10}, Qt::LeftButton, QEvent::MouseButtonRelease);
    EXPECT_EQ(hub.received, (Messages{WM_IMAGE_MOUSE_DOWN, WM_IMAGE_MOUSE_UP}));
    // A move with no button held must still update DCMgetX and DCMgetY to the event's local
    // position (17, 23).
    QMouseEvent move(QEvent::MouseMove, QPointF(17, 23), layer->mapToGlobal(QPointF(17, 23)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(layer, &move);
    EXPECT_EQ(image->DCMgetX(), 17);
    EXPECT_EQ(image->DCMgetY(), 23);

    // A press on the frame's caption is the user's activity; a press on the picture is not.
    hub.received.clear();
    QMdiSubWindow* frame = MdiHost::frameOf(image);
    // The point is 5 pixels down from the frame's top, in its caption. Four events give two
    // messages: one for each press, left or right, and none for the releases.
    click(frame, {frame->width() / 2, 5}, Qt::LeftButton);
    click(frame, {frame->width() / 2, 5}, Qt::LeftButton, QEvent::MouseButtonRelease);
    click(frame, {frame->width() / 2, 5}, Qt::RightButton);
    click(frame, {frame->width() / 2, 5}, Qt::RightButton, QEvent::MouseButtonRelease);
    EXPECT_EQ(hub.received, (Messages{WM_USER_ACTIVITY, WM_USER_ACTIVITY}));
}

namespace {

// The real main window as the hub, over a scratch program folder.
class MainWindowHub : public testing::Test {
protected:
    ProgramSettings program;
    // Collects the warnings the main form raises, so the tests can read each text and kind without
    // a dialog appearing.
    RecordingMessageSink messages;
    std::unique_ptr<TMainForm> form;

    // Each test gets a new main form. The sink is set before any file opens, so every message is
    // recorded. The form is shown and the queue is run so its layout and geometry exist before any
    // test measures sizes.
    void SetUp() override
    {
        form = std::make_unique<TMainForm>();
        form->SetMessageSink(&messages);
        form->show();
        QApplication::processEvents();
    }
    // The form is closed before it is destroyed, so its image windows close while the form still
    // exists. The log file singleton is stopped only after the form is gone.
    void TearDown() override
    {
        form->close();
        form.reset();
        LogFile::instance().stop();
    }
};

} // namespace

// OpenImageFile returns 0 on success. OpenImageCount and LastActiveImageCaption are globals that
// the form keeps up to date. Opening a file puts it first in the recent-file list. Closing the
// active window makes the earlier one active again, so the caption goes back to the first file.
TEST_F(MainWindowHub, OpeningAndClosingImagesKeepsTheCountAndTheLastCaption)
{
    const std::string ct = fixture("dicom/ct_explicit_le.dcm");
    const std::string frames = fixture("dicom/mf_source.dcm");
    EXPECT_EQ(form->OpenImageFile(ct), 0);
    EXPECT_EQ(OpenImageCount, 1);
    EXPECT_EQ(LastActiveImageCaption, ct);
    EXPECT_EQ(ConfFile->MruFile(0), ct);
    EXPECT_EQ(form->OpenImageFile(frames), 0);
    EXPECT_EQ(OpenImageCount, 2);
    EXPECT_EQ(LastActiveImageCaption, frames);
    ASSERT_NE(form->ActiveImage(), nullptr);
    EXPECT_EQ(form->ActiveImage()->DCMfilename().toStdString(), frames);

    form->mdiArea()->closeActiveSubWindow();
    QApplication::processEvents();
    EXPECT_EQ(OpenImageCount, 1);
    EXPECT_EQ(LastActiveImageCaption, ct);
    form->mdiArea()->closeActiveSubWindow();
    QApplication::processEvents();
    EXPECT_EQ(OpenImageCount, 0);
    EXPECT_EQ(form->ActiveImage(), nullptr);
    // Neither the opens nor the closes raised a warning.
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(MainWindowHub, AnImageOpenedOverAMaximisedOneHasItsOwnSizeOnceRestored)
{
    const std::string ct = fixture("dicom/ct_explicit_le.dcm"); // 128 x 128
    ASSERT_EQ(form->OpenImageFile(ct), 0);
    QMdiSubWindow* first = form->mdiArea()->currentSubWindow();
    const QSize fitted = first->size(); // fitted to the image, within the area
    // The first window is maximised, so the area shows the next new window maximised too.
    first->showMaximized();
    ASSERT_EQ(form->OpenImageFile(ct), 0);
    QMdiSubWindow* second = form->mdiArea()->currentSubWindow();
    ASSERT_NE(second, first);
    ASSERT_TRUE(second->isMaximized()) << "the area shows a new window maximised while the active one is";
    // Restoring the window lets the layout settle through the queue before the size is compared
    // with the fitted size the first window had.
    second->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(second->size(), fitted) << "restored to " << second->width() << " x " << second->height() << ", not "
                                      << fitted.width() << " x " << fitted.height();
    // The restored window is exactly the fitted size, so the picture fits and neither scroll bar
    // is shown.
    auto* box = second->widget()->findChild<QScrollArea*>("ScrollBox");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(box->verticalScrollBar()->isVisible());
    // Maximised and restored again, it keeps that size.
    second->showMaximized();
    second->showNormal();
    EXPECT_EQ(second->size(), fitted);
}

TEST_F(MainWindowHub, EveryWindowShowsTheProgramsIcon)
{
    const QImage icon(QString::fromStdString(AppFolder + "KX_Viewer.ico"));
    ASSERT_FALSE(icon.isNull()) << "the program's icon reads";
    TMainForm::SetProgramIcon(); // as the program's start sets it
    // Renders the shown icon at the icon file's own size and compares it pixel for pixel with the
    // file. Both sides are converted to one format, so a difference in storage format alone cannot
    // make them differ.
    auto showsIt = [&](const QIcon& shown) {
        return shown.pixmap(icon.size()).toImage().convertToFormat(QImage::Format_ARGB32) ==
               icon.convertToFormat(QImage::Format_ARGB32);
    };
    ASSERT_EQ(form->OpenImageFile(fixture("dicom/ct_explicit_le.dcm")), 0);
    EXPECT_TRUE(showsIt(form->windowIcon())) << "the main window";
    EXPECT_TRUE(showsIt(form->mdiArea()->currentSubWindow()->windowIcon())) << "an image window";
    // This widget has no parent and is not set up by the form, so its icon can only come from the
    // application-wide icon that SetProgramIcon set.
    QWidget alone; // a window of the program with no parent: a message box, a dialog
    EXPECT_TRUE(showsIt(alone.windowIcon())) << "a window of its own";
}

TEST_F(MainWindowHub, AFileThatCannotBeOpenedLeavesNoWindow)
{
    TempDir dir;
    // Writes a file of 5000 equal bytes that holds no readable image.
    writeFile(dir.file("noise.dcm"), std::string(5000, '\x33'));
    // The unreadable file is put in the recent list first, so the test can show that a failed open
    // takes it out again.
    ConfFile->AddMru(dir.file("noise.dcm"));
    struct Case { std::string path; int text; };
    // Each case pairs a path with the number of the warning text expected for it. A missing file
    // and an unreadable one expect different texts.
    for (const auto& c : std::vector<Case>{{dir.file("missing.dcm"), 6015}, {dir.file("noise.dcm"), 6005}}) {
        messages.messages.clear();
        EXPECT_EQ(form->OpenImageFile(c.path), -1) << c.path;
        ASSERT_EQ(messages.messages.size(), 1u) << c.path;
        EXPECT_EQ(messages.messages[0].kind, MessageKind::Warning);
        EXPECT_EQ(messages.messages[0].text, ConfFile->LangText(c.text));
        // Ensures the equality above cannot pass merely because both texts are empty.
        EXPECT_FALSE(messages.messages[0].text.empty());
        EXPECT_TRUE(form->ImageWindows().isEmpty()) << c.path;
        EXPECT_TRUE(form->mdiArea()->subWindowList().isEmpty()) << c.path;
        EXPECT_EQ(OpenImageCount, 0);
    }
    EXPECT_EQ(ConfFile->MruCount(), 0); // neither stays among the recent files
}

TEST_F(MainWindowHub, MessagesWithARowDoTheirWork)
{
    // WM_OPEN_IMAGE_PATH opens whatever path this global holds when the message arrives.
    PreviewOpenPath = fixture("dicom/ct_explicit_le.dcm");
    SendMessageToMain(WM_OPEN_IMAGE_PATH);
    ASSERT_EQ(form->ImageWindows().size(), 1);
    EXPECT_EQ(form->ImageWindows()[0]->DCMfilename().toStdString(), PreviewOpenPath);

    IdleMinutes = 7;
    // User activity resets the idle minute count to zero.
    SendMessageToMain(WM_USER_ACTIVITY);
    EXPECT_EQ(IdleMinutes, 0);

    // Activation with no image window changes nothing; messages without a row are answered with 0.
    form->mdiArea()->closeAllSubWindows();
    QApplication::processEvents();
    // A marker value, used to show that an activation with no image window leaves the caption
    // alone.
    LastActiveImageCaption = "kept";
    EXPECT_EQ(SendMessageToMain(WM_IMAGE_ACTIVATED), 0);
    EXPECT_EQ(LastActiveImageCaption, "kept");
    EXPECT_EQ(SendMessageToMain(WM_HEADER_MODALITY), 0);
    EXPECT_EQ(SendMessageToMain(WM_BURN_BUTTON_ENABLE), 0);
    // Cleared so that no later test finds a path waiting to be opened.
    PreviewOpenPath.clear();
}

TEST_F(MainWindowHub, TheMainWindowIsTheReceiverOnlyWhileItExists)
{
    EXPECT_EQ(MainMessageReceiver(), form.get());
    form->OpenImageFile(fixture("dicom/ct_explicit_le.dcm"));
    form->close();
    // Destroying the form also takes its image windows. Once it is gone, there is no receiver left
    // for their messages.
    form.reset(); // its image windows go after it without reaching it
    EXPECT_EQ(MainMessageReceiver(), nullptr);
    // A new form is made so that TearDown has one to close.
    form = std::make_unique<TMainForm>();
}
