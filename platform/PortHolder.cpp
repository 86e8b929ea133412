/*
 * Finds the listener in two steps. It first reads the kernel's IPv4 and IPv6 TCP tables for
 * sockets in listen state on the port and collects their inode numbers. It then walks each numeric
 * /proc entry's fd folder for a link reading "socket:[inode]". The first match gives the pid and
 * comm name. Unreadable folders end or skip their loop through error codes, so the search yields
 * none rather than throwing.
 */
#include "platform/PortHolder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kListen = "0A"; // TCP_LISTEN in /proc/net/tcp

// The inodes of the sockets listening on `port` in one of /proc/net/tcp and tcp6.
void listeningInodes(const std::string& table, int port, std::set<std::string>& inodes)
{
    std::ifstream in(table);
    std::string line;
    std::getline(in, line); // the heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        // Lines with fewer than ten fields are skipped.
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
            continue;
        // The local field is hex address, colon, hex port, for example "0100007F:1F90", which is
        // port 0x1F90 = 8080.
        const size_t colon = local.rfind(':');
        if (colon == std::string::npos || state != kListen)
            continue;
        unsigned long localPort = 0;
        try {
            // Unparsable port text throws and only skips the line.
            localPort = std::stoul(local.substr(colon + 1), nullptr, 16);
        } catch (const std::exception&) {
            continue;
        }
        // Inode "0" names no socket that a descriptor could point to.
        if (static_cast<int>(localPort) == port && inode != "0")
            inodes.insert(inode);
    }
}

std::string programOf(const std::string& pidText)
{
    // Gives an empty name when the process has ended meanwhile.
    std::ifstream in("/proc/" + pidText + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

} // namespace

std::optional<TcpPortHolder> FindTcpPortHolder(int port)
{
    std::set<std::string> inodes;
    listeningInodes("/proc/net/tcp", port, inodes);
    listeningInodes("/proc/net/tcp6", port, inodes);
    if (inodes.empty())
        return std::nullopt;
    std::set<std::string> sockets;
    for (const std::string& inode : inodes)
        sockets.insert("socket:[" + inode + "]");
    std::error_code ec;
    // Error-code iteration: another user's fd folder fails with fdEc and is skipped, not thrown.
    for (fs::directory_iterator proc("/proc", ec), end; !ec && proc != end; proc.increment(ec)) {
        const std::string pidText = proc->path().filename().string();
        if (pidText.empty() || !std::all_of(pidText.begin(), pidText.end(), [](unsigned char c) { return std::isdigit(c); }))
            continue;
        std::error_code fdEc;
        for (fs::directory_iterator fd(proc->path() / "fd", fdEc), fdEnd; !fdEc && fd != fdEnd; fd.increment(fdEc)) {
            std::error_code linkEc;
            const fs::path target = fs::read_symlink(fd->path(), linkEc);
            if (!linkEc && sockets.count(target.string()))
                return TcpPortHolder{static_cast<pid_t>(std::stol(pidText)), programOf(pidText)};
        }
    }
    return std::nullopt;
}
