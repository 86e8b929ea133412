#pragma once
// What the window tests of the header editor and the data dictionary share: the running program's globals
// over a scratch program folder, jobs that reach the GUI thread as in the program, a frame window the tool
// windows dock in, and copies of the editor's test files.
#include "frame/ui/QtGuiDispatcher.h"
#include "tests/common/ProgramSupport.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>

namespace kxtest {

struct EditorUiProgram : ScratchProgram {
    EditorUiProgram();
    ~EditorUiProgram();

    // A copy of an editor test file that the test may change.
    std::string copyOf(const std::string& name);
    // Lets events run until `done` holds (10 seconds at most).
    static bool waitFor(const std::function<bool()>& done);
    // Shows the frame, makes it the active window and waits until it is.
    void showFrame();

    RecordingMessageSink messages;
    QtGuiDispatcher dispatcher;
    std::unique_ptr<QMainWindow> frame = std::make_unique<QMainWindow>();
    TempDir work;
};

} // namespace kxtest
