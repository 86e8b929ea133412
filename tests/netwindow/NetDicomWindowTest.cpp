// The DICOM network window as its user works it: verify, send, receive, query, retrieve, against dcmtk peers on
// 127.0.0.1.
#include "platform/UiText.h"
#include "archive/core/uLocalDB.h"
#include "archive/ui/FilterGrid.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "imageview/ui/uPreview.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/netwindow/NetWindowTestSupport.h"
#include "tests/runners/JobTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTreeWidget>

#include <filesystem>

namespace fs = std::filesystem;
using kxtest::fixture;
using Files = std::vector<std::string>;
using Light = TNetDicomWindow::LightState;
using Group = TNetDicomWindow::LightGroup;

namespace {

// Exercises the DICOM network window through a kxtest::NetProgram, with dcmtk tools and peers on
// the loopback address: opening and closing, the filter grid and its files, verification, sending
// the preview basket, receiving, the ISO step after receiving, the query levels and retrieval. The
// helpers read texts from the configured language table, build expected received file names from a
// prefix and an SOP instance UID (tag 0008,0018), and count archived images and basket entries.
// The fixtures NetReceive, NetDisc and NetQuery set ports and folders in ConfFile before a test
// triggers the window's actions. Most tests call p.waitIdle() after an action before checking
// lights, status text, memo lines, jobs and messages.
QString text(int id)
{
    return QString::fromStdString(ConfFile->LangText(id));
}

// Joins prefix and UID with a dot. For example, prefix "CT" and UID "1.2.3" give "CT.1.2.3", the
// name the tests expect in a receive folder.
std::string sopFileName(const std::string& prefix, const std::string& file)
{
    return prefix + "." + kxtest::dumpValue(file, "0008,0018");
}

// Returns -1 when the form has no local database, so a missing database never passes for an empty
// one in the equality checks.
int archivedImages(const TMainForm& form)
{
    return form.LocalDB() ? form.LocalDB()->GetImageCount() : -1;
}

// Returns 0 when no basket exists, so "nothing in the basket" and "no basket" read the same to the
// callers.
int basketCount()
{
    return PreviewBasket() ? PreviewBasket()->GetCount() : 0;
}

// The memo lines that tell of a file: text 647, the name, text 652 or 648.
QStringList arrivals(const TNetDicomWindow& w)
{
    QStringList lines;
    // Keeps only lines whose prefix is text 647 followed by a space. Other memo lines, such as the
    // tools' own output, are dropped.
    for (const QString& line : w.Memo())
        if (line.startsWith(text(647) + " "))
            lines.push_back(line);
    return lines;
}

TEST(NetDicomWindow, OpensWithItsTextsDefaultFiltersAndLoadFlagAndGoesWhenClosed)
{
    // The program opens the window itself, so it is checked straight away without being triggered.
    kxtest::NetProgram p;
    TNetDicomWindow* w = p.window;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), text(1600));
    EXPECT_TRUE(ConfFile->GetLoadNetDicomService());
    EXPECT_EQ(w->actToolBarQRImages->toolTip(), text(656));
    EXPECT_EQ(w->StringGrid->item(6, 0)->text(), text(710));
    // Starts at height 160, with 320 held as the saved height.
    EXPECT_EQ(w->WindowHeight(), 160);
    EXPECT_EQ(w->SavedHeight(), 320);
    EXPECT_FALSE(w->actToolBarQRPatient->isEnabled());
    TFilterGrid& grid = *w->StdFilterGrid;
    EXPECT_EQ(grid.rowCount(), 7);
    EXPECT_EQ(grid.Cell(0, TFilterGrid::ColName), "PatientsName");
    EXPECT_EQ(grid.Cell(6, TFilterGrid::ColOperator), "<=");
    EXPECT_TRUE(grid.isColumnHidden(TFilterGrid::ColVR));

    // The height toggles.
    w->actQR->trigger();
    // The first toggle goes to 600, not to the saved 320. Toggling back returns to 160 and leaves
    // 600 as the saved height.
    EXPECT_EQ(w->WindowHeight(), 600);
    w->actQR->trigger();
    EXPECT_EQ(w->WindowHeight(), 160);
    EXPECT_EQ(w->SavedHeight(), 600);
    // Closing and then reopening the output panel restores the short height of 160.
    w->actPanelOutput->trigger();
    EXPECT_FALSE(w->OutputPanelOpen());
    w->actPanelOutput->trigger();
    EXPECT_EQ(w->WindowHeight(), 160);

    // The archive search's remote search: the window exists, so it is only shown.
    w->ResetQueryFilters();
    // Fills the value cells of rows 0 and 1, the patient name and the patient ID.
    w->SetPatientFilter("ROSSI", "P-7");
    EXPECT_EQ(grid.Cell(0, TFilterGrid::ColValue), "ROSSI");
    EXPECT_EQ(grid.Cell(1, TFilterGrid::ColValue), "P-7");
    // The window already exists, so this message leaves its height as it was.
    SendMessageToMain(WM_SHOW_NET_DICOM);
    EXPECT_EQ(w->WindowHeight(), 160);

    EXPECT_TRUE(w->close());
    // The close is deferred. The event loop is served until the main form no longer lists the tool
    // window, and then the load flag is expected to be cleared.
    EXPECT_TRUE(kxtest::waitWhileServing([&] { return !p.form->FindToolWindow(TMainForm::ToolWindow::NetDicom); }));
    EXPECT_FALSE(ConfFile->GetLoadNetDicomService());

    // Made for a remote search, it opens to the search's height.
    SendMessageToMain(WM_SHOW_NET_DICOM);
    auto* again = qobject_cast<TNetDicomWindow*>(p.form->FindToolWindow(TMainForm::ToolWindow::NetDicom));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(again->WindowHeight(), 600);
    EXPECT_EQ(again->SavedHeight(), 160);
}

