#pragma once
// The start and end of the probes that work over a program folder: `kx_NAME FOLDER COMMAND ARG...`. FOLDER
// becomes the program folder (AppFolder, and ConfFile over its conf.ini), the command lines the probe runs go
// to FOLDER/NAME.log, and an error thrown by the command ends the probe with its message on standard error and
// exit code 1. Fewer than two arguments give the probe's usage.
#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/core/uLogWindow.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using ProbeCommand = std::function<int(const std::string& command, const std::vector<std::string>& args)>;

inline int RunProbeInProgramFolder(int argc, char** argv, const std::string& name, int (*usage)(),
                                   const ProbeCommand& runCommand)
{
    if (argc < 3)
        return usage();
    AppFolder = AddTrailingBackslash(argv[1]);
    TConfFile conf(AppFolder);
    ConfFile = &conf;
    LogFile::instance().start(AppFolder + name + ".log", name, "probe");
    int result = 1;
    try {
        result = runCommand(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    LogFile::instance().stop();
    ReleaseInstance();
    ConfFile = nullptr;
    return result;
}
