#pragma once
// The folder KX_Preview's window steps through: its entries other than ".", ".." and folders, sorted by name
// without regard to case (the order a disc or a Windows folder shows; Linux file systems return their own).
#include <string>
#include <string_view>
#include <vector>

// a before b by name without regard to ASCII case; names equal but for case keep their byte order.
bool LessIgnoringCase(std::string_view a, std::string_view b);

// The entries of `folder`; empty when it cannot be read.
std::vector<std::string> ListFolderEntries(const std::string& folder);

// The index of `name` in `list`: the entry equal to it, else the first equal to it without regard to case;
// -1 when there is none.
int IndexOfName(const std::vector<std::string>& list, const std::string& name);

// Where the open dialog starts: the process's folder, unless that is the viewer's own folder (a disc's bin
// folder, where a user on Linux starts it): then the folder above it, the disc's root with the images.
std::string OpenDialogStartFolder(const std::string& processFolder, const std::string& viewerFolder);
