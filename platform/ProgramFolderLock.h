#pragma once
// One KX_Viewer per program folder. The guard is an exclusive flock on a file of its own in the folder,
// "KX_Viewer.lock", held for as long as the object lives (and by the system until the process ends). Unlike the
// POSIX record locks SQLite keeps on the archive, a flock belongs to the open file: closing some other descriptor
// of the same file, as any reader of the folder may do, does not release it. The descriptor is closed in the
// programs the process starts, so an outside program never keeps the folder locked.
#include <string>

class ProgramFolderLock {
public:
    enum class State {
        Held,          // this object holds the folder
        HeldByAnother, // another process (or another object of this one) holds it
        Unavailable,   // no lock file could be opened (Reason() says why): nothing is guarded
    };

    ProgramFolderLock() = default;
    ~ProgramFolderLock();
    ProgramFolderLock(const ProgramFolderLock&) = delete;
    ProgramFolderLock& operator=(const ProgramFolderLock&) = delete;

    // Takes the folder's lock without waiting. The lock file is made when missing; it stays when the lock goes.
    State Acquire(const std::string& folder);
    void Release();
    bool Held() const { return m_fd >= 0; }
    // The system's reason when Acquire gave Unavailable.
    const std::string& Reason() const { return m_reason; }

    // The lock file of a folder (with or without its trailing '/').
    static std::string LockFileOf(const std::string& folder);

private:
    int m_fd = -1;
    std::string m_reason;
};
