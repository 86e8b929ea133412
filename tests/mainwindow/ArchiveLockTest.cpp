// The archive's locks under the real main window: the file dialogs, the image readers and the preview basket
// leave the locks SQLite holds on KX_Viewer.s3db in place, so a second process on the archive cannot take it
// from under the first, and a second KX_Viewer on the same program folder is refused.
#include "archive/core/uLocalDB.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "imageview/ui/uPreview.h"
#include "platform/ProcessRunner.h"
#include "platform/ProgramFolderLock.h"
#include "platform/UiText.h"
#include "tests/mainwindow/MainWindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTimer>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using kxtest::fixture;

namespace {

// The locks SQLite holds on the archive and its index, to see that none is dropped: closing any descriptor of a
// file drops every lock the process holds on it.
struct HeldLocks {
    std::string database;
    std::vector<kxtest::LockedRange> onDatabase = kxtest::PosixLockRangesOn(database);
    std::vector<kxtest::LockedRange> onIndex = kxtest::PosixLockRangesOn(database + "-shm");
    bool stillHeld() const
    {
        return kxtest::StillLocks(database, onDatabase) && kxtest::StillLocks(database + "-shm", onIndex);
    }
};

// Runs the program and waits for it for at most a minute; -1 as exit code when it had to be stopped.
kxtest::CommandResult runAtMostAMinute(const std::vector<std::string>& command)
{
    ChildProcess child;
    kxtest::CommandResult r;
    if (child.start(CommandLine(command), OutputCapture::Separate) != 0)
        return r;
    std::optional<ExitStatus> status = child.wait(std::chrono::seconds(60));
    if (!status) {
        child.requestStop();
        child.wait();
    }
    char block[4096];
    ChildProcess::Stream from;
    while (size_t n = child.read(block, sizeof block, &from))
        (from == ChildProcess::Stream::Out ? r.out : r.err).append(block, n);
    r.exitCode = status && status->exited ? status->code : -1;
    return r;
}

} // namespace

TEST(ArchiveLocks, TheOpenDialogAndTheReadersLeaveTheArchiveLockedAndASecondCopyIsRefused)
{
    MainProgram program;
    kxtest::TempDir home;
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.path().c_str(), 1);
    ProgramFolderLock folderLock; // what the program start takes
    ASSERT_EQ(folderLock.Acquire(AppFolder), ProgramFolderLock::State::Held) << folderLock.Reason();
    const std::string database = AppFolder + "KX_Viewer.s3db";
    auto form = program.start();
    ASSERT_NE(form->LocalDB(), nullptr);
    ASSERT_GT(form->LocalDB()->ImportDicomFile(fixture("search/IMG1"), true), 0);
    const HeldLocks held{database};
    ASSERT_GT(held.onDatabase.size() + held.onIndex.size(), 0u) << "SQLite holds its locks while the archive is open";

    // The open dialog, though its last folder was the program folder, opens in the home folder; the user then
    // goes to the program folder and looks at its files in detail.
    ConfFile->SetLastFolder("open-image", WithoutTrailingSlashes(AppFolder));
    QString openedAt;
    bool listed = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (openedAt.isEmpty()) {
            openedAt = dialog->directory().absolutePath();
            auto* model = dialog->findChild<QFileSystemModel*>();
            ASSERT_NE(model, nullptr);
            QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog, [&](const QString& folder) {
                listed = listed || fs::equivalent(folder.toStdString(), AppFolder);
            });
            dialog->setViewMode(QFileDialog::Detail);
            dialog->setDirectory(QString::fromStdString(AppFolder));
        } else if (listed) {
            dialog->reject();
        }
    });
    user.start(100);
    form->Action("FileOpen1")->trigger();
    user.stop();
    EXPECT_EQ(openedAt, home.path().c_str());
    EXPECT_TRUE(listed);
    EXPECT_TRUE(held.stillHeld()) << "the dialog opened a database file";

    // The database itself opened as an image, and the program folder put into the preview basket.
    EXPECT_EQ(form->OpenImageFile(database), -1);
    EXPECT_EQ(form->OpenImageFile(database + "-wal"), -1);
    TPreview* basket = form->ShowPreviewBasket();
    ASSERT_NE(basket, nullptr);
    basket->OpenFolder(AppFolder);
    EXPECT_TRUE(held.stillHeld()) << "a reader opened a database file";

    // A second process on the archive, and one that checks it: neither can take it over and remove its log.
    kxtest::CommandResult r = kxtest::run({kxtest::binDir() + "/kx_archive", AppFolder, "import", fixture("search/IMG2")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = kxtest::run({"sqlite3", database, "PRAGMA integrity_check"});
    EXPECT_EQ(r.out, "ok\n") << r.err;
    EXPECT_TRUE(fs::exists(database + "-wal"));

    // A second KX_Viewer on the same program folder says so and ends.
    std::error_code ec;
    fs::create_hard_link(kxtest::binDir() + "/KX_Viewer", AppFolder + "KX_Viewer", ec);
    if (ec)
        fs::copy_file(kxtest::binDir() + "/KX_Viewer", AppFolder + "KX_Viewer");
    r = runAtMostAMinute({AppFolder + "KX_Viewer"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(FillTextArgs(ConfFile->LangText(9200), {AppFolder})), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(database + "-wal"));

    // The first goes on archiving.
    ASSERT_EQ(form->OpenImageFile(fixture("search/IMG3")), 0);
    form->Action("actToolsInsDB")->trigger();
    EXPECT_GT(form->LocalDB()->FindImageBySopInstanceUid(form->CurrentSopInstanceUid()), 0);
    EXPECT_EQ(form->LocalDB()->GetImageCount(), 3);
    r = kxtest::run({"sqlite3", database, "PRAGMA integrity_check"});
    EXPECT_EQ(r.out, "ok\n") << r.err;
    setenv("HOME", savedHome.c_str(), 1);
}
