/*
 * Helpers for the network tests: free ports, polling /proc for listening sockets and processes,
 * and peers started as children. Peer runs a program, collects its merged output on a reader
 * thread and stops it on destruction; StoreScp, Archive and Orthanc each reserve ports, write any
 * configuration and wait until their Peer listens. Archive and Orthanc load files by running
 * storescu against themselves, so the peer has to be listening first.
 */
#include "tests/net/NetTestSupport.h"
#include "platform/FileIo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace kxtest {

// Binding to port 0 lets the system choose a free loopback port, read back with getsockname; the
// socket is closed before returning, and any failure gives 0 and a failed expectation.
int freePort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    if (fd >= 0)
        ::close(fd);
    EXPECT_GT(port, 0) << "no free port";
    return port;
}

// Whether /proc/net/tcp or tcp6 lists a socket in state LISTEN (0A) on the port.
bool isListening(int port)
{
    char local[16];
    // The port as the table writes it, a colon and four uppercase hex digits: 11112 gives ":2B68".
    std::snprintf(local, sizeof local, ":%04X", port);
    // Both tables are read, so a peer listening on IPv6 counts too.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line); // header
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, localAddress, remoteAddress, state;
            fields >> slot >> localAddress >> remoteAddress >> state;
            if (localAddress.ends_with(local) && state == "0A")
                return true;
        }
    }
    return false;
}

bool waitUntilListening(int port)
{
    // Polls every 20 milliseconds and gives up after 20 seconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!isListening(port)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::vector<pid_t> processesWith(const std::vector<std::string>& words)
{
    std::vector<pid_t> found;
    std::error_code ec;
    // Errors end the walk quietly instead of throwing, as processes come and go during it.
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only directories named by digits alone are processes; the name is their id.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process that ends while it is read gives an error, not an exception: it is gone.
        const std::string line = ReadWholeFile((it->path() / "cmdline").string()).value_or("");
        if (line.empty())
            continue; // a zombie, or gone
        // A process matches when every word is found somewhere in its command line; an empty list
        // of words matches every process read.
        if (std::all_of(words.begin(), words.end(), [&](const std::string& w) { return line.find(w) != std::string::npos; }))
            found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

void bindChildrenToLoopback()
{
    ::setenv("LD_PRELOAD", KX_LOOPBACK_BIND, 1);
    // Our own sanitized programs (the probe) accept a library preloaded before their runtime.
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    ::setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0").c_str(), 1);
}

Peer::Peer(const CommandLine& command)
{
    // Started as the program starts its own: it ends with the thread that starts it, and so with the test
    // program however that ends (a crash, a kill -9), as no wrapper between them would.
    CommandLine resolved{FindProgram(command.front())};
    // The first word is resolved with FindProgram and the arguments follow unchanged.
    resolved.insert(resolved.end(), command.begin() + 1, command.end());
    int error = m_child.start(resolved, OutputCapture::Merged);
    EXPECT_EQ(error, 0) << "cannot start " << command.front();
    if (error == 0)
        m_reader = std::thread([this] {
            char buffer[4096];
            while (size_t n = m_child.read(buffer, sizeof buffer)) {
                std::lock_guard lock(m_mutex);
                m_output.append(buffer, n);
            }
        });
}

Peer::~Peer()
{
    // The child is asked to stop first, so that its output ends and the reader thread can be
    // joined before the child is waited for.
    m_child.requestStop();
    if (m_reader.joinable())
        m_reader.join();
    m_child.wait();
}

std::string Peer::output() const
{
    std::lock_guard lock(m_mutex);
    return m_output;
}

StoreScp::StoreScp() : m_port(freePort())
{
    // storescp writes each stored file into this peer's own folder and logs verbosely.
    m_peer = std::make_unique<Peer>(CommandLine{"storescp", "-v", "-od", m_dir.path(), std::to_string(m_port)});
    EXPECT_TRUE(waitUntilListening(m_port)) << "storescp does not listen:\n" << m_peer->output();
}

Archive::Archive() : m_port(freePort()), m_movePort(freePort())
{
    // Storage folder of the KXARCHIVE AE title in the configuration below.
    std::string storage = m_dir.file("KXARCHIVE");
    std::filesystem::create_directory(storage);
    // dcmqrscp takes host names only, not addresses.
    writeFile(m_dir.file("dcmqrscp.cfg"),
        "NetworkTCPPort = " + std::to_string(m_port) + "\nMaxPDUSize = 16384\nMaxAssociations = 16\n"
        "HostTable BEGIN\nkxmove = (KXMOVE, localhost, " + std::to_string(m_movePort) + ")\nHostTable END\n"
        "VendorTable BEGIN\nVendorTable END\n"
        "AETable BEGIN\nKXARCHIVE " + storage + " RW (100, 1024mb) ANY\nAETable END\n");
    // The port is given both in the configuration and on the command line.
    m_peer = std::make_unique<Peer>(CommandLine{"dcmqrscp", "-c", m_dir.file("dcmqrscp.cfg"), std::to_string(m_port)});
    EXPECT_TRUE(waitUntilListening(m_port)) << "dcmqrscp does not listen:\n" << m_peer->output();
}

namespace {

// Stores the files into the peer with the AE title at the port, with storescu.
void storeInto(const std::string& calledAe, int port, const std::vector<std::string>& files)
{
    CommandLine command{"storescu", "-aec", calledAe, "127.0.0.1", std::to_string(port)};
    command.insert(command.end(), files.begin(), files.end());
    CommandResult r = run(command);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
}

} // namespace

void Archive::load(const std::vector<std::string>& files)
{
    storeInto("KXARCHIVE", m_port, files);
}

Orthanc::Orthanc() : m_port(freePort())
{
    // Without an Orthanc program there is no peer, and the reserved port stays unused.
    if (FindProgram("Orthanc").empty())
        return;
    writeFile(m_dir.file("orthanc.json"),
        "{ \"Name\": \"KXTEST\", \"StorageDirectory\": \"" + m_dir.file("db") + "\", \"IndexDirectory\": \""
            + m_dir.file("db") + "\", \"HttpServerEnabled\": false, \"DicomServerEnabled\": true, "
            "\"DicomAet\": \"ORTHANC\", \"DicomPort\": " + std::to_string(m_port) + ", "
            "\"DicomCheckCalledAet\": false, \"RemoteAccessAllowed\": false, \"DicomAlwaysAllowFind\": true, "
            "\"DicomAlwaysAllowEcho\": true, \"DicomAlwaysAllowStore\": true, \"Plugins\": [] }\n");
    m_peer = std::make_unique<Peer>(CommandLine{"Orthanc", m_dir.file("orthanc.json")});
    EXPECT_TRUE(waitUntilListening(m_port)) << "Orthanc does not listen:\n" << m_peer->output();
}

void Orthanc::load(const std::vector<std::string>& files)
{
    // Orthanc is configured not to check the called AE title, so "ORTHANC" here only has to be
    // present.
    storeInto("ORTHANC", m_port, files);
}

} // namespace kxtest
