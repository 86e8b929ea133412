#pragma once
// What the network window's tests share: the main window over a fresh program folder, its network window, the
// peers' settings, and waiting while the window's jobs run.
#include "archive/ui/uNetDicomWindow.h"
#include "tests/mainwindow/MainWindowTestSupport.h"
#include "tests/net/NetTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace kxtest {

// Lets the events run until `done` holds, `seconds` at most; false when it never did.
bool waitWhileServing(const std::function<bool()>& done, int seconds = 60);

// Lets the events run until something listens on the port, 20 seconds at most: the window's receiver starts
// only while they run.
bool waitListening(int port);

// A DICOM node set up as the settings of every section name it: the archive answers verification, queries
// and retrieves, and a receiver takes what is sent.
void pointQueriesAt(const Archive& archive);
void pointEchoAt(int port, const std::string& calledAe);

struct NetProgram : MainProgram {
    NetProgram();
    ~NetProgram();
    // Waits until no job of the window runs.
    bool waitIdle(int seconds = 120);
    // The jobs started, as "QUERY prefix", "MOVE sop-uid", "ECHO", "SEND", "RECEIVE".
    std::vector<std::string> jobs;

    std::unique_ptr<TMainForm> form;
    TNetDicomWindow* window = nullptr;
};

} // namespace kxtest
