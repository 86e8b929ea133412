#pragma once
// What the main window's tests share: a copy of the shipped program folder as the running program's folder,
// with no recent files, no saved layout and no tool window to reopen, and main windows started over it that
// tell the user nothing (the messages are recorded) and open no browser (the help addresses are recorded).
#include "frame/ui/MAIN.h"
#include "tests/common/TestSupport.h"

#include <QUrl>

#include <memory>
#include <vector>

class TConfFile;

struct MainProgram {
    MainProgram();
    ~MainProgram();
    MainProgram(const MainProgram&) = delete;
    MainProgram& operator=(const MainProgram&) = delete;

    // A main window over the folder; its start-up has run.
    std::unique_ptr<TMainForm> start();

    kxtest::ScratchProgramFolder pf;
    std::unique_ptr<TConfFile> conf;
    kxtest::RecordingMessageSink messages;
    std::vector<QUrl> opened;
};
