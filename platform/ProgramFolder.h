#pragma once
// The folder of the running executable, where the program keeps its files and its outside programs.
#include <string>

// Absolute, with a trailing '/'. Empty when the executable's path cannot be read.
std::string ProgramFolder();
