#pragma once
// An advisory lock on a file (flock): the jobs that change a file hold it exclusively, readers that must not
// see the file half rewritten hold it shared. It binds every program that locks the file so, this one included
// (each lock is taken through a descriptor of its own). A file that cannot be opened is not locked, nor is a
// database this process holds open (OpenDatabases.h).
//
// A file that is changed by renaming a new copy over it is another file afterwards: a lock held on the old one
// guards nothing of the new. So once the lock is held, the path must still name the locked file; when it names
// another one by then, the lock is let go and taken again on the file the path names now.
#include <atomic>
#include <chrono>
#include <string>

class FileLock {
public:
    enum class Mode { Shared, Exclusive };
    // Waits for the lock until it is held on the file `path` names, `wait` has passed or `*stop` is set
    // (polled, so a stop is heard).
    FileLock(const std::string& path, Mode mode, std::chrono::milliseconds wait,
             const std::atomic<bool>* stop = nullptr);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
