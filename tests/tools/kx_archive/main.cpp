// kx_archive FOLDER import [-jN] FILE...
//                                     imports the files as the preview basket does (dcm2xml into the temporary
//                                     folder, then the import with the duplicate check; the conversions in a
//                                     pool of N processes, one per core without -j, -j1 one after the other)
//                                     and prints each file's result: the image id, 0 for a duplicate, -1 for a
//                                     file that gave no header
// kx_archive FOLDER find VALUE       prints the image id of the first attribute with that value, or -1
// kx_archive FOLDER delete ID        deletes the image with that id from the archive and prints 0
// FOLDER is the program folder: its conf.ini and KX_Viewer.s3db; the command lines go to FOLDER/kx_archive.log.
// Errors go to standard error with exit code 1; a wrong command line gives exit code 2.
#include "archive/core/uLocalDB.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "platform/Numbers.h"
#include "tests/tools/ProgramFolderProbe.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: kx_archive FOLDER import [-jN] FILE... | find VALUE | delete ID\n");
    return 2;
}

int deleteImage(TLocalDB& db, const std::string& idText)
{
    int32_t id = 0;
    if (!TryParseInt32(idText, id)) {
        std::fprintf(stderr, "not an image id: %s\n", idText.c_str());
        return 2;
    }
    // The archive deletes by file name; the probe takes the id a test has at hand.
    std::optional<std::string> name;
    {
        SqliteDb database(AppFolder + "KX_Viewer.s3db");
        SqliteStatement q = database.prepare("SELECT name FROM tbl_iod WHERE id = ?");
        q.bind(1, id);
        if (q.step())
            name = q.textAt("name");
    } // a reader left open would lock the deletion out
    if (!name) {
        std::fprintf(stderr, "no image with id %d\n", id);
        return 1;
    }
    std::printf("%d\n", db.DeleteImage(db.GetImagesFolderPath() + *name));
    return 0;
}

int runCommand(const std::string& command, const std::vector<std::string>& args)
{
    TLocalDB db(ConfFile->GetLocalDbImagesFolder(), "KX_Viewer.s3db");
    if (command == "import" && !args.empty()) {
        std::vector<std::string> files = args;
        int32_t workers = 0;
        if (files.front().starts_with("-j")) {
            if (!TryParseInt32(files.front().substr(2), workers) || workers < 1)
                return usage();
            files.erase(files.begin());
        }
        db.ImportDicomFiles(files, true, [](size_t, int32_t id) {
            std::printf("%d\n", id);
            std::fflush(stdout);
        }, static_cast<unsigned>(workers));
        return 0;
    }
    if (command == "find" && args.size() == 1) {
        std::printf("%d\n", db.FindImageByValue(args[0]));
        return 0;
    }
    if (command == "delete" && args.size() == 1)
        return deleteImage(db, args[0]);
    return usage();
}

} // namespace

int main(int argc, char** argv)
{
    return RunProbeInProgramFolder(argc, argv, "kx_archive", usage, runCommand);
}
