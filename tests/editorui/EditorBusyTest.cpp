// The header editor's window while it reads a header that takes a while: its busy box, and the user's Cancel.
#include "archive/ui/uDicomEditor.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/editorui/EditorUiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace {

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
    TDicomEditor editor(file, program.messages);
    // The user presses Cancel as soon as the box shows what is being read.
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
