#pragma once
// What the main window's tests share: a copy of the shipped program folder as the running program's folder,
// with no recent files, no saved layout and no tool window to reopen, and main windows started over it that
// tell the user nothing (the messages are recorded) and open no browser (the help addresses are recorded).
#include "frame/ui/MAIN.h"
#include "tests/common/ProgramSupport.h"

#include <QUrl>

#include <memory>
#include <vector>

struct MainProgram : kxtest::ScratchProgram {
    MainProgram();
    ~MainProgram();

    // A main window over the folder; its start-up has run.
    std::unique_ptr<TMainForm> start();

    kxtest::RecordingMessageSink messages;
    std::vector<QUrl> opened;
};
