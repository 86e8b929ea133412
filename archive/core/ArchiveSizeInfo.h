#pragma once
// The archive figure the preferences show: the archive's size.
#include <cstdint>
#include <string>

// The size of every file below the images folder (links not followed), in whole MiB.
int64_t ArchiveSizeMiB(const std::string& imagesFolderPath);
