// The authoring window: its lists from the recorder scans, its options, an ISO image of a real basket, and the
// main window's burn command and messages around it.
#include "archive/ui/uMediaBurnForm.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/qt/FileDialogs.h"
#include "imageview/ui/uPreview.h"
#include "platform/UiText.h"
#include "tests/disc/DiscTestSupport.h"
#include "tests/mainwindow/MainWindowTestSupport.h"
#include "tests/runners/JobTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <system_error>

namespace fs = std::filesystem;
using namespace kxtest;
using testing::ElementsAre;

namespace {

// The recorder program as the recorded machine answers (a DVD writer and a CD-ROM reader), or failing.
TRecorderRunner recordedMachine(bool failing = false)
{
    std::map<std::string, std::string> answers = {{"-scanbus", kScanBusOutput},
        {"-prcap dev=1,0,0", kPrcapWriterOutput}, {"-prcap dev=1,1,0", kPrcapReaderOutput},
        {"-checkdrive dev=1,0,0", kCheckDriveWriterOutput}};
    return [answers, failing](const std::vector<std::string>& args, std::string& out) {
        if (failing)
            return 255;
        auto it = answers.find(args.at(0) + (args.size() > 1 ? " " + args[1] : ""));
        out = it == answers.end() ? "" : it->second;
        return it == answers.end() ? 1 : 0;
    };
}

QStringList items(const QComboBox* combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

std::vector<std::string> basketFiles()
{
    return {fixture("disc/awkward/CT small.dcm"), fixture("disc/awkward/mr.small.v2.dcm"),
        fixture("disc/awkward/a/img.dcm")};
}

QString text(int id)
{
    return QString::fromStdString(ConfFile->LangText(id));
}

} // namespace

TEST(MediaBurnForm, TheListsComeFromTheRecorderScans)
{
    ScratchProgram program;
    RecordingMessageSink messages;
    TPreview basket(messages, nullptr);
    basket.AddFiles(basketFiles(), "");
    TMediaBurnForm form(messages, &basket, nullptr, recordedMachine());
    EXPECT_TRUE(messages.messages.empty()) << messages.texts().front();
    EXPECT_EQ(form.windowTitle(), "CD/DVD Authoring");

    // The drives: the two CD-ROM devices, not the disk.
    ASSERT_EQ(form.grdDevicesList->rowCount(), 2);
    EXPECT_EQ(form.grdDevicesList->item(0, 0)->text(), "[1,0,0]");
    EXPECT_EQ(form.grdDevicesList->item(1, 2)->text(), "CDROM SH-D163C");
    EXPECT_EQ(form.grdDevicesList->item(1, 4)->text(), "2");
    EXPECT_TRUE(form.grdDevicesList->isColumnHidden(4));
    EXPECT_EQ(form.grdDevicesList->horizontalHeaderItem(1)->text(), text(5005));
    // The writer, its speeds and write modes.
    EXPECT_EQ(items(form.m_RecorderCombo), QStringList{"HL-DT-ST DVDRAM GH24NSD1 LG00"});
    EXPECT_EQ(form.m_WriteSpeedCombo->count(), 12);
    EXPECT_EQ(form.m_WriteSpeedCombo->currentText(), "7056 kB/s (CD: 40x, DVD: 5x)");
    EXPECT_EQ(items(form.m_WriteMethodCombo), (QStringList{text(5012), text(5013), text(5014), text(5015),
        text(5016), text(5017)}));
    EXPECT_TRUE(form.actBurnDisk->isEnabled());
    // The project: medium types, ISO lists with the system's character set, defaults.
    EXPECT_EQ(items(form.m_MediaSupport), (QStringList{text(1032), text(1033)}));
    EXPECT_EQ(form.m_iISOLevel->count(), 4);
    EXPECT_EQ(form.m_iISOCharSet->currentIndex(), 37);
    EXPECT_EQ(form.m_iISOCharSet->currentText(), "utf-8" + text(5035));
    EXPECT_EQ(items(form.m_iISOFormat), (QStringList{text(5032), text(5033)}));
    EXPECT_EQ(form.m_szLabel->text(), "New");
    EXPECT_EQ(form.m_iFIFOSize->text(), "4");
    for (QCheckBox* on : {form.m_bEject, form.m_bBUP, form.m_bPadTracks, form.m_bFixate, form.chkIncludeDicomdir,
             form.chkAutorun, form.m_bJoliet, form.m_bJolietLongNames})
        EXPECT_TRUE(on->isChecked()) << on->objectName().toStdString();
    for (QCheckBox* off : {form.m_bSimulate, form.m_bUDF})
        EXPECT_FALSE(off->isChecked()) << off->objectName().toStdString();
    EXPECT_EQ(form.m_bEject->text(), text(5018));
    EXPECT_EQ(form.btnActions->text(), text(5036));
    // The project's size.
    int64_t bytes = basket.GetTotalSize();
    EXPECT_EQ(form.lblProjectSizeValue->text().toStdString(), TMediaBurn::CalculateSize(bytes, 3, 700).SizeText);
    EXPECT_EQ(form.lblProjectContentValue->text(), "3 File");
    EXPECT_EQ(form.lbl_MediaRequired->text(), "1");
    // Each value beside the caption that says what it is.
    auto* project = qobject_cast<QFormLayout*>(form.lbl_MediaRequired->parentWidget()->layout());
    ASSERT_NE(project, nullptr);
    for (auto [value, caption] : {std::pair{form.lblProjectSizeValue, text(5057)},
             std::pair{form.lblProjectContentValue, text(5058)}, std::pair{form.lbl_MediaRequired, text(10156)}}) {
        auto* label = qobject_cast<QLabel*>(project->labelForField(value));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), caption);
    }

    // The options as the run takes them.
    form.m_WriteSpeedCombo->setCurrentIndex(1);
    form.m_WriteMethodCombo->setCurrentIndex(2);
    form.m_iFIFOSize->setText("8");
    TWriteOptions w = form.WriteOptions();
    EXPECT_EQ(w.RecorderDevice, 1);
    EXPECT_EQ(w.Speed, (TListItem{"150 kB/s (CD: 1x, DVD: 0x)", 1}));
    EXPECT_EQ(w.WriteModeCode, 2);
    EXPECT_EQ(w.FifoSizeMiB, "8");
    form.m_MediaSupport->setCurrentIndex(1);
    form.m_iISOCharSet->setCurrentIndex(36);
    TMediaBurnOptions o = form.ProjectOptions();
    EXPECT_EQ(o.CapacityMiB, 4470);
    EXPECT_EQ(o.CharsetIndex, 36);
    EXPECT_EQ(o.Label, "New");
}

