// kx_editor FOLDER FILE [--top] [--cancel] OP...
//
// Starts as the program does over the program folder FOLDER (what killed runs left of their changes of files
// goes, and the archive of FOLDER, when it has one, follows the files it holds), loads FILE's header as the
// header editor does (every element; with --top only those outside sequence items), with the settings and
// dictionary of FOLDER, runs the OPs in order through the editor's model and prints what it came to. Questions
// are answered OK, or Cancel with --cancel.
//   set N VALUE               the value of row N (rows counted from 0, deleted ones included)
//   delete N                  deletes row N
//   insert GGGG,EEEE VALUE    inserts the dictionary's entry of that tag (name, VR, VM) with the value
//   save                      writes the changes into the file and waits for dcmodify
//   anonymize 1|2|3           the anonymize item, and waits for dcmodify
//   dump OUT                  the header as text into OUT
//   get GGGG EEEE             prints "VALUE text"
// Each dcmodify command line of a job prints "RUN exit-code command-line" when the job has ended (dcmodify
// changes a copy beside the file, which takes the file's place when every change was made); at the end
// every row not deleted prints "ROW n|group|element|name|value|vr|vm|length|state|path" and the status bar
// "STATUS p0|p1|p2". Messages to the user go to standard error.
// Exit code: 0, 1 when a program failed, a save was not written or the file could not be read, 2 wrong usage.
#include "archive/core/DicomDictionaryTable.h"
#include "archive/core/DicomEditorModel.h"
#include "archive/core/InterruptedChanges.h"
#include "archive/core/uLocalDB.h"
#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/core/uLogWindow.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <iostream>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: kx_editor FOLDER FILE [--top] [--cancel] OP...\n"
                         "  OP: set N VALUE | delete N | insert GGGG,EEEE VALUE | save | anonymize 1|2|3 |"
                         " dump OUT | get GGGG EEEE\n");
    return 2;
}

struct Op {
    std::string name;
    std::vector<std::string> args;
};

// The OPs with their arguments; none when one is wrong.
std::optional<std::vector<Op>> parseOps(const std::vector<std::string>& words)
{
    static const std::vector<std::pair<std::string, size_t>> arity = {{"set", 2}, {"delete", 1}, {"insert", 2},
        {"save", 0}, {"anonymize", 1}, {"dump", 1}, {"get", 2}};
    std::vector<Op> ops;
    for (size_t i = 0; i < words.size();) {
        auto it = std::find_if(arity.begin(), arity.end(), [&](const auto& a) { return a.first == words[i]; });
        if (it == arity.end() || i + 1 + it->second > words.size())
            return std::nullopt;
        ops.push_back({words[i], {words.begin() + i + 1, words.begin() + i + 1 + it->second}});
        i += 1 + it->second;
    }
    return ops;
}

// Waits for the job the model started and prints its command lines; false when one failed or the file does
// not hold the changes.
bool finishJob(DicomEditorModel& model)
{
    WaitForActionThreads();
    const auto& job = model.DicomObject().Thread();
    bool ok = job && job->FileReplaced();
    const auto& run = model.LastRun();
    for (size_t i = 0; i < run.commandLines.size(); ++i) {
        std::cout << "RUN " << run.exitCodes[i] << " " << run.commandLines[i] << "\n";
        ok = ok && run.exitCodes[i] == 0;
    }
    return ok;
}

