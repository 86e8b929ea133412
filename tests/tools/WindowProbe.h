#pragma once
// The start of a probe that runs KX_Viewer's windows without a display over a program folder: the offscreen
// platform unless another is asked for, and the program's globals set as the program start sets them
// (AppFolder, AppClosing off, ConfFile over the folder's conf.ini with its text table loaded). The globals are
// cleared when the object goes.
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

class WindowProbe {
public:
    // None, after a line on standard error, when `folder` is not a folder.
    static std::unique_ptr<WindowProbe> open(const char* folder, const char* probe)
    {
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::error_code ec;
        std::filesystem::path path = std::filesystem::absolute(folder, ec);
        if (ec || !std::filesystem::is_directory(path)) {
            std::fprintf(stderr, "%s: %s is not a folder\n", probe, folder);
            return nullptr;
        }
        return std::unique_ptr<WindowProbe>(new WindowProbe(AddTrailingBackslash(path.string())));
    }
    ~WindowProbe() { ConfFile = nullptr; }
    WindowProbe(const WindowProbe&) = delete;
    WindowProbe& operator=(const WindowProbe&) = delete;

    TConfFile conf;

private:
    explicit WindowProbe(const std::string& folder) : conf(folder)
    {
        AppFolder = folder;
        AppClosing = false;
        ConfFile = &conf;
        conf.LoadLanguage();
    }
};
