// The organizer and converter windows offscreen: Apply's checks, the naming lock, Stop, whole runs through the
// window's timer, and the main window's commands.
#include "archive/core/uOrganizeDB.h"
#include "archive/ui/OrganizePanel.h"
#include "archive/ui/uBatchConverter.h"
#include "archive/ui/uOrganize.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/qt/OpenWindowList.h"
#include "imageview/ui/uPreview.h"
#include "platform/UiText.h"
#include "tests/common/GuiTestSupport.h"
#include "tests/dicomdir/DicomdirTestSupport.h"
#include "tests/mainwindow/MainWindowTestSupport.h"
#include "tests/organizeui/OrganizeTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;
using kxtest::fixture;

namespace {

// Offscreen tests of the organizer and converter windows. They drive Apply's checks and refusals,
// the naming lock a destination's template imposes, Stop and close during a run, whole runs
// through each window's timer, and how the main window opens the windows and uses their DICOMDIR
// and preview basket. Messages go to a RecordingMessageSink or to the main program's messages, so
// tests can count and read them. Tests that touch a destination end with CloseOrganizeDB, so the
// next test starts with no catalogue open.
QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

std::string lastMessage(const kxtest::RecordingMessageSink& sink)
{
    // Gives an empty text when nothing was recorded, so a failing check can print it.
    return sink.messages.empty() ? std::string() : sink.messages.back().text;
}

// The window's run to its end through its own timer; false when it did not end within the time.
bool runToTheEnd(TBatchWindow& window)
{
    window.ApplyClick();
    // Gives up after serveUntil's limit of 60, so a hung run fails the test instead of blocking
    // it.
    return kxtest::serveUntil([&] { return !window.Running(); }, 60);
}

} // namespace

TEST(OrganizeWindow, ApplyChecksInOrderThenRunsUntilStop)
{
    kxtest::ScratchProgram program;
    kxtest::RecordingMessageSink sink;
    kxtest::TempDir dir;
    TOrganize window(sink);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(kxtest::serveUntil([&] { return window.isActiveWindow(); }));
    EXPECT_EQ(window.windowTitle(), qs(ConfFile->LangText(5500)));

    // A refusal here means exactly one warning with that text and no run started. The sink is
    // cleared first, so earlier messages do not count.
    auto refusedWith = [&](int text) {
        sink.messages.clear();
        window.ApplyClick();
        return sink.messages.size() == 1 && sink.messages[0].kind == MessageKind::Warning &&
               sink.messages[0].text == ConfFile->LangText(text) && !window.Running();
    };
    // With no source and no destination chosen, Apply is refused with 5547.
    EXPECT_TRUE(refusedWith(5547));
    window.ChooseSource(fixture("organize/valid"));
    // The label counts the two files of the valid fixture.
    EXPECT_EQ(window.lblFileCount->text(), "2");
    EXPECT_TRUE(refusedWith(5548));
    // The destination is the source with a trailing slash, refused with 5537 like the command
    // line.
    window.ChooseDestination(fixture("organize/valid") + "/");
    EXPECT_TRUE(refusedWith(5537));
    // After that refusal, focus lands on the substitute edit.
    EXPECT_TRUE(window.Panel->txtSubstitute->hasFocus());
    window.ChooseDestination(dir.file("dst"));
    // Both texts are emptied, and the substitute is checked first.
    window.Panel->txtSubstitute->setText("");
    window.Panel->txtUnknown->setText("");
    EXPECT_TRUE(refusedWith(5535));
    window.Panel->txtSubstitute->setText("a\\");
    EXPECT_TRUE(refusedWith(5535));
    window.Panel->txtSubstitute->setText("_");
    // Focus is moved away first, so the move to the unknown edit on refusal can be seen.
    window.btnApply->setFocus();
    EXPECT_TRUE(refusedWith(5536));
    EXPECT_TRUE(window.Panel->txtUnknown->hasFocus());
    // A valid unknown text: the checks pass and Apply starts the run.
    window.Panel->txtUnknown->setText("n.a.");

    window.ApplyClick();
    EXPECT_TRUE(window.Running());
    EXPECT_FALSE(window.btnApply->isEnabled());
    EXPECT_FALSE(window.btnClose->isEnabled());
    EXPECT_TRUE(window.btnStop->isEnabled());
    // The catalogue exists as soon as the run starts.
    EXPECT_TRUE(HasOrganizeCatalogue(dir.file("dst")));
    // Stop is pressed after one file is done, so one of the two is listed.
    ASSERT_TRUE(kxtest::serveUntil([&] { return window.DoneCount() == 1; }, 30));
    window.StopClick();
    EXPECT_FALSE(window.Timer->isActive());
    EXPECT_TRUE(window.btnApply->isEnabled());
    EXPECT_TRUE(window.btnClose->isEnabled());
    EXPECT_FALSE(window.btnStop->isEnabled());
    EXPECT_EQ(window.lstDone->count(), 1);
    EXPECT_EQ(window.lblDone->text(), qs(ConfFile->LangText(5501) + " 1"));
    EXPECT_EQ(window.lblSkipped->text(), qs(ConfFile->LangText(5502) + " 0"));

    // Closing the window during a run stops it.
    window.ApplyClick();
    EXPECT_TRUE(window.Running());
    // Closing during a run ends it and enables the close button again.
    window.close();
    EXPECT_FALSE(window.Running());
    EXPECT_TRUE(window.btnClose->isEnabled());
    CloseOrganizeDB();
}

