#pragma once
// Who holds a local TCP port: the process that listens on it, as /proc shows it. For telling the user which
// program keeps a receiver from starting.
#include <optional>
#include <string>
#include <sys/types.h>

struct TcpPortHolder {
    pid_t pid = 0;
    std::string program; // the program's name as the system lists it (/proc/PID/comm)
};

// The process with a socket listening on `port` (IPv4 or IPv6, any local address); none when nothing listens
// there or the owner cannot be seen (a process of another user, without the right to look).
std::optional<TcpPortHolder> FindTcpPortHolder(int port);
