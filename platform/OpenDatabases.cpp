/*
 * Keeps one process-wide list of open database paths, with one entry per connection, so a path
 * opened twice stays listed until both connections close. The check copies the list under the
 * mutex and calls stat outside it. It compares device and inode, so a link or another spelling of
 * the path still matches.
 */
#include "platform/OpenDatabases.h"

#include <algorithm>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::string> paths; // once per open connection
};

Registry& registry()
{
    // A function-local static, built once on first use even when threads race.
    static Registry r;
    return r;
}

} // namespace

void NoteDatabaseOpened(const std::string& path)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.paths.push_back(path);
}

void NoteDatabaseClosed(const std::string& path)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Removes one entry only, matching one open.
    if (auto at = std::find(r.paths.begin(), r.paths.end(), path); at != r.paths.end())
        r.paths.erase(at);
}

bool IsOpenDatabaseFile(const std::string& path)
{
    std::vector<std::string> open;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        if (r.paths.empty())
            return false;
        // The copy lets the stat calls below, which may block on the filesystem, run without the
        // lock.
        open = r.paths;
    }
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0)
        return false;
    for (const std::string& database : open)
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            struct stat other {};
            if (::stat((database + suffix).c_str(), &other) == 0 && other.st_dev == file.st_dev &&
                other.st_ino == file.st_ino)
                return true;
        }
    return false;
}
