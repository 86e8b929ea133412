/*
 * Installs the Qt dispatcher for the editor windows' jobs while the object lives, copies editor
 * fixtures, waits on Qt events and shows the frame for docking.
 */
#include "tests/editorui/EditorUiTestSupport.h"

#include "frame/core/uActionThread.h"

#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace kxtest {

EditorUiProgram::EditorUiProgram()
{
    SetActionThreadDispatcher(&dispatcher);
}

EditorUiProgram::~EditorUiProgram()
{
    // Jobs stop before their dispatcher is removed. The frame is deleted last.
    StopJobsAtShutDown();
    SetActionThreadDispatcher(nullptr);
    frame.reset();
}

std::string EditorUiProgram::copyOf(const std::string& name)
{
    std::string path = work.file(name);
    std::filesystem::copy_file(fixture("editor/" + name), path, std::filesystem::copy_options::overwrite_existing);
    return path;
}

bool EditorUiProgram::waitFor(const std::function<bool()>& done)
{
    // Qt events keep running while waiting, so results dispatched from jobs reach the GUI thread.
    return QTest::qWaitFor(done, 10000);
}

void EditorUiProgram::showFrame()
{
    frame->resize(900, 700);
    frame->show();
    frame->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(frame.get()));
}

} // namespace kxtest
