#pragma once
// The database files this process holds open through SQLite. SQLite keeps POSIX record locks on them, and the
// system drops every such lock of a process on a file as soon as the process closes any descriptor of that file:
// a reader that merely opened and closed the archive would leave it unguarded against other processes. So no
// code of ours opens these files other than through SQLite: the readers ask here first (with stat only).
#include <string>

// Called by the SQLite wrapper for each connection it opens and closes.
void NoteDatabaseOpened(const std::string& path);
void NoteDatabaseClosed(const std::string& path);

// True when `path` names, by whatever path or link, a database file open in this process or one of the files
// SQLite keeps beside it ("-wal", "-shm", "-journal"). A missing file is none of them.
bool IsOpenDatabaseFile(const std::string& path);