TEST(OrganizeWindow, AnErrorInOneFileSkipsItAndTheRunGoesOn)
{
    kxtest::ScratchProgram program;
    kxtest::RecordingMessageSink sink;
    kxtest::TempDir dir;
    TOrganize window(sink);
    window.cbDicomdir->setChecked(false);
    window.ChooseSource(fixture("organize/valid"));
    window.ChooseDestination(dir.file("dst"));
    window.ApplyClick();
    ASSERT_TRUE(window.Running());
    // The timer is stopped so each file is handled by an explicit TimerTimer call.
    window.Timer->stop(); // the test gives the ticks
    // The catalogue loses a table under the organizer's feet: recording each copy fails.
    kxtest::run({"sqlite3", dir.file("dst/Organize.s3db"), "DROP TABLE tbl_iod_attribute"});
    // Two ticks, one per file, and recording fails for each, so both are skipped.
    window.TimerTimer();
    window.TimerTimer();
    EXPECT_TRUE(window.Ready());
    EXPECT_EQ(window.SkippedCount(), 2);
    // Only the first error of the run is reported, naming the missing table.
    ASSERT_EQ(sink.messages.size(), 1u) << "the first error of a run is shown";
    EXPECT_EQ(sink.messages[0].kind, MessageKind::Error);
    EXPECT_NE(sink.messages[0].text.find("tbl_iod_attribute"), std::string::npos) << sink.messages[0].text;
    // A further tick ends the run, which enables Apply again.
    window.TimerTimer();
    EXPECT_TRUE(window.btnApply->isEnabled()) << "the run came to its end";
    CloseOrganizeDB();
}

