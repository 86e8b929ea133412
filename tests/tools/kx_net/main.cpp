// kx_net FOLDER echo | send FILE... | receive SECONDS | query LEVEL KEY=VALUE... | retrieve LEVEL KEY=VALUE...
//
// Runs one network operation with the settings of FOLDER/conf.ini (FOLDER is the program folder) as the network
// window runs it, prints every output line of its job, then "RESULT ok" or "RESULT failed: reason", and, for
// query and retrieve, the full path of every file written, one per line.
//   LEVEL: patient, study, series or image (retrieve: study, series or image).
//   KEY: a tag "gggg,eeee" or PatientName, PatientID, StudyInstanceUID, SeriesInstanceUID, SOPInstanceUID,
//        Modality; "=" may also be "~", "<=" or ">=". Every key is a query key of the filter, as the window's
//        grid gives them; the identifiers that a level needs are taken from the "=" keys of their tags.
// Exit code: 0 ok, 1 failed, 2 wrong usage.
//
// The probe has no GUI thread: the job's steps run directly on its worker thread while the main thread waits,
// and the main thread reads the service only when the job has ended.
#include "archive/core/NetDicomService.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "platform/Numbers.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <thread>

namespace {

struct ProbeWindow final : MessageReceiver {
    intptr_t handleMessage(WindowMessage msg, intptr_t, intptr_t) override
    {
        if (msg == WM_JOB_FINISHED)
            finished = true;
        return 0;
    }
    std::atomic<bool> finished = false;
};

struct Key {
    std::string group, element, op, value;
};

std::optional<Key> parseKey(const std::string& arg)
{
    static const std::map<std::string, std::string> names = {{"PatientName", "0010,0010"},
        {"PatientID", "0010,0020"}, {"StudyInstanceUID", "0020,000D"}, {"SeriesInstanceUID", "0020,000E"},
        {"SOPInstanceUID", "0008,0018"}, {"Modality", "0008,0060"}};
    size_t at = arg.find_first_of("=~<>");
    if (at == std::string::npos || at == 0)
        return std::nullopt;
    std::string op = arg.substr(at, arg[at] == '<' || arg[at] == '>' ? 2 : 1);
    if (op != "=" && op != "~" && op != "<=" && op != ">=")
        return std::nullopt;
    std::string tag = arg.substr(0, at);
    if (auto named = names.find(tag); named != names.end())
        tag = named->second;
    if (tag.size() != 9 || tag[4] != ',')
        return std::nullopt;
    return Key{tag.substr(0, 4), tag.substr(5), op, arg.substr(at + op.size())};
}

int usage()
{
    std::cerr << "usage: kx_net FOLDER echo | send FILE... | receive SECONDS | query LEVEL KEY=VALUE... | "
                 "retrieve LEVEL KEY=VALUE...\n";
    return 2;
}

// Starts the operation; the kind of its job, or none for a wrong usage.
std::optional<TActionKind> start(TNetDicomService& service, const std::string& op,
    const std::vector<std::string>& args, const std::vector<Key>& keys)
{
    std::string level = args.empty() ? "" : args.front();
    auto id = [&](const std::string& tag) {
        for (const auto& k : keys)
            if (k.group + "," + k.element == tag && k.op == "=")
                return k.value;
        return std::string();
    };
    for (const auto& k : keys)
        service.AddQueryKey(k.group, k.element, k.op, k.value);
    if (op == "echo" && args.empty()) {
        service.Echo();
        return akEchoscu;
    }
    if (op == "send" && !args.empty()) {
        service.Store(args);
        return akStorescu;
    }
    if (op == "receive" && args.size() == 1) {
        service.StartStorescp();
        return akStorescp;
    }
    if (op == "query" && level == "patient") {
        service.FindPatients("qpatient");
        return akFindscuPatient;
    }
    if (op == "query" && level == "study") {
        service.FindStudies(id("0010,0020"), "qstudy");
        return akFindscuStudy;
    }
    if (op == "query" && level == "series") {
        service.FindSeries(id("0020,000D"), "qseries");
        return akFindscuSeries;
    }
    if (op == "query" && level == "image") {
        service.FindImages(id("0010,0020"), id("0020,000D"), id("0020,000E"), "qimages");
        return akFindscuImage;
    }
    if (op == "retrieve" && (level == "study" || level == "series" || level == "image")) {
        service.Move(id("0010,0020"), id("0020,000D"), level == "study" ? "" : id("0020,000E"),
            level == "image" ? id("0008,0018") : "");
        return akMovescu;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    std::error_code ec;
    AppFolder = AddTrailingBackslash(std::filesystem::absolute(argv[1], ec).lexically_normal().string());
    TConfFile conf(AppFolder);
    conf.LoadLanguage();
    ConfFile = &conf;

    std::string op = argv[2];
    std::vector<std::string> args(argv + 3, argv + argc);
    std::vector<Key> keys;
    double seconds = 0;
    if (op == "query" || op == "retrieve") {
        if (args.empty())
            return usage();
        for (size_t i = 1; i < args.size(); ++i) {
            auto key = parseKey(args[i]);
            if (!key)
                return usage();
            keys.push_back(*key);
        }
    } else if (op == "receive") {
        if (args.size() != 1 || !TryParseDouble(args.front(), seconds))
            return usage();
    }

    DirectGuiDispatcher gui;
    SetActionThreadDispatcher(&gui);
    ProbeWindow window;
    int status = 0;
    {
        TNetDicomService service(&window);
        std::optional<TActionKind> kind;
        try {
            kind = start(service, op, args, keys);
        } catch (const std::exception& e) {
            std::cout << "RESULT failed: " << e.what() << "\n";
            return 1;
        }
        if (!kind)
            return usage();
        if (*kind == akStorescp) {
            auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
            while (!window.finished && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            service.StopStorescp();
        }
        WaitForActionThreads();
        if (op == "query")
            service.QueryFinished();

        for (const auto& line : *service.Output)
            std::cout << line << "\n";
        TNetResult result = service.Result(*kind);
        if (result.Succeeded()) {
            std::cout << "RESULT ok\n";
        } else {
            std::cout << "RESULT failed: " << result.Reason << "\n";
            status = 1;
        }
        if (op == "query" || op == "retrieve")
            for (const auto& f : result.Files)
                std::cout << f << "\n";
    }
    SetActionThreadDispatcher(nullptr);
    ReleaseInstance();
    return status;
}
