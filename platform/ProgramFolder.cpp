/*
 * Reads the /proc/self/exe link to find the running executable and returns its folder with a
 * trailing '/'.
 */
#include "platform/ProgramFolder.h"

#include <filesystem>
#include <system_error>

std::string ProgramFolder()
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    std::string folder = exe.parent_path().string();
    if (!folder.ends_with('/'))
        folder += '/';
    return folder;
}