TEST(MediaBurnForm, FailingScansWarnAndLeaveOnlyIsoImages)
{
    ScratchProgram program;
    RecordingMessageSink messages;
    TMediaBurnForm form(messages, nullptr, nullptr, recordedMachine(true));
    EXPECT_TRUE(messages.texts().empty()) << "told when the window shows, once";
    form.show();
    form.hide();
    form.show();
    QCoreApplication::processEvents(); // told once the window is up
    EXPECT_EQ(messages.texts(), std::vector<std::string>{ConfFile->LangText(5008)});
    EXPECT_EQ(form.m_RecorderCombo->count(), 0);
    EXPECT_EQ(form.grdDevicesList->rowCount(), 0);
    EXPECT_FALSE(form.actBurnDisk->isEnabled());
    EXPECT_TRUE(form.actCreateIso->isEnabled());
}

namespace {

// Runs the burn command over the basket: the window's ISO command makes the images in `folder`, once `setUp` has
// set the window's options. `begun` is called as the run has started, `ended` as it ends; the window is closed
// after a run that failed, and by a watchdog after two minutes (a failure). False when no window came.
bool createIsoImages(TMainForm& main, const std::string& folder,
    const std::function<void(TMediaBurnForm&)>& setUp = {}, const std::function<void(TMediaBurnForm&)>& begun = {},
    const std::function<void(bool)>& ended = {})
{
    bool seen = false;
    // The window is modal: the test works in it from inside its event loop.
    QTimer::singleShot(0, [&] {
        auto* burn = qobject_cast<TMediaBurnForm*>(QApplication::activeModalWidget());
        if (!burn)
            burn = main.MediaBurnWindow();
        seen = burn != nullptr;
        if (!burn)
            return;
        QObject::connect(burn, &TMediaBurnForm::runFinished, [&, burn](bool succeeded) {
            if (ended)
                ended(succeeded);
            if (!succeeded)
                QTimer::singleShot(0, burn, [burn] { burn->close(); });
        });
        burn->chkIncludeDicomdir->setChecked(false);
        burn->chkAutorun->setChecked(false);
        if (setUp)
            setUp(*burn);
        burn->CreateIsoImagesIn(folder);
        if (begun)
            begun(*burn);
    });
    // A run that never ends fails the test instead of holding it: its window goes.
    QObject watch;
    QTimer::singleShot(120000, &watch, [&main] {
        ADD_FAILURE() << "the run did not end within 120 s";
        if (QWidget* window = QApplication::activeModalWidget())
            window->close();
        else if (TMediaBurnForm* burn = main.MediaBurnWindow())
            burn->close();
    });
    main.Action("actMenuToolsMediaBurn")->trigger(); // returns when the window has closed
    EXPECT_TRUE(QTest::qWaitFor([&] { return main.MediaBurnWindow() == nullptr; }, 60000)) << "the window goes";
    return seen;
}

} // namespace

