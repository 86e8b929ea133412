// kx_dicomdir FOLDER make BASE DICOMDIR [FILE...]   builds the DICOMDIR over the files (names relative to BASE;
//                                                   an empty BASE: paths) and prints "RESULT N" (dcmmkdir's exit
//                                                   code), then "LEFT OUT NAME: REASON" for each file not
//                                                   in the DICOMDIR
// kx_dicomdir FOLDER over DICOMDIR SOURCE              builds the DICOMDIR over the DICOM files below SOURCE as the
//                                                   main window and the organizer do (through links where a
//                                                   path is no file ID), and prints "RESULT N", then "LEFT OUT
//                                                   NAME: REASON" for each file not in the DICOMDIR
// kx_dicomdir FOLDER tree DICOMDIR [BASE]           prints the browser's tree of the DICOMDIR, one node a line in
//                                                   tree order, indented two blanks per level; the browser's
//                                                   warning (no patient, records not shown) to standard error
// kx_dicomdir FOLDER collect DICOMDIR N [BASE]      prints the files the browser sends to the preview basket for
//                                                   node N of the tree (in tree order, the root 0)
// FOLDER is the program folder: its conf.ini (the temporary folder takes the XML); the command lines go to
// FOLDER/kx_dicomdir.log. BASE defaults to the DICOMDIR's folder. Errors go to standard error with exit code 1
// (the reader's messages and the parser's); a wrong command line gives exit code 2.
#include "archive/core/DicomdirTree.h"
#include "archive/core/uDicomdir.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "platform/Numbers.h"
#include "tests/tools/ProgramFolderProbe.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: kx_dicomdir FOLDER make BASE DICOMDIR [FILE...] | over DICOMDIR SOURCE | "
                         "tree DICOMDIR [BASE] |"
                         " collect DICOMDIR N [BASE]\n");
    return 2;
}

int printed(const TDicomdir::MakeResult& made)
{
    std::printf("RESULT %u\n", made.ExitCode);
    for (const DicomdirLeftOut& out : made.LeftOut)
        std::printf("LEFT OUT %s: %s\n", out.File.c_str(), out.Reason.c_str());
    return 0;
}

int make(const std::vector<std::string>& args)
{
    return printed(TDicomdir().MakeDicomdir({args.begin() + 2, args.end()}, args[0], {}, args[1]));
}

// The tree of the DICOMDIR, as the browser loads it; none after saying why.
std::unique_ptr<DicomdirNode> load(const std::string& path)
{
    TDicomdir reader;
    reader.SetDicomdirPath(path);
    reader.SetXmlPath(DicomdirXmlPath(path));
    std::string error;
    std::unique_ptr<DicomdirNode> root = LoadDicomdirTree(reader, error);
    if (root)
        if (const std::string warning = DicomdirTreeWarning(reader, *root); !warning.empty())
            std::fprintf(stderr, "%s\n", warning.c_str());
    if (!root) {
        for (const std::string& line : reader.Output())
            if (!line.empty())
                std::fprintf(stderr, "%s\n", line.c_str());
        if (!error.empty())
            std::fprintf(stderr, "%s\n", error.c_str());
    }
    return root;
}

std::string baseFolder(const std::vector<std::string>& args, size_t at)
{
    if (args.size() > at)
        return AddTrailingBackslash(args[at]);
    return AddTrailingBackslash(std::filesystem::absolute(args[0]).parent_path().string());
}

int runCommand(const std::string& command, const std::vector<std::string>& args)
{
    if (command == "make" && args.size() >= 2)
        return make(args);
    if (command == "over" && args.size() == 2)
        return printed(TDicomdir().MakeDicomdirOver(TDicomdir::DicomFilesBelow(args[1]), args[0]));
    if (command == "tree" && (args.size() == 1 || args.size() == 2)) {
        auto root = load(args[0]);
        if (!root)
            return 1;
        for (const DicomdirNode* node : TreeOrder(*root))
            std::printf("%s%s\n", std::string(2 * node->depth(), ' ').c_str(), node->text.c_str());
        return 0;
    }
    if (command == "collect" && (args.size() == 2 || args.size() == 3)) {
        int32_t n = 0;
        if (!TryParseInt32(args[1], n) || n < 0)
            return usage();
        auto root = load(args[0]);
        if (!root)
            return 1;
        std::vector<const DicomdirNode*> nodes = TreeOrder(*root);
        if (static_cast<size_t>(n) >= nodes.size()) {
            std::fprintf(stderr, "the tree has %zu nodes\n", nodes.size());
            return 1;
        }
        for (const std::string& file : CollectImages(*nodes[n], baseFolder(args, 2)))
            std::printf("%s\n", file.c_str());
        return 0;
    }
    return usage();
}

} // namespace

int main(int argc, char** argv)
{
    return RunProbeInProgramFolder(argc, argv, "kx_dicomdir", usage, runCommand);
}