TEST(OrganizeWindow, ADestinationsTemplateLocksTheNaming)
{
    kxtest::ScratchProgram program;
    kxtest::RecordingMessageSink sink;
    kxtest::TempDir dir;
    OrganizeTemplate stored;
    stored.PatientName = false;
    stored.PatientID = true;
    stored.TagSeparator = "_";
    stored.Substitute = "#";
    fs::create_directory(dir.file("known"));
    // The template is written into a new catalogue, and the catalogue is closed so the window
    // opens it itself.
    WriteOrganizeTemplate(CreateOrganizeDB(dir.file("known")), stored);
    CloseOrganizeDB();

    TOrganize window(sink);
    TOrganizePanel& panel = *window.Panel;
    window.ChooseDestination(dir.file("known"));
    EXPECT_EQ(panel.Template(), stored);
    EXPECT_TRUE(panel.NamingLocked());
    for (QWidget* w : std::initializer_list<QWidget*>{panel.GroupPatient, panel.GroupStudy, panel.GroupSeries,
                                                      panel.GroupImages, panel.txtSep, panel.txtUnknown, panel.txtSubstitute})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    ASSERT_NE(OrganizeDB(), nullptr);
    // The catalogue opened is the destination's, with a trailing separator.
    EXPECT_EQ(OrganizeDB()->DestinationFolder(), dir.file("known/"));

    // An emptied source edit gives the groups back; a destination without a catalogue unlocks all.
    window.ChooseSource(dir.path());
    window.txtSource->clear();
    EXPECT_TRUE(panel.GroupPatient->isEnabled());
    EXPECT_FALSE(panel.txtSep->isEnabled());
    // A destination without a catalogue unlocks everything.
    window.ChooseDestination(dir.file("new"));
    EXPECT_FALSE(panel.NamingLocked());
    EXPECT_TRUE(panel.txtSep->isEnabled());

    // The converter loads it once its organize box is checked.
    TBatchConverter converter(sink);
    converter.ChooseDestination(dir.file("known"));
    // The converter's panel stays hidden and unlocked until its organize box is checked. Checking
    // it shows the panel and loads the destination's template.
    EXPECT_FALSE(converter.Panel->isVisibleTo(&converter));
    EXPECT_FALSE(converter.Panel->NamingLocked());
    converter.chkOrganizeFiles->click();
    EXPECT_TRUE(converter.Panel->isVisibleTo(&converter));
    EXPECT_TRUE(converter.Panel->NamingLocked());
    EXPECT_EQ(converter.Panel->Template(), stored);
    converter.chkOrganizeFiles->click();
    EXPECT_FALSE(converter.Panel->isVisibleTo(&converter));
    // None of this raised a message.
    EXPECT_TRUE(sink.messages.empty());
    CloseOrganizeDB();
}

TEST(OrganizeWindow, BoxesThatKeepEachOtherOn)
{
    kxtest::ScratchProgram program;
    kxtest::RecordingMessageSink sink;
    TOrganize window(sink);
    TOrganizePanel& panel = *window.Panel;
    EXPECT_EQ(panel.Template(), OrganizeTemplate{});
    // Image name and image UID cannot both be off, so unchecking one checks the other.
    panel.gbImagesName->setChecked(false);
    EXPECT_TRUE(panel.gbImagesUID->isChecked());
    panel.gbImagesUID->setChecked(false);
    EXPECT_TRUE(panel.gbImagesName->isChecked());
    // Turning off the DICOMDIR clears the box to open it. Checking the open box turns the DICOMDIR
    // back on.
    window.cbDicomdir->setChecked(false);
    EXPECT_FALSE(window.cbDicomdirOpen->isChecked());
    window.cbDicomdirOpen->setChecked(true);
    EXPECT_TRUE(window.cbDicomdir->isChecked());
    TBatchConverter converter(sink);
    // The converter starts with AVI, subfolders on and organizing off.
    EXPECT_EQ(converter.ExportFormatName(), "AVI");
    converter.cmbExportFormat->setCurrentText("Bitmap");
    EXPECT_EQ(converter.ExportFormatName(), "Bitmap");
    EXPECT_TRUE(converter.chkSubdirectory->isChecked());
    EXPECT_FALSE(converter.chkOrganizeFiles->isChecked());
}