TEST(MediaBurnForm, TheBurnCommandMakesAnIsoOfTheBasketAndTheEndClosesTheWindow)
{
    MainProgram program;
    auto form = program.start();
    form->SetRecorderRunner(recordedMachine());
    form->Action("actMenuViewPreview")->trigger();
    ASSERT_NE(PreviewBasket(), nullptr);
    PreviewBasket()->AddFiles(basketFiles(), "");
    TempDir out;
    std::string failure;
    ASSERT_TRUE(createIsoImages(*form, out.path(), [](TMediaBurnForm& burn) { burn.m_szLabel->setText("Basket"); },
        [&](TMediaBurnForm& burn) {
            if (!burn.Run().Running())
                failure = burn.txtOutput->toPlainText().toStdString();
        }));
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(fs::exists(out.file("Basket.iso")));
    std::string listing = run({"isoinfo", "-R", "-f", "-i", out.file("Basket.iso")}).out;
    EXPECT_THAT(linesOf(listing), testing::UnorderedElementsAre("/CT small.dcm", "/mr.small.v2.dcm", "/img.dcm"));
    EXPECT_EQ(form->StatusText(0), text(5078));
    EXPECT_TRUE(form->Action("actMenuToolsMediaBurn")->isEnabled());
    QApplication::processEvents();
    EXPECT_EQ(form->MediaBurnWindow(), nullptr);
    EXPECT_TRUE(program.messages.messages.empty()) << program.messages.texts().front();
}

TEST(MediaBurnForm, AnAutomaticRunIsHiddenAndItsEndClosesIt)
{
    MainProgram program;
    auto form = program.start();
    form->SetRecorderRunner(recordedMachine());
    form->SetMediaBurnEnabled(true);
    form->handleMessage(WM_BURN_STARTED, 0, 0);
    EXPECT_FALSE(form->Action("actMenuToolsMediaBurn")->isEnabled());
    EXPECT_EQ(form->StatusText(0), text(5077));

    TMediaBurnForm* burn = form->NewMediaBurnWindow();
    ASSERT_NE(burn, nullptr);
    EXPECT_EQ(form->NewMediaBurnWindow(), nullptr) << "one at a time";
    EXPECT_FALSE(burn->isVisible());
    TempDir out;
    TAutomaticRun run;
    run.Options.Label = "Received";
    run.Options.IncludeDicomdir = false;
    run.Options.Autorun = false;
    run.Options.Joliet = false;
    run.IsoFolder = out.path() + "/";
    ASSERT_TRUE(burn->StartAutomaticRun(run, fixture("disc/awkward"), {"CT small.dcm", "IMG_0001"}));
    EXPECT_EQ(burn->m_szLabel->text(), "Received");
    EXPECT_FALSE(burn->m_bJoliet->isChecked());
    QPointer<TMediaBurnForm> guard = burn;
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 60000)) << "the end closes the window";
    EXPECT_TRUE(fs::exists(out.file("Received.iso")));
    EXPECT_EQ(form->MediaBurnWindow(), nullptr);
    EXPECT_TRUE(form->Action("actMenuToolsMediaBurn")->isEnabled());
    EXPECT_EQ(form->StatusText(0), text(5078));
    form->handleMessage(WM_BURN_BUTTON_ENABLE, 0, 0);
    EXPECT_TRUE(form->Action("actMenuToolsMediaBurn")->isEnabled());
}

