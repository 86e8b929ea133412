#pragma once
// What the network tests share: free ports, DICOM peers on the loopback interface (storescp and dcmqrscp with an
// archive of test files), and a program folder whose settings point at them.
#include "platform/ProcessRunner.h"
#include "tests/common/TestSupport.h"

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kxtest {

// A TCP port that nothing listens on now.
int freePort();
// True once something listens on the port (read from /proc/net, without connecting); 20 seconds at most.
bool waitUntilListening(int port);
// Whether something listens on the port now.
bool isListening(int port);

// The processes whose command line holds every one of the words, as /proc lists them.
std::vector<pid_t> processesWith(const std::vector<std::string>& words);

// Every program that the test process starts from now on binds its listening sockets to 127.0.0.1 only.
void bindChildrenToLoopback();

// An outside program that runs while the object lives, and never longer than the thread that made the object
// (the test program); its output is kept.
class Peer {
public:
    explicit Peer(const CommandLine& command);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    std::string output() const;

private:
    ChildProcess m_child;
    std::thread m_reader;
    mutable std::mutex m_mutex;
    std::string m_output;
};

// A receiver: storescp storing into its own folder.
class StoreScp {
public:
    StoreScp();
    int port() const { return m_port; }
    const std::string& folder() const { return m_dir.path(); }

private:
    TempDir m_dir;
    int m_port;
    std::unique_ptr<Peer> m_peer;
};

// A query/retrieve archive: dcmqrscp with the AE title "KXARCHIVE", storing into its own folder, that moves to
// the AE title "KXMOVE" at 127.0.0.1:movePort().
class Archive {
public:
    Archive();
    int port() const { return m_port; }
    int movePort() const { return m_movePort; }
    const std::string& folder() const { return m_dir.path(); }
    // Stores the files into the archive with storescu.
    void load(const std::vector<std::string>& files);

private:
    TempDir m_dir;
    int m_port, m_movePort;
    std::unique_ptr<Peer> m_peer;
};

// A PACS that reads the query's character set as DICOM says (Orthanc): a value outside ASCII matches only in the
// Specific Character Set the query names. It answers queries from any AE title at "ORTHANC" on port(); none
// when Orthanc is not installed (`available()` false).
class Orthanc {
public:
    Orthanc();
    bool available() const { return m_peer != nullptr; }
    int port() const { return m_port; }
    // Stores the files into it with storescu.
    void load(const std::vector<std::string>& files);

private:
    TempDir m_dir;
    int m_port;
    std::unique_ptr<Peer> m_peer;
};

} // namespace kxtest