TEST(NetDicomWindow, OperatorCellsAreEditedWithTheirRowsList)
{
    kxtest::NetProgram p;
    TFilterGrid& grid = *p.window->StdFilterGrid;
    // One case per grid row: the operator text put in the cell, the object name of the combo that
    // should edit it, that combo's items, and the index it should preselect.
    struct Case {
        int row;
        QString cell, list;
        QStringList items;
        int selected;
    };
    // Rows 0 and 3 get the two-item list and rows 4 and 5 the three-item list. A cell text that is
    // not in the list ("?") preselects index 0.
    for (const auto& c : std::vector<Case>{{0, "~", "cmbStdFilterAction2", {"=", "~"}, 1},
                                           {3, ">=", "cmbStdFilterAction2", {"=", "~"}, 0},
                                           {5, ">=", "cmbStdFilterAction", {"<=", "=", ">="}, 2},
                                           {4, "?", "cmbStdFilterAction", {"<=", "=", ">="}, 0}}) {
        grid.SetCell(c.row, TFilterGrid::ColOperator, c.cell);
        QModelIndex index = grid.model()->index(c.row, TFilterGrid::ColOperator);
        grid.setCurrentIndex(index);
        // Opening the editor on the operator cell is what creates the named combo as a child of
        // the grid.
        grid.edit(index);
        auto* combo = grid.findChild<QComboBox*>(c.list);
        ASSERT_NE(combo, nullptr) << c.row;
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items.push_back(combo->itemText(i));
        EXPECT_EQ(items, c.items) << c.row;
        EXPECT_EQ(combo->currentIndex(), c.selected) << c.row;
        combo->setCurrentIndex(0);
        // The signal is emitted by hand because setting the index alone does not count as a user
        // choice. The chosen item is then expected to be written back to the cell.
        emit combo->activated(0);
        EXPECT_EQ(grid.Cell(c.row, TFilterGrid::ColOperator), c.items[0]) << c.row;
        // Waits briefly for the editor to go, so the next case finds a freshly made combo and not
        // the old one.
        kxtest::waitWhileServing([&] { return !grid.findChild<QComboBox*>(c.list); }, 5);
    }
    // Only the operator and value cells are edited.
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(bool(grid.item(0, column)->flags() & Qt::ItemIsEditable),
                  column == TFilterGrid::ColOperator || column == TFilterGrid::ColValue)
            << column;
}

TEST(NetDicomWindow, FilterFilesKeepTheWholeGridAndAreRefusedWhenMalformed)
{
    kxtest::NetProgram p;
    TNetDicomWindow& w = *p.window;
    w.SetPatientFilter("M\u00dcLLER", "");
    // The file lives in the program's own folder, p.pf.
    const std::string saved = p.pf.file("mine.filter");
    ASSERT_TRUE(w.SaveFilter(saved));
    using namespace std::string_literals;
    // The s suffix keeps the embedded NULs. Cells are separated by \0 and each row ends with \1.
    // The header row has an empty heading for the operator column. The patient name is stored as
    // the UTF-8 bytes of the value set above.
    const std::string firstRows = "Gr.\0Elem.\0Name\0\0Value\0VR\1"s
                                  "0010\0" "0010\0PatientsName\0~\0M\xc3\x9cLLER\0\1"s;
    EXPECT_TRUE(kxtest::readFile(saved).starts_with(firstRows));

    // Reloading clears the grid values, so the loaded value can only have come from the file.
    w.actToolBarQRReloadExecute();
    EXPECT_EQ(w.StdFilterGrid->Cell(0, TFilterGrid::ColValue), "");
    ASSERT_TRUE(w.LoadFilter(saved));
    EXPECT_EQ(w.StdFilterGrid->Cell(0, TFilterGrid::ColValue), "M\u00dcLLER");

    // The explicit length of 14 keeps the NULs. The single row has seven cells, one more than the
    // six allowed.
    kxtest::writeFile(p.pf.file("bad.filter"), std::string("a\0b\0c\0d\0e\0f\0g\1", 14));
    EXPECT_FALSE(w.LoadFilter(p.pf.file("bad.filter")));
    // Exactly one message is expected. It reports row 1 and the limit of 6 through text 9605.
    ASSERT_EQ(p.messages.messages.size(), 1u);
    EXPECT_NE(p.messages.messages[0].text.find(UiText(9605, "row %1 has more than %2 cells", {"1", "6"})), std::string::npos);
    // A refused file leaves the grid as it was before the load.
    EXPECT_EQ(w.StdFilterGrid->Cell(0, TFilterGrid::ColValue), "M\u00dcLLER");
}

