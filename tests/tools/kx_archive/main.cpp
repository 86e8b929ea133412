// kx_archive FOLDER import [-jN] FILE...
//                                     imports the files as the preview basket does (dcm2xml into the temporary
//                                     folder, then the import with the duplicate check; the conversions in a
//                                     pool of N processes, one per core without -j, -j1 one after the other)
//                                     and prints each file's result: the image id, 0 for a duplicate, -1 for a
//                                     file that gave no header
// kx_archive FOLDER find VALUE       prints the image id of the first attribute with that value, or -1
// kx_archive FOLDER delete ID        deletes the image with that id from the archive and prints 0
// kx_archive FOLDER remove FILE      starts KX_Viewer's main window without a display, opens FILE as File > Open
//                                     does and runs the window's remove-from-archive command, answering its
//                                     question yes; prints "MESSAGE: text" for each message and "STATUS text"
//                                     for what the status bar shows at the end. Exit code 1 when FILE does not
//                                     open.
// kx_archive FOLDER drawings ID      loads the image's stored drawings and prints one line per drawing:
//                                     "kind frame colour value", then the four integers of a line kind or mask,
//                                     or "sx sy zoom%" and the vertices "x,y" of a point object
// kx_archive FOLDER operations ID    loads the image's stored operations: "code frame value channel text"
// kx_archive FOLDER copy ID1 ID2     loads both lists of image ID1 and saves them under image ID2
// kx_archive FOLDER search GGGG,EEEE OP VALUE...
//                                    searches the archive with one filter per triple: prints "HITS n", then each
//                                    name of the result list; "failed: reason" and exit code 1 when the search is
//                                    refused. A backup medium asked for is answered Cancel.
// kx_archive FOLDER backup-select    chooses the images of the next backup medium and prints each name
// kx_archive FOLDER backup-mark      records the chosen images as the next medium and prints "MEDIUM n"
// FOLDER is the program folder: its conf.ini and KX_Viewer.s3db; the command lines go to FOLDER/kx_archive.log.
// Errors go to standard error with exit code 1; a wrong command line gives exit code 2.
#include "archive/core/ColorText.h"
#include "archive/core/uLocalDB.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "platform/Numbers.h"
#include "tests/tools/MainWindowProbe.h"
#include "tests/tools/PrintingSink.h"
#include "tests/tools/ProgramFolderProbe.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: kx_archive FOLDER import [-jN] FILE... | find VALUE | delete ID | remove FILE | "
                         "drawings ID | "
                         "operations ID | copy ID1 ID2 | search GGGG,EEEE OP VALUE... | backup-select | "
                         "backup-mark\n");
    return 2;
}

int deleteImage(TLocalDB& db, const std::string& idText)
{
    int32_t id = 0;
    if (!TryParseInt32(idText, id)) {
        std::fprintf(stderr, "not an image id: %s\n", idText.c_str());
        return 2;
    }
    if (db.ArchivedFilePath(id).empty()) {
        std::fprintf(stderr, "no image with id %d\n", id);
        return 1;
    }
    db.RemoveImage(id);
    std::printf("0\n");
    return 0;
}

// "sx sy zoom%" and the vertices of a point object; a closed curve's closing entry is not listed.
std::string pointObjectText(const PointObject* object, bool closed)
{
    if (!object)
        return {};
    std::string text = " " + FormatGeneral(object->GetSx()) + " " + FormatGeneral(object->GetSy()) + " " +
        FormatGeneral(object->GetZoom() * 100);
    int32_t count = object->GetPointCount();
    if (closed && count > 0)
        --count;
    for (int32_t i = 0; i < count; ++i)
        text += " " + std::to_string(object->GetPoint(i)->GetX()) + "," + std::to_string(object->GetPoint(i)->GetY());
    return text;
}