TEST(OrganizeWindow, AWholeRunBuildsTheDicomdirAndTheMainWindowOpensIt)
{
    MainProgram program;
    kxtest::findProgramsOfTheBuild();
    auto form = program.start();
    kxtest::TempDir dir;
    TOrganize window(program.messages, form.get());
    window.ChooseSource(fixture("organize/valid"));
    window.ChooseDestination(dir.file("dst"));
    // Naming by ID, date and series number gives names a DICOMDIR takes, so it is built.
    window.Panel->SetTemplate([] {
        OrganizeTemplate naming;
        naming.PatientName = naming.StudyDescription = naming.SeriesModality = false;
        naming.PatientID = naming.StudyDate = naming.SeriesNumber = true;
        return naming;
    }());
    ASSERT_TRUE(runToTheEnd(window));
    EXPECT_EQ(window.lstDone->count(), 2);
    EXPECT_EQ(window.lstSkipped->count(), 0);
    EXPECT_TRUE(program.messages.messages.empty()) << lastMessage(program.messages);
    EXPECT_TRUE(window.LastDicomdir().built);
    // The finished run sets DicomdirPath, and the main window's DICOMDIR menu lists that one
    // DICOMDIR.
    EXPECT_EQ(DicomdirPath, dir.file("dst/DICOMDIR"));
    EXPECT_EQ(form->DicomdirBrowsers().MenuCaptions(), QStringList{qs(dir.file("dst/DICOMDIR"))});
    CloseOrganizeDB();
}

TEST(OrganizeWindow, TheMainWindowShowsBothWindowsModally)
{
    MainProgram program;
    auto form = program.start();
    QString seen;
    // trigger() blocks in the modal window's loop. The zero-delay timer fires inside that loop,
    // records which window is modal and closes it, which lets trigger() return.
    auto closeTheModal = [&] {
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            seen = modal ? modal->objectName() : QString();
            if (modal)
                modal->close();
        });
    };
    closeTheModal();
    form->Action("actOrganizeFiles")->trigger();
    EXPECT_EQ(seen, "Organize");
    // The organizer is not kept after closing, but the converter is, and a later trigger shows the
    // same one.
    EXPECT_EQ(BatchConverter(), nullptr);
    closeTheModal();
    form->Action("actBatchConverter")->trigger();
    EXPECT_EQ(seen, "BatchConverter");
    TBatchConverter* converter = BatchConverter();
    ASSERT_NE(converter, nullptr);
    closeTheModal();
    form->Action("actBatchConverter")->trigger();
    EXPECT_EQ(BatchConverter(), converter) << "the program has one converter";
}

TEST(OrganizeWindow, TheConverterUsesTheBasketsEngineOrAHiddenOne)
{
    MainProgram program;
    auto form = program.start();
    kxtest::TempDir dir;
    // The build's bin folder goes first in PATH, so the converter finds the build's programs.
    setenv("PATH", (kxtest::binDir() + ":" + std::getenv("PATH")).c_str(), 1);
    TBatchConverter converter(program.messages, form.get());
    converter.cmbExportFormat->setCurrentText("JPEG");
    converter.ChooseSource(fixture("organize/valid"));
    converter.ChooseDestination(dir.file("a"));
    // With no basket open, the converter runs an engine of its own. The basket stays absent and
    // the preview setting stays off.
    ASSERT_EQ(PreviewBasket(), nullptr);
    ASSERT_TRUE(runToTheEnd(converter));
    EXPECT_EQ(converter.DoneCount(), 2);
    EXPECT_EQ(PreviewBasket(), nullptr) << "the hidden engine is not the program's basket";
    EXPECT_FALSE(ConfFile->GetLoadPreview());

    // With the basket shown, its engine does the conversion. It ends on the last file converted,
    // IMB, while the basket's file list still holds only IM1.
    TPreview* basket = form->ShowPreviewBasket();
    ASSERT_NE(basket, nullptr);
    basket->AddFile(fixture("organize/convert/IM1.dcm"));
    converter.ChooseDestination(dir.file("b"));
    ASSERT_TRUE(runToTheEnd(converter));
    EXPECT_EQ(converter.DoneCount(), 2);
    EXPECT_EQ(basket->DCMfilename(), qs(fixture("organize/valid/IMB.dcm"))) << "the basket's engine did the work";
    EXPECT_EQ(basket->FileList(), std::vector<std::string>{fixture("organize/convert/IM1.dcm")});
    // Subfolders are on by default, so each source file's pictures go into a folder named after
    // it.
    EXPECT_TRUE(fs::exists(dir.file("b/IMA.dcm/IMA-001.jpg")));
    EXPECT_TRUE(program.messages.messages.empty()) << lastMessage(program.messages);
}

