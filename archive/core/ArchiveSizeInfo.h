#pragma once
// The two archive figures the preferences show: the archive's size and the number of the next backup medium.
// GUI thread only (AppFolder).
#include <cstdint>
#include <string>

// The size of every file below the images folder (links not followed), in whole MiB.
int64_t ArchiveSizeMiB(const std::string& imagesFolderPath);
// tbl_system's last_media_id + 1 in decimal; empty when tbl_system has no row. Throws SqliteError when the
// archive cannot be read.
std::string NextBackupMediaId();