// An automatic run (as the archive's backup and the network window start one) over a file genisoimage refuses:
// the run says which file, the window goes, and the folder of the images holds nothing. A window closed while its
// image is being built leaves nothing either: the build stops and what it wrote goes.
TEST(MediaBurnForm, AnImageThatIsNotMadeLeavesNothingInItsFolder)
{
    MainProgram program;
    auto form = program.start();
    form->SetRecorderRunner(recordedMachine());
    TempDir src, out;
    const std::string bad = src.file("caf\xe9.dcm");
    writeFile(bad, std::string(4096, 'c'));
    writeFile(src.file("ok.txt"), "ok");
    TMediaBurnForm* burn = form->NewMediaBurnWindow();
    ASSERT_NE(burn, nullptr);
    QString told;
    QObject::connect(burn, &TMediaBurnForm::runFinished, [&](bool, const QString& message) { told = message; });
    TAutomaticRun run;
    run.Options.Label = "Received";
    run.Options.IncludeDicomdir = false;
    run.Options.Autorun = false;
    run.IsoFolder = out.path() + "/";
    ASSERT_TRUE(burn->StartAutomaticRun(run, src.path(), {"ok.txt", "caf\xe9.dcm"}));
    QPointer<TMediaBurnForm> guard = burn;
    ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 60000)) << "the end closes the window";
    // As the window shows it: the byte that is no UTF-8 as a replacement character.
    EXPECT_TRUE(told.contains(QString::fromStdString(FillTextArgs(ConfFile->LangText(9740), {bad, "utf-8"}))))
        << told.toStdString();
    EXPECT_TRUE(namesIn(out.path()).empty()) << testing::PrintToString(namesIn(out.path()));

    // Files enough for genisoimage to take a while; the window closes as soon as the image is begun.
    std::vector<std::string> big;
    for (int i = 0; i < 16; ++i) {
        big.push_back(src.file("scan-" + std::to_string(i) + ".raw"));
        writeFile(big.back(), std::string(4 * 1024 * 1024, static_cast<char>('a' + i)));
    }
    auto* window = new TMediaBurnForm(program.messages, nullptr, nullptr, recordedMachine());
    window->chkIncludeDicomdir->setChecked(false);
    window->chkAutorun->setChecked(false);
    window->m_MediaSupport->setCurrentIndex(1);
    window->Run().Options = window->ProjectOptions();
    window->Run().CreateIsoImages(big, out.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !namesIn(out.path()).empty(); }, 60000)) << "the image is begun";
    delete window;
    WaitForActionThreads([] { QCoreApplication::processEvents(); });
    EXPECT_TRUE(namesIn(out.path()).empty()) << testing::PrintToString(namesIn(out.path()));
}