void printDrawings(const DrawObjectList& drawings)
{
    for (const auto& d : drawings) {
        std::string line = std::to_string(d->Kind) + " " + std::to_string(d->Frame) + " " + ColorToText(d->Color) +
            " " + FormatGeneral(d->Value);
        if (const DrawRect* r = d->KindRect())
            line += " " + std::to_string(r->Left) + " " + std::to_string(r->Top) + " " + std::to_string(r->Right) +
                " " + std::to_string(r->Bottom);
        else if (d->Kind == itPolygon)
            line += pointObjectText(d->Polygon.get(), true);
        else if (d->Kind == itFreehand)
            line += pointObjectText(d->Freehand.get(), true);
        else if (d->Kind == itLine2)
            line += pointObjectText(d->Line2.get(), false);
        else if (d->Kind == itAngle)
            line += pointObjectText(d->Angle.get(), false);
        std::printf("%s\n", line.c_str());
    }
}

bool parseIds(const std::vector<std::string>& args, std::vector<int32_t>& ids)
{
    for (const std::string& a : args) {
        int32_t id = 0;
        if (!TryParseInt32(a, id))
            return false;
        ids.push_back(id);
    }
    return true;
}

int search(TLocalDB& db, const std::vector<std::string>& args)
{
    if (args.empty() || args.size() % 3 != 0)
        return usage();
    db.ClearFilters();
    for (size_t i = 0; i < args.size(); i += 3)
        db.AddFilter(TagGroup(args[i]), TagElement(args[i]), args[i + 1], args[i + 2]);
    db.Retriever = [](const std::string&, const std::string&, int32_t) { return TRetrieveAnswer{}; };
    int32_t hits = 0;
    try {
        hits = db.Search();
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    std::printf("HITS %d\n", hits);
    for (const std::string& name : db.Results())
        std::printf("%s\n", name.c_str());
    return 0;
}

int backupMark(TLocalDB& db)
{
    std::string next = db.GetNextMediaId();
    int32_t medium = 0;
    if (!TryParseInt32(next, medium)) {
        std::printf("failed: the archive has no system row\n");
        return 1;
    }
    db.MarkBackupDone(medium);
    std::printf("MEDIUM %d\n", medium);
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
    if (command == "search")
        return search(db, args);
    if (command == "backup-select" && args.empty()) {
        std::vector<std::string> names;
        db.SelectBackupFiles(names);
        for (const std::string& name : names)
            std::printf("%s\n", name.c_str());
        return 0;
    }
    if (command == "backup-mark" && args.empty())
        return backupMark(db);
    std::vector<int32_t> ids;
    if (!parseIds(args, ids))
        return usage();
    if (command == "drawings" && ids.size() == 1) {
        DrawObjectList drawings;
        db.LoadDrawObjects(ids[0], drawings);
        printDrawings(drawings);
        return 0;
    }
    if (command == "operations" && ids.size() == 1) {
        FilterObjectList operations;
        db.LoadGraphicFilters(ids[0], operations);
        for (const auto& op : operations)
            std::printf("%d %d %s %d %s\n", op->Code, op->Frame, FormatGeneral(op->Value, 7).c_str(), op->Channel,
                op->Text.c_str());
        return 0;
    }
    if (command == "copy" && ids.size() == 2) {
        DrawObjectList drawings;
        FilterObjectList operations;
        db.LoadDrawObjects(ids[0], drawings);
        db.LoadGraphicFilters(ids[0], operations);
        db.SaveGraphicFilters(ids[1], operations);
        db.SaveDrawObjects(ids[1], drawings);
        return 0;
    }
    return usage();
}

// The main window's own remove command on FILE, opened as the user opens it.
int removeThroughWindow(int argc, char** argv)
{
    auto program = WindowProbe::open(argv[1], "kx_archive");
    if (!program)
        return 2;
    PrintingSink messages;
    MainWindowProbe probe(argc, argv, *program, messages);
    std::error_code ec;
    const std::string path = std::filesystem::absolute(argv[3], ec).string();
    if (probe.form->OpenImageFile(path) != 0 || !probe.form->ActiveImage()) {
        std::fprintf(stderr, "kx_archive: %s does not open\n", argv[3]);
        return 1;
    }
    MainWindowProbe::Settle();
    probe.form->Action("actToolsDelDB")->trigger();
    MainWindowProbe::Settle();
    std::printf("STATUS %s\n", probe.form->StatusText(0).toStdString().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[2]) == "remove")
        return removeThroughWindow(argc, argv);
    return RunProbeInProgramFolder(argc, argv, "kx_archive", usage, runCommand);
}