TEST(OrganizeWindow, TheProgressBarsAreEmptyBeforeARun)
{
    kxtest::ScratchProgram program;
    kxtest::RecordingMessageSink sink;
    kxtest::TempDir dir;
    TOrganize organizer(sink);
    TBatchConverter converter(sink);
    for (TBatchWindow* window : std::initializer_list<TBatchWindow*>{&organizer, &converter}) {
        SCOPED_TRACE(window->objectName().toStdString());
        window->show();
        const QProgressBar* bar = window->ProgressBar;
        // Not the busy bar (a range of 0 to 0), nothing done and no text.
        EXPECT_LT(bar->minimum(), bar->maximum());
        EXPECT_LT(bar->value(), bar->minimum());
        EXPECT_EQ(bar->text(), QString());
        // A run over a folder without files ends with the bar full, never busy.
        fs::create_directories(dir.file("empty"));
        window->ChooseSource(dir.file("empty"));
        window->ChooseDestination(dir.file("dst"));
        ASSERT_TRUE(runToTheEnd(*window));
        EXPECT_LT(bar->minimum(), bar->maximum());
        EXPECT_EQ(bar->value(), bar->maximum());
        window->close();
    }
    CloseOrganizeDB();
}

TEST(OrganizeWindow, EverySkippedFileIsListedWithItsReason)
{
    kxtest::ScratchProgram program;
    kxtest::RecordingMessageSink sink;
    kxtest::TempDir dir;
    setenv("PATH", (kxtest::binDir() + ":" + std::getenv("PATH")).c_str(), 1);
    // The converter: the CT without Rows and Columns gives no picture.
    TBatchConverter converter(sink);
    converter.cmbExportFormat->setCurrentText("JPEG");
    fs::create_directories(dir.file("src"));
    fs::copy_file(fixture("organize/noimage/NOSIZE.dcm"), dir.file("src/NOSIZE.dcm"));
    converter.ChooseSource(dir.file("src"));
    converter.ChooseDestination(dir.file("pictures"));
    ASSERT_TRUE(runToTheEnd(converter));
    EXPECT_EQ(converter.lstDone->count(), 0);
    ASSERT_EQ(converter.lstSkipped->count(), 1);
    // The reason is text 9782 filled with text 9780.
    EXPECT_EQ(converter.lstSkipped->item(0)->text(),
              qs(dir.file("src/NOSIZE.dcm") + ": " + FillTextArgs(ConfFile->LangText(9782), {ConfFile->LangText(9780)})));

    // The organizer: a file gone between the listing and its turn.
    TOrganize organizer(sink);
    organizer.cbDicomdir->setChecked(false);
    // IMA.dcm is added beside NOSIZE.dcm before the source is chosen, so the listing includes it.
    fs::copy_file(fixture("organize/valid/IMA.dcm"), dir.file("src/IMA.dcm"));
    organizer.ChooseSource(dir.file("src"));
    organizer.ChooseDestination(dir.file("copies"));
    // The file is removed after the listing, so it is gone by the time its turn comes.
    fs::remove(dir.file("src/IMA.dcm"));
    ASSERT_TRUE(runToTheEnd(organizer));
    // The organizer only needs a readable header, so NOSIZE.dcm is copied.
    EXPECT_EQ(organizer.lstDone->count(), 1) << "the header of NOSIZE.dcm is whole";
    ASSERT_EQ(organizer.lstSkipped->count(), 1);
    const std::string gone = std::error_code(ENOENT, std::generic_category()).message();
    // The reason is text 9786 filled with the system's ENOENT text.
    EXPECT_EQ(organizer.lstSkipped->item(0)->text(),
              qs(dir.file("src/IMA.dcm") + ": " + FillTextArgs(ConfFile->LangText(9786), {gone})));
    EXPECT_TRUE(sink.messages.empty()) << lastMessage(sink);
    CloseOrganizeDB();
}