// The folder of the ISO images is asked for in the program folder the first time.
TEST(MediaBurnForm, TheIsoFolderIsFirstAskedForInTheProgramFolder)
{
    ScratchProgram program;
    RecordingMessageSink messages;
    TMediaBurnForm form(messages, nullptr, nullptr, recordedMachine());
    std::vector<QString> startedIn;
    SetFileDialogAnswer([&](const FileDialogRequest& request) {
        startedIn.push_back(request.startFolder);
        return QStringList{};
    });
    form.actCreateIso->trigger();
    SetFileDialogAnswer({});
    EXPECT_EQ(startedIn, std::vector<QString>{QString::fromStdString(WithoutTrailingSlashes(AppFolder))});
    EXPECT_FALSE(form.Run().Running());
}

namespace {

// The basket holds `files` alone.
void fillBasket(const std::vector<std::string>& files)
{
    for (const std::string& file : PreviewBasket()->FileList())
        PreviewBasket()->RemoveFile(file);
    PreviewBasket()->AddFiles(files, "");
    ASSERT_EQ(PreviewBasket()->FileList(), files);
}

// The main window over the program, with the recorded machine's recorder, and its basket.
std::unique_ptr<TMainForm> startWithBasket(MainProgram& program)
{
    auto form = program.start();
    form->SetRecorderRunner(recordedMachine());
    form->Action("actMenuViewPreview")->trigger();
    return form;
}

} // namespace

// A file of the basket that is gone when the disc is made: the image holds the others, and at the end one box
// names the file with why, as the log does; the status says that not every file is on the discs.
TEST(MediaBurnForm, TheFilesLeftOffARunAreNamedInOneBoxAtItsEnd)
{
    MainProgram program;
    auto form = startWithBasket(program);
    TempDir src, out;
    const std::string gone = src.file("gone.dcm");
    fs::copy_file(fixture("disc/awkward/CT small.dcm"), gone);
    const std::string kept = fixture("disc/awkward/a/img.dcm");
    fillBasket({kept, gone});
    fs::remove(gone);
    ASSERT_TRUE(createIsoImages(*form, out.path()));

    const std::string named = gone + ": " + FillTextArgs(ConfFile->LangText(9786),
        {std::generic_category().message(ENOENT)});
    EXPECT_EQ(program.messages.texts(),
        std::vector<std::string>{FillTextArgs(ConfFile->LangText(10153), {"1"}) + "\n" + named});
    EXPECT_THAT(readFile(program.pf.file("KX_Viewer.log")), testing::HasSubstr(named + "\n"));
    EXPECT_EQ(linesOf(run({"isoinfo", "-R", "-f", "-i", out.file("New.iso")}).out), std::vector<std::string>{"/img.dcm"});
    EXPECT_EQ(form->StatusText(0), text(10154).arg(1));
    EXPECT_TRUE(form->Action("actMenuToolsMediaBurn")->isEnabled());
}

// The status line follows each run of the window: it says a run is on as it starts, and how it ended, so a failed
// run does not leave the status of the one before.
TEST(MediaBurnForm, TheStatusSaysHowEachRunGoes)
{
    MainProgram program;
    auto form = startWithBasket(program);
    TempDir src, out;
    const std::string bad = src.file("caf\xe9.dcm"); // no UTF-8: genisoimage makes no image of it
    fs::copy_file(fixture("disc/awkward/a/img.dcm"), bad);
    struct Case {
        const char* what;
        std::vector<std::string> files;
        bool succeeds;
        int status;
    };
    for (const auto& c : std::vector<Case>{{"made", {fixture("disc/awkward/a/img.dcm")}, true, 5078},
             {"failed", {bad}, false, 10155}, {"made again", {fixture("disc/awkward/a/img.dcm")}, true, 5078}}) {
        SCOPED_TRACE(c.what);
        QString atStart;
        bool succeeded = !c.succeeds;
        fillBasket(c.files);
        ASSERT_TRUE(createIsoImages(*form, out.path(), {}, [&](TMediaBurnForm&) { atStart = form->StatusText(0); },
            [&](bool ok) { succeeded = ok; }));
        EXPECT_EQ(succeeded, c.succeeds);
        EXPECT_EQ(atStart, text(5077));
        EXPECT_EQ(form->StatusText(0), text(c.status));
        EXPECT_TRUE(form->Action("actMenuToolsMediaBurn")->isEnabled());
    }
}
