// The header editor's window while it reads a header that takes a while: its busy box, and the user's Cancel.
#include "archive/ui/uDicomEditor.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/editorui/EditorUiTestSupport.h"
#include "tests/runners/JobTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

namespace {

// dcm2xml in front of the real one on the path: it begins to read only once the test releases it (a minute at
// most), so that the read outlasts the wait before the busy box shows, however fast the machine.
class HeldDcm2xml {
public:
    explicit HeldDcm2xml(const kxtest::TempDir& work)
        : m_folder(work.file("held")), m_released(work.file("released")), m_path(std::getenv("PATH"))
    {
        std::filesystem::create_directories(m_folder);
        kxtest::writeScript(m_folder + "/dcm2xml",
            "i=0\n"
            "while [ ! -e '" + m_released + "' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done\n"
            "exec /usr/bin/dcm2xml \"$@\"\n");
        ::setenv("PATH", (m_folder + ":" + m_path).c_str(), 1);
    }
    ~HeldDcm2xml()
    {
        release();
        ::setenv("PATH", m_path.c_str(), 1);
    }
    HeldDcm2xml(const HeldDcm2xml&) = delete;
    HeldDcm2xml& operator=(const HeldDcm2xml&) = delete;

    void release() { kxtest::writeFile(m_released, ""); }

private:
    std::string m_folder;
    std::string m_released;
    std::string m_path;
};

// The busy box on screen; none.
QProgressDialog* busyBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QProgressDialog*>(w); box && box->objectName() == "BusyWaiter" && box->isVisible())
            return box;
    return nullptr;
}

TEST(EditorBusy, ALongReadShowsItsBusyBoxWhoseCancelStopsItAndTheEditorGoesOn)
{
    kxtest::EditorUiProgram program;
    const std::string file = kxtest::fixture("headers/big/slow.dcm");
    HeldDcm2xml dcm2xml(program.work);
    TDicomEditor editor(file, program.messages);
    // The user presses Cancel as soon as the box shows what is being read; dcm2xml, held until then, goes on.
    QString shown;
    QTimer user;
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (QProgressDialog* box = busyBox()) {
            shown = box->labelText();
            user.stop();
            QPushButton* cancel = box->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            EXPECT_EQ(cancel->text(), QString::fromStdString(ConfFile->LangText(9351)));
            cancel->click();
            dcm2xml.release();
        }
    });
    user.start();
    EXPECT_FALSE(editor.LoadFile(true));
    user.stop();
    EXPECT_TRUE(shown.contains(QString::fromStdString(file))) << shown.toStdString();
    EXPECT_TRUE(editor.Model().LoadCancelled());
    EXPECT_TRUE(program.messages.texts().empty());
    EXPECT_EQ(editor.RowCount(), 1);
    EXPECT_EQ(busyBox(), nullptr);
    // Read again, not cancelled: every element.
    ASSERT_TRUE(editor.LoadFile(true)) << editor.Model().LoadProblem();
    EXPECT_EQ(editor.RowCount(), kxtest::dumpedElementCount("slow") + 1);
    EXPECT_EQ(busyBox(), nullptr);
}

} // namespace