// Runs one OP: 0, 1 for a failed program, 2 for a wrong argument.
int runOp(DicomEditorModel& model, const Op& op)
{
    int32_t number = 0;
    if (op.name == "set" || op.name == "delete") {
        if (!TryParseInt32(op.args[0], number))
            return 2;
        if (op.name == "set")
            model.SetValue(number, op.args[1]);
        else
            model.DeleteRow(number);
        return 0;
    }
    if (op.name == "insert") {
        const std::string& tag = op.args[0];
        if (tag.size() != 9 || tag[4] != ',')
            return 2;
        DictionaryPick pick;
        pick.group = tag.substr(0, 4);
        pick.element = tag.substr(5, 4);
        pick.value = op.args[1];
        DicomDictionaryTable dictionary;
        if (auto entry = dictionary.Lookup(pick.group, pick.element))
            pick = {entry->group, entry->element, entry->tag, entry->vr, entry->vm, entry->description, op.args[1]};
        model.InsertFromDictionary(pick);
        return 0;
    }
    if (op.name == "save" || op.name == "anonymize") {
        bool started = false;
        if (op.name == "save") {
            started = model.Save();
        } else {
            if (!TryParseInt32(op.args[0], number) || number < 1 || number > 3)
                return 2;
            started = model.Anonymize(number);
        }
        return started && !finishJob(model) ? 1 : 0;
    }
    if (op.name == "dump")
        return model.SaveHeader(op.args[0]) ? 0 : 1;
    if (op.name == "get") {
        std::cout << "VALUE " << model.GetTagValue(op.args[0], op.args[1]) << "\n";
        return 0;
    }
    return 2;
}

void printRows(const DicomEditorModel& model)
{
    const auto& rows = model.Rows();
    for (size_t n = 0; n < rows.size(); ++n) {
        const DicomEditorRow& r = rows[n];
        if (r.hidden)
            continue;
        std::cout << "ROW " << n << "|" << r.group << "|" << r.element << "|" << r.name << "|" << r.value << "|" << r.vr
                  << "|" << r.vm << "|" << r.length << "|" << r.StateText() << "|" << r.TagPath() << "\n";
    }
    std::cout << "STATUS " << model.StatusText(0) << "|" << model.StatusText(1) << "|" << model.StatusText(2) << "\n";
}

int runEditor(const std::string& file, bool full, MessageAnswer answer, const std::vector<Op>& ops)
{
    StderrMessageSink messages(answer);
    // The program's start: its archive, when the folder has one, and what killed runs left.
    std::unique_ptr<TLocalDB> archive;
    if (std::filesystem::exists(AppFolder + "KX_Viewer.s3db"))
        archive = std::make_unique<TLocalDB>(ConfFile->GetLocalDbImagesFolder(), "KX_Viewer.s3db");
    FinishInterruptedChanges(archive.get(), messages);
    if (archive)
        SetChangedFileHandler(ArchiveFollowsChanges(*archive, messages));
    struct Unset {
        ~Unset() { SetChangedFileHandler({}); }
    } unset;
    DicomEditorModel model(file, messages);
    if (!model.LoadFile(full)) {
        std::cerr << file << ": no header could be read\n";
        return 1;
    }
    int status = 0;
    for (const Op& op : ops) {
        int result = runOp(model, op);
        if (result == 2)
            return usage();
        status = std::max(status, result);
    }
    printRows(model);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    std::vector<std::string> words(argv + 3, argv + argc);
    bool full = true;
    if (!words.empty() && words.front() == "--top") {
        full = false;
        words.erase(words.begin());
    }
    MessageAnswer answer = MessageAnswer::Ok;
    if (!words.empty() && words.front() == "--cancel") {
        answer = MessageAnswer::Cancel;
        words.erase(words.begin());
    }
    std::optional<std::vector<Op>> ops = parseOps(words);
    if (!ops)
        return usage();

    AppFolder = AddTrailingBackslash(argv[1]);
    TConfFile conf(AppFolder);
    conf.LoadLanguage(); // the texts of messages and of the status bar, as the program has them
    ConfFile = &conf;
    LogFile::instance().start(AppFolder + "kx_editor.log", "kx_editor", "probe");
    // No GUI thread here: a job's steps run on its worker while this thread waits for the job's end.
    DirectGuiDispatcher gui;
    SetActionThreadDispatcher(&gui);
    int result = 1;
    try {
        result = runEditor(argv[2], full, answer, *ops);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        result = 1;
    }
    WaitForActionThreads();
    SetActionThreadDispatcher(nullptr);
    LogFile::instance().stop();
    ReleaseInstance();
    return result;
}