// A failed verification also says why, once, in the program's language.
TEST(NetDicomWindow, VerifyLightsSuccessOnlyForAPeerThatAnswers)
{
    // The archive peer supplies a listening port. The program is built after it, so it is
    // destroyed first.
    kxtest::Archive archive;
    kxtest::NetProgram p;
    TNetDicomWindow& w = *p.window;
    // One case per peer: a description, the called AE title, the port, the light expected at the
    // end, and the text id of the cause, or 0 when no failure is expected.
    struct Case {
        std::string what, calledAe;
        int port;
        Light light;
        int cause;
    };
    // A free port has no listener, which gives cause 9710. A wrong called AE title at a live peer
    // gives 9711.
    for (const auto& c : std::vector<Case>{{"peer up", "KXARCHIVE", archive.port(), Light::Success, 0},
                                           {"peer down", "KXARCHIVE", kxtest::freePort(), Light::Failure, 9710},
                                           {"wrong AE title", "SOMEONE", archive.port(), Light::Failure, 9711}}) {
        // Writes the port and called AE title into the echo settings before each run.
        kxtest::pointEchoAt(c.port, c.calledAe);
        p.messages.messages.clear();
        // Resets the lights and log, so each case starts from a clean state.
        w.actResetExecute();
        w.actEchoscu->trigger();
        // The light shows Running and the button stays disabled until the job ends.
        EXPECT_EQ(w.Lights(Group::Echoscu), Light::Running) << c.what;
        EXPECT_FALSE(w.actEchoscu->isEnabled()) << c.what;
        ASSERT_TRUE(p.waitIdle()) << c.what;
        EXPECT_EQ(w.Lights(Group::Echoscu), c.light) << c.what;
        EXPECT_TRUE(w.actEchoscu->isEnabled()) << c.what;
        EXPECT_EQ(w.Memo().contains("I: Received Echo Response (Success)"), c.light == Light::Success) << c.what;
        if (c.cause == 0) {
            EXPECT_TRUE(p.messages.messages.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(p.messages.messages.size(), 1u) << c.what;
        // The one message begins with text 9700, then ": ", then the cause text.
        EXPECT_TRUE(p.messages.messages[0].text.starts_with(ConfFile->LangText(9700) + ": " + ConfFile->LangText(c.cause)))
            << p.messages.messages[0].text;
        // The log does not call the failed verification complete.
        EXPECT_FALSE(w.Memo().contains(text(1605))) << c.what;
    }
}

TEST(NetDicomWindow, SendTransmitsTheBasketOrSaysItIsEmpty)
{
    kxtest::NetProgram p;
    TNetDicomWindow& w = *p.window;
    // With an empty basket, the window only reports text 663. It starts no job and leaves the
    // light idle.
    w.actStorescu->trigger();
    ASSERT_EQ(p.messages.texts(), std::vector<std::string>{text(663).toStdString()});
    EXPECT_TRUE(p.jobs.empty());
    EXPECT_EQ(w.Lights(Group::Storescu), Light::Idle);

    kxtest::StoreScp peer;
    ConfFile->SetStorescuPortNumber(std::to_string(peer.port()));
    Files sent{fixture("net/alpha1.dcm"), fixture("net/beta.dcm")};
    TPreview* basket = p.form->ShowPreviewBasket();
    ASSERT_NE(basket, nullptr);
    // The files go into the preview basket, and that basket is what a send transmits.
    basket->AddFiles(sent, "");
    w.actStorescu->trigger();
    EXPECT_FALSE(w.actStorescu->isEnabled());
    ASSERT_TRUE(p.waitIdle());
    EXPECT_EQ(w.Lights(Group::Storescu), Light::Success);
    EXPECT_EQ(w.StatusText(), text(649));
    // There is one memo line per file, naming its full path and ending with text 648.
    EXPECT_EQ(arrivals(w), (QStringList{text(647) + " " + QString::fromStdString(sent[0]) + ", " + text(648),
                                        text(647) + " " + QString::fromStdString(sent[1]) + ", " + text(648)}));
    // The peer stores each file under its modality prefix and UID.
    EXPECT_TRUE(fs::exists(peer.folder() + "/" + sopFileName("CT", sent[0])));
    EXPECT_TRUE(fs::exists(peer.folder() + "/" + sopFileName("MR", sent[1])));

    // No peer: the association is refused.
    ConfFile->SetStorescuPortNumber(std::to_string(kxtest::freePort()));
    w.actStorescu->trigger();
    ASSERT_TRUE(p.waitIdle());
    EXPECT_EQ(w.Lights(Group::Storescu), Light::Failure);
    EXPECT_EQ(w.StatusText(), text(646));
    // One SEND job per run, not per file. The successful run of two files and the refused run give
    // two jobs, and the empty-basket run added none.
    EXPECT_EQ(p.jobs, (std::vector<std::string>{"SEND", "SEND"}));
}

class NetReceive : public testing::Test {
protected:
    void SetUp() override
    {
        // Picks a free port and writes it to the receiver settings. Received files go to the
        // relative folder "received/", and they are added to the preview basket and indexed in the
        // archive.
        port = kxtest::freePort();
        ConfFile->SetStorescpPortNumber(std::to_string(port));
        ConfFile->SetStorescpOutputDirectory("received/");
        ConfFile->SetStorescpAddInPreview(true);
        ConfFile->SetLocalDbIndexImages(true);
        // The receive folder is created in the program folder before any test starts the receiver.
        fs::create_directory(p.pf.file("received"));
    }

    kxtest::NetProgram p;
    int port = 0;
};

TEST_F(NetReceive, TwoFilesReachTheListTheMemoTheBasketAndTheArchive)
{
    TNetDicomWindow& w = *p.window;
    w.actStorescp->trigger();
    EXPECT_TRUE(w.actStorescp->isChecked());
    EXPECT_EQ(w.Lights(Group::Storescp), Light::Running);
    // Waits until the receiver really listens, because storescu would otherwise be refused.
    ASSERT_TRUE(kxtest::waitListening(port));
    Files sent{fixture("net/alpha1.dcm"), fixture("net/beta.dcm")};
    kxtest::CommandResult r = kxtest::run({"storescu", "127.0.0.1", std::to_string(port), sent[0], sent[1]});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Nothing is archived while the session runs. The import happens when the receiver is stopped
    // by the next trigger.
    EXPECT_EQ(archivedImages(*p.form), 0);
    w.actStorescp->trigger();
    ASSERT_TRUE(p.waitIdle());

    const std::string in = p.pf.file("received/");
    Files want{in + sopFileName("CT", sent[0]), in + sopFileName("MR", sent[1])};
    EXPECT_EQ(w.ReceivedFiles(), want);
    // Arrival lines for received files name the file only, not its path, and end with text 652.
    EXPECT_EQ(arrivals(w), (QStringList{text(647) + " " + QString::fromStdString(sopFileName("CT", sent[0])) + ", " + text(652),
                                        text(647) + " " + QString::fromStdString(sopFileName("MR", sent[1])) + ", " + text(652)}));
    // The memo holds exactly four lines, two of them arrivals.
    EXPECT_EQ(w.Memo().size(), 4);
    EXPECT_EQ(PreviewBasket()->FileList(), want);
    EXPECT_EQ(archivedImages(*p.form), 2);
    EXPECT_EQ(w.Lights(Group::Storescp), Light::Success);
    EXPECT_EQ(w.StatusText(), text(650));
    // Stopping the receiver unchecks its toggle action.
    EXPECT_FALSE(w.actStorescp->isChecked());

    // A second run starts with an empty list; stopped with nothing received, it lights nothing.
    w.actStorescp->trigger();
    EXPECT_TRUE(w.ReceivedFiles().empty());
    ASSERT_TRUE(kxtest::waitListening(port));
    w.actStorescp->trigger();
    ASSERT_TRUE(p.waitIdle());
    // A session that received nothing is stopped with the light still idle and no message.
    EXPECT_EQ(w.Lights(Group::Storescp), Light::Idle);
    EXPECT_TRUE(p.messages.messages.empty());
}

TEST_F(NetReceive, FilesTheArchiveCannotTakeAreToldWithTheirReasonAndTheSessionIsNoPlainSuccess)
{
    TNetDicomWindow& w = *p.window;
    w.actStorescp->trigger();
    ASSERT_TRUE(kxtest::waitListening(port));
    Files sent{fixture("net/alpha1.dcm"), fixture("net/beta.dcm")};
    ASSERT_EQ(kxtest::run({"storescu", "127.0.0.1", std::to_string(port), sent[0], sent[1]}).exitCode, 0);
    // Something that is no folder stands where the images folder was: no copy can be made there.
    fs::remove_all(p.pf.file("images"));
    kxtest::writeFile(p.pf.file("images"), "not a folder");
    w.actStorescp->trigger();
    ASSERT_TRUE(p.waitIdle());

    const std::string in = p.pf.file("received/");
    const Files received{in + sopFileName("CT", sent[0]), in + sopFileName("MR", sent[1])};
    EXPECT_EQ(w.ReceivedFiles(), received);
    EXPECT_EQ(archivedImages(*p.form), 0);
    // One message names each file and why; the memo lists them too.
    ASSERT_EQ(p.messages.messages.size(), 1u) << testing::PrintToString(p.messages.texts());
    EXPECT_EQ(p.messages.messages[0].kind, MessageKind::Error);
    const std::string told = p.messages.messages[0].text;
    const std::vector<std::string> lines = kxtest::linesOf(told);
    ASSERT_EQ(lines.size(), 2u) << told;
    for (size_t i = 0; i < 2; ++i) {
        // Text 9207 is filled with the images folder and an empty second argument. Only its part
        // before '(' is compared, so the system's own reason text does not matter.
        const std::string why = FillTextArgs(ConfFile->LangText(9207), {p.pf.file("images/"), ""});
        EXPECT_TRUE(lines[i].starts_with(FillTextArgs(ConfFile->LangText(9206), {received[i], why.substr(0, why.find('('))})))
            << lines[i];
        EXPECT_TRUE(w.Memo().contains(QString::fromStdString(lines[i]))) << lines[i];
    }
    EXPECT_EQ(w.Lights(Group::Storescp), Light::Failure);
    // The status is text 9216 filled with the count of failed files, 2.
    EXPECT_EQ(w.StatusText().toStdString(), UiText(9216, "", {"2"}));
}

TEST_F(NetReceive, AReceiverThatEndsByItselfFails)
{
    // Another receiver already holds the port, so the window's receiver ends without being
    // stopped.
    kxtest::StoreScp other;
    ConfFile->SetStorescpPortNumber(std::to_string(other.port()));
    p.window->actStorescp->trigger();
    ASSERT_TRUE(p.waitIdle());
    EXPECT_EQ(p.window->Lights(Group::Storescp), Light::Failure);
    EXPECT_EQ(p.window->StatusText(), text(651));
    // The failure names its cause.
    ASSERT_EQ(p.messages.messages.size(), 1u) << testing::PrintToString(p.messages.texts());
    // The message pairs text 9702 with the cause text 9713.
    EXPECT_TRUE(p.messages.messages[0].text.starts_with(ConfFile->LangText(9702) + ": " + ConfFile->LangText(9713)))
        << p.messages.messages[0].text;
}

// File > Exit while the receiver runs ends its session as the Stop button does: what came is archived, no
// failure is told, and the log calls the end no interruption. A disc is not begun while the program ends.
TEST_F(NetReceive, ExitWhileReceivingEndsTheSessionAsItsStopButtonDoes)
{
    // ISO making is on, so the test can check that the exit begins no disc.
    ConfFile->SetStorescpMakeIsoOnAssociation(true);
    TNetDicomWindow& w = *p.window;
    w.actStorescp->trigger();
    ASSERT_TRUE(kxtest::waitListening(port));
    const std::string sent = fixture("net/alpha1.dcm");
    ASSERT_EQ(kxtest::run({"storescu", "127.0.0.1", std::to_string(port), sent}).exitCode, 0);
    // Waits until the window has taken the file, so the exit meets a session with something
    // received.
    ASSERT_TRUE(kxtest::waitWhileServing([&] { return w.ReceivedFiles().size() == 1; }));

    p.form->Action("FileExit1")->trigger();
    EXPECT_TRUE(p.messages.messages.empty()) << testing::PrintToString(p.messages.texts());
    EXPECT_EQ(w.Lights(Group::Storescp), Light::Success);
    EXPECT_EQ(w.StatusText(), text(650));
    EXPECT_EQ(archivedImages(*p.form), 1);
    EXPECT_EQ(p.form->MediaBurnWindow(), nullptr);
    EXPECT_FALSE(kxtest::isListening(port));
    // The log must contain text 9820 and must not contain text 1606.
    const std::string log = kxtest::readFile(AppFolder + "KX_Viewer.log");
    EXPECT_NE(log.find(ConfFile->LangText(9820)), std::string::npos) << log;
    EXPECT_EQ(log.find(ConfFile->LangText(1606)), std::string::npos) << log;
    // Destroys the form inside the test, after the exit.
    p.form.reset();
}

// A receiver whose output names a file outside the receive folder: nothing of it is taken.
TEST_F(NetReceive, APathOutsideTheReceiveFolderIsNotTaken)
{
    // A valid DICOM file placed outside the receive folder, so only its path can cause a refusal.
    kxtest::writeFile(p.pf.file("outside.dcm"), kxtest::readFile(fixture("net/beta.dcm")));
    // A storescp script in AppFolder prints two storing lines, one with a plain path outside the
    // folder and one climbing out through "..", followed by an association release.
    kxtest::writeScript(AppFolder + "storescp",
                        "echo 'I: storing DICOM file: " + p.pf.file("outside.dcm") + "'\n"
                        "echo 'I: storing DICOM file: " + p.pf.file("received/../outside.dcm") + "'\n"
                        "echo 'I: Association Release'\n");
    p.window->actStorescp->trigger();
    ASSERT_TRUE(p.waitIdle());
    // Both paths are refused. No list entry, memo arrival, basket entry or archive image comes of
    // either one.
    EXPECT_TRUE(p.window->ReceivedFiles().empty());
    EXPECT_TRUE(arrivals(*p.window).empty());
    EXPECT_EQ(basketCount(), 0);
    EXPECT_EQ(archivedImages(*p.form), 0);
}

// The disc step after receiving: the authoring window's automatic run makes an ISO image of the receive folder.
class NetDisc : public NetReceive {
protected:
    void SetUp() override
    {
        NetReceive::SetUp();
        ConfFile->SetStorescpMakeIsoOnAssociation(true);
        // The ISO goes to a temporary folder under the label "RECEIVED", with Joliet long names
        // and no DICOMDIR or autorun.
        ConfFile->SetStorescpMakeIsoOnAssociationFolder(isos.path());
        ConfFile->SetStorescpMakeIsoOnAssociationLabel("RECEIVED");
        ConfFile->SetStorescpMakeIsoOnAssociationIncludeDicomdir(false);
        ConfFile->SetStorescpMakeIsoOnAssociationAutorun(false);
        ConfFile->SetStorescpMakeIsoOnAssociationJoliet(true);
        ConfFile->SetStorescpMakeIsoOnAssociationJolietLongNames(true);
        // A machine without recorders: the scan fails, and a run that writes no disc goes on without a word.
        p.form->SetRecorderRunner([](const std::vector<std::string>&, std::string&) { return 255; });
    }
    bool runEnded()
    {
        // Serves events for up to 120 until the authoring window is gone, which marks the end of
        // its run.
        return kxtest::waitWhileServing([&] { return !p.form->MediaBurnWindow(); }, 120);
    }
    kxtest::TempDir isos;
};

TEST_F(NetDisc, TheReceivedFilesGoOnAnIsoImage)
{
    TNetDicomWindow& w = *p.window;
    w.actStorescp->trigger();
    ASSERT_TRUE(kxtest::waitListening(port));
    Files sent{fixture("net/alpha1.dcm"), fixture("net/beta.dcm")};
    ASSERT_EQ(kxtest::run({"storescu", "127.0.0.1", std::to_string(port), sent[0], sent[1]}).exitCode, 0);
    w.actStorescp->trigger();
    ASSERT_TRUE(p.waitIdle());
    EXPECT_EQ(w.Lights(Group::Storescp), Light::Success);
    // Stopping the receiver opens the authoring window, and the disc menu action stays disabled
    // while it runs.
    EXPECT_NE(p.form->MediaBurnWindow(), nullptr);
    EXPECT_FALSE(p.form->Action("actMenuToolsMediaBurn")->isEnabled());
    ASSERT_TRUE(runEnded());
    // isoinfo with -R -f lists every path in the image. Each received file is expected at the root
    // under its stored name.
    std::string listing = kxtest::run({"isoinfo", "-R", "-f", "-i", isos.file("RECEIVED.iso")}).out;
    EXPECT_NE(listing.find("/" + sopFileName("CT", sent[0]) + "\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("/" + sopFileName("MR", sent[1]) + "\n"), std::string::npos) << listing;
    EXPECT_TRUE(p.form->Action("actMenuToolsMediaBurn")->isEnabled());
    // On the main form's first status field, text 5078 reports success.
    EXPECT_EQ(p.form->StatusText(0), text(5078));
    EXPECT_TRUE(p.messages.texts().empty());
}

TEST_F(NetDisc, ARunWithoutAMediumEndsWithTheDiscButtonOn)
{
    kxtest::TempDir empty;
    // Starts the step by hand on an empty folder.
    p.window->MakeIsoAfterReceive(empty.path() + "/");
    ASSERT_TRUE(runEnded());
    EXPECT_TRUE(p.form->Action("actMenuToolsMediaBurn")->isEnabled());
    // Nothing was made: the status does not say the discs were.
    EXPECT_EQ(p.form->StatusText(0), text(10155));
    EXPECT_FALSE(fs::exists(isos.file("RECEIVED.iso")));

    // Without the setting there is no run at all.
    ConfFile->SetStorescpMakeIsoOnAssociation(false);
    // With the setting off, the call opens no authoring window.
    p.window->MakeIsoAfterReceive(p.pf.file("received/"));
    EXPECT_EQ(p.form->MediaBurnWindow(), nullptr);
}

class NetQuery : public testing::Test {
protected:
    // Points the query and retrieve settings at the archive peer. The archive is declared before
    // the program, so it outlives it.
    void SetUp() override { kxtest::pointQueriesAt(archive); }
    // Lists the tree in node order as the level number, "+" or "-" for ticked, and the caption.
    // For example, "0+ " followed by the patient caption.
    std::vector<std::string> captions() const
    {
        std::vector<std::string> list;
        for (const TQueryNode* node : p.window->QueryTree().Nodes())
            list.push_back(std::to_string(static_cast<int>(node->level())) + (node->ticked ? "+ " : "- ")
                           + node->caption);
        return list;
    }
    kxtest::Archive archive;
    kxtest::NetProgram p;
};

TEST_F(NetQuery, AutomaticModeQueriesEveryLevelOnceInOrder)
{
    // Three files are loaded, but only the gamma patient has the ID PC3.
    archive.load({fixture("net/alpha1.dcm"), fixture("net/gamma1.dcm"), fixture("net/gamma2.dcm")});
    TNetDicomWindow& w = *p.window;
    w.ResetQueryFilters();
    w.SetPatientFilter("", "PC3");
    // Automatic mode runs every level by itself and keeps the manual search and images buttons
    // disabled meanwhile.
    w.actToolBarQRAuto->trigger();
    EXPECT_TRUE(w.AutoMode());
    EXPECT_FALSE(w.actToolBarQRSearch->isEnabled());
    EXPECT_FALSE(w.actToolBarQRImages->isEnabled());
    EXPECT_EQ(w.Lights(Group::QueryRetrieve), Light::Running);
    ASSERT_TRUE(p.waitIdle());
    // One patient query, one study query, one series query per study (two) and one image query per
    // series (two).
    EXPECT_EQ(p.jobs, (std::vector<std::string>{"QUERY qpatient", "QUERY qstudy", "QUERY qseries", "QUERY qseries",
                                                "QUERY qimages", "QUERY qimages"}));
    const std::string i = ConfFile->LangText(719) + ": ";
    // The tree runs depth first: the patient, then each study with its series and image. Every
    // node is ticked in automatic mode.
    EXPECT_EQ(captions(), (std::vector<std::string>{
                              "0+ " + ConfFile->LangText(711) + ": GAMMA J\u00d6RG",
                              "1+ " + ConfFile->LangText(716) + ": HEAD", "2+ " + ConfFile->LangText(718) + ": 1",
                              "3+ " + i + kxtest::dumpValue(fixture("net/gamma1.dcm"), "0008,0018"),
                              "1+ " + ConfFile->LangText(716) + ": CT #2 chest", "2+ " + ConfFile->LangText(718) + ": 2",
                              "3+ " + i + kxtest::dumpValue(fixture("net/gamma2.dcm"), "0008,0018")}));
    EXPECT_EQ(w.Lights(Group::QueryRetrieve), Light::Success);
    EXPECT_TRUE(w.actToolBarQRSearch->isEnabled());
    // The responses' files are gone.
    for (const auto& entry : fs::directory_iterator(AppFolder))
        EXPECT_FALSE(entry.path().filename().string().starts_with("q")) << entry.path();

    // Selecting the second study shows it in the detail grid, the patient's rows kept.
    const TQueryNode* study = w.QueryTree().Nodes()[4];
    w.TreePatientLevel->setCurrentItem(w.ItemOf(study));
    QStringList detail;
    for (int row = 0; row < 7; ++row)
        detail.push_back(w.StringGrid->item(row, 1)->text());
    // Rows 0 to 6 show the patient name and ID, then the study description, date and time, and two
    // empty rows.
    EXPECT_EQ(detail, (QStringList{"GAMMA J\u00d6RG", "PC3", "CT #2 chest", kxtest::dumpValue(fixture("net/gamma2.dcm"), "0008,0020").c_str(),
                                   kxtest::dumpValue(fixture("net/gamma2.dcm"), "0008,0030").c_str(), "", ""}));
}

// The status line speaks of the last operation: a query after a send does not leave "Send completed".
TEST_F(NetQuery, TheStatusOfASendGoesWhenAQueryStarts)
{
    // The archive holds one patient, so the later search gives a single node.
    archive.load({fixture("net/alpha1.dcm")});
    TNetDicomWindow& w = *p.window;
    kxtest::StoreScp peer;
    ConfFile->SetStorescuPortNumber(std::to_string(peer.port()));
    TPreview* basket = p.form->ShowPreviewBasket();
    ASSERT_NE(basket, nullptr);
    basket->AddFiles({fixture("net/beta.dcm")}, "");
    w.actStorescu->trigger();
    ASSERT_TRUE(p.waitIdle());
    // Text 649 is the send success status, which the query is expected to clear.
    ASSERT_EQ(w.StatusText(), text(649));
    w.actToolBarQRSearch->trigger();
    ASSERT_TRUE(p.waitIdle());
    ASSERT_EQ(w.QueryTree().Nodes().size(), 1u);
    EXPECT_TRUE(w.StatusText().isEmpty()) << w.StatusText().toStdString();
}

TEST_F(NetQuery, TheNextLevelQueriesTickedNodesOnlyOnce)
{
    archive.load({fixture("net/alpha1.dcm"), fixture("net/beta.dcm")});
    TNetDicomWindow& w = *p.window;
    // A study date alone still asks for every patient; it filters their studies.
    w.StdFilterGrid->SetCell(5, TFilterGrid::ColValue, "19000101");
    w.actToolBarQRSearch->trigger();
    ASSERT_TRUE(p.waitIdle());
    // Both patients come back, unticked, so the next-level button is disabled.
    ASSERT_EQ(w.QueryTree().Nodes().size(), 2u);
    EXPECT_FALSE(w.actToolBarQRPatient->isEnabled());
    QTreeWidgetItem* beta = nullptr;
    for (TQueryNode* node : w.QueryTree().Nodes())
        if (node->patient()->patientId == "PB2")
            beta = w.ItemOf(node);
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(beta->checkState(0), Qt::Unchecked);
    beta->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(w.actToolBarQRPatient->isEnabled());
    // Ticking beta makes it the detail grid's subject, with its patient ID in row 1.
    EXPECT_EQ(w.StringGrid->item(1, 1)->text(), "PB2");
    w.actToolBarQRPatient->trigger();
    ASSERT_TRUE(p.waitIdle());
    ASSERT_EQ(w.QueryTree().Nodes().size(), 3u);
    // The new study hangs under beta and is not ticked itself.
    EXPECT_EQ(w.QueryTree().Nodes()[2]->parent, w.NodeOf(beta));
    EXPECT_FALSE(w.QueryTree().Nodes()[2]->ticked);
    // Nothing new is ticked: the next level asks nothing again.
    w.actToolBarQRPatient->trigger();
    ASSERT_TRUE(p.waitIdle());
    // The second trigger added no job, because beta's studies were already asked for.
    EXPECT_EQ(p.jobs, (std::vector<std::string>{"QUERY qpatient", "QUERY qstudy"}));
    beta->setCheckState(0, Qt::Unchecked);
    // With nothing ticked, the next-level button is disabled again.
    EXPECT_FALSE(w.actToolBarQRPatient->isEnabled());
}

// Three of the four images of a series are ticked: each goes by itself.
TEST_F(NetQuery, RetrievingThreeTickedImagesRunsThreeMovesAndOneImport)
{
    Files images{fixture("net/alpha1.dcm"), fixture("net/alpha2.dcm"), fixture("net/alpha3.dcm")};
    kxtest::TempDir made;
    const std::string fourth = made.file("alpha4.dcm");
    fs::copy_file(images[0], fourth);
    // dcmodify -gin gives the copy a new SOP instance UID, and -nb skips the backup file, so the
    // archive holds four distinct images.
    ASSERT_EQ(kxtest::run({"dcmodify", "-nb", "-gin", fourth}).exitCode, 0);
    archive.load({images[0], images[1], images[2], fourth});
    ConfFile->SetMovescuOutputDirectory("retrieved/");
    ConfFile->SetLocalDbIndexImagesRemote(true);
    fs::create_directory(p.pf.file("retrieved"));
    TNetDicomWindow& w = *p.window;
    w.SetPatientFilter("ALPHA", "");
    w.actToolBarQRAuto->trigger();
    ASSERT_TRUE(p.waitIdle());
    const std::string left = kxtest::dumpValue(fourth, "0008,0018");
    // Unticks the fourth image, so only three are retrieved.
    for (TQueryNode* node : w.QueryTree().Nodes())
        if (node->image() && node->image()->sopInstanceUid == left)
            w.ItemOf(node)->setCheckState(0, Qt::Unchecked);
    std::vector<int> archivedAtEachMove;
    // Records the archive count as each move job starts. Three zeros show that the import happens
    // once, after every move.
    QObject::connect(&w, &TNetDicomWindow::JobStarted, [&](int kind, const QString&) {
        if (kind == akMovescu)
            archivedAtEachMove.push_back(archivedImages(*p.form));
    });
    p.jobs.clear();
    w.actToolBarQRImages->trigger();
    EXPECT_FALSE(w.actToolBarQRSearch->isEnabled());
    ASSERT_TRUE(p.waitIdle());

    std::vector<std::string> moves;
    Files want;
    for (const auto& f : images) {
        moves.push_back("MOVE " + kxtest::dumpValue(f, "0008,0018"));
        want.push_back(p.pf.file("retrieved/") + sopFileName("CT", f));
    }
    // Jobs and files are sorted because the order of the moves is not fixed.
    std::vector<std::string> jobs = p.jobs;
    std::sort(jobs.begin(), jobs.end());
    std::sort(moves.begin(), moves.end());
    EXPECT_EQ(jobs, moves);
    EXPECT_EQ(archivedAtEachMove, (std::vector<int>{0, 0, 0}));
    Files retrieved = w.RetrievedFiles();
    std::sort(retrieved.begin(), retrieved.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(retrieved, want);
    // Three arrivals, three basket entries and three archived images, one for each moved image.
    EXPECT_EQ(arrivals(w).size(), 3);
    EXPECT_EQ(basketCount(), 3);
    EXPECT_EQ(archivedImages(*p.form), 3);
    EXPECT_EQ(w.Lights(Group::QueryRetrieve), Light::Success);
    EXPECT_TRUE(p.messages.messages.empty());
}

TEST_F(NetQuery, AQueryWithoutAPeerLightsFailureAndAddsNothing)
{
    // The port set here has no listener, so the patient query fails.
    ConfFile->SetMovescuPortNumber(std::to_string(kxtest::freePort()));
    p.window->SetPatientFilter("ALPHA", "");
    p.window->actToolBarQRAuto->trigger();
    ASSERT_TRUE(p.waitIdle());
    EXPECT_TRUE(p.window->QueryTree().Nodes().empty());
    // Only the patient-level job runs, and no node is added.
    EXPECT_EQ(p.jobs, std::vector<std::string>{"QUERY qpatient"});
    EXPECT_EQ(p.window->Lights(Group::QueryRetrieve), Light::Failure);
}

} // namespace
