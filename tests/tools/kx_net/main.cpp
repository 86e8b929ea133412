// kx_net FOLDER echo | send FILE... | receive SECONDS | query LEVEL KEY=VALUE... | retrieve LEVEL KEY=VALUE...
//
// Runs one network operation with the settings of FOLDER/conf.ini (FOLDER is the program folder) as the network
// window runs it, prints every output line of its job, then "RESULT ok" or "RESULT failed: reason", and, for
// query and retrieve, the full path of every file written, one per line.
//   LEVEL: patient, study, series or image.
//   KEY: a tag "gggg,eeee" or PatientName, PatientID, StudyInstanceUID, SeriesInstanceUID, SOPInstanceUID,
//        Modality; "=" may also be "~", "<=" or ">=". Every key is a query key of the filter, as the window's
//        grid gives them; the identifiers that a level needs are taken from the "=" keys of their tags.
// Exit code: 0 ok, 1 failed, 2 wrong usage.
#include "archive/core/NetDicomService.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// The probe's main thread plays the GUI thread: the job's workers queue their steps here and wait.
class MainThreadDispatcher final : public GuiDispatcher {
public:
    void runOnGuiThread(const std::function<void()>& work) override
    {
        if (std::this_thread::get_id() == m_main) {
            work();
            return;
        }
        std::promise<void> done;
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back([&] {
                work();
                done.set_value();
            });
        }
        m_wake.notify_one();
        done.get_future().wait();
    }

    // Runs the queued steps until `done` holds, or until `deadline` when one is given.
    void serveUntil(const std::function<bool()>& done,
        std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt)
    {
        std::unique_lock lock(m_mutex);
        while (!done() && (!deadline || std::chrono::steady_clock::now() < *deadline)) {
            if (m_queue.empty()) {
                auto until = deadline.value_or(std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
                m_wake.wait_until(lock, until, [&] { return !m_queue.empty(); });
                continue;
            }
            auto work = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            work();
            lock.lock();
        }
    }

    // Runs the steps queued so far.
    void servePending()
    {
        std::unique_lock lock(m_mutex);
        while (!m_queue.empty()) {
            auto work = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            work();
            lock.lock();
        }
    }

private:
    const std::thread::id m_main = std::this_thread::get_id();
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
};

struct ProbeWindow final : MessageReceiver {
    intptr_t handleMessage(WindowMessage msg, intptr_t, intptr_t) override
    {
        if (msg == WM_JOB_FINISHED)
            finished = true;
        return 0;
    }
    bool finished = false;
};

struct Key {
    std::string group, element, op, value;
};

const std::map<std::string, std::string> kNames = {{"PatientName", "0010,0010"}, {"PatientID", "0010,0020"},
    {"StudyInstanceUID", "0020,000D"}, {"SeriesInstanceUID", "0020,000E"}, {"SOPInstanceUID", "0008,0018"},
    {"Modality", "0008,0060"}};

std::optional<Key> parseKey(const std::string& arg)
{
    size_t at = arg.find_first_of("=~<>");
    if (at == std::string::npos || at == 0)
        return std::nullopt;
    std::string op = arg.substr(at, arg[at] == '<' || arg[at] == '>' ? 2 : 1);
    if (op != "=" && op != "~" && op != "<=" && op != ">=")
        return std::nullopt;
    std::string tag = arg.substr(0, at);
    if (auto named = kNames.find(tag); named != kNames.end())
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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    std::error_code ec;
    std::string folder = std::filesystem::absolute(argv[1], ec).lexically_normal().string();
    AppFolder = AddTrailingBackslash(folder);
    TConfFile conf(AppFolder);
    conf.LoadLanguage();
    ConfFile = &conf;

    std::string op = argv[2];
    std::vector<std::string> args(argv + 3, argv + argc);
    std::string level = args.empty() ? "" : args.front();
    std::vector<Key> keys;
    if (op == "query" || op == "retrieve") {
        if (args.empty())
            return usage();
        for (size_t i = 1; i < args.size(); ++i) {
            auto key = parseKey(args[i]);
            if (!key) {
                std::cerr << "kx_net: not a key: " << args[i] << "\n";
                return usage();
            }
            keys.push_back(*key);
        }
    }
    auto id = [&](const std::string& tag) {
        for (const auto& k : keys)
            if (k.group + "," + k.element == tag && k.op == "=")
                return k.value;
        return std::string();
    };

    MainThreadDispatcher gui;
    SetActionThreadDispatcher(&gui);
    ProbeWindow window;
    int status = 0;
    {
        TNetDicomService service(&window);
        for (const auto& k : keys)
            service.AddQueryKey(k.group, k.element, k.op, k.value);
        std::optional<TActionKind> kind;
        double seconds = 0;
        try {
            if (op == "echo" && args.empty()) {
                service.Echo();
                kind = akEchoscu;
            } else if (op == "send" && !args.empty()) {
                service.Store(args);
                kind = akStorescu;
            } else if (op == "receive" && args.size() == 1) {
                seconds = std::stod(args.front());
                service.StartStorescp();
                kind = akStorescp;
            } else if (op == "query" && level == "patient") {
                service.FindPatients("qpatient");
                kind = akFindscuPatient;
            } else if (op == "query" && level == "study") {
                service.FindStudies(id("0010,0020"), "qstudy");
                kind = akFindscuStudy;
            } else if (op == "query" && level == "series") {
                service.FindSeries(id("0020,000D"), "qseries");
                kind = akFindscuSeries;
            } else if (op == "query" && level == "image") {
                service.FindImages(id("0010,0020"), id("0020,000D"), id("0020,000E"), "qimages");
                kind = akFindscuImage;
            } else if (op == "retrieve" && (level == "study" || level == "series" || level == "image")) {
                service.Move(id("0010,0020"), id("0020,000D"), level == "study" ? "" : id("0020,000E"),
                    level == "image" ? id("0008,0018") : "");
                kind = akMovescu;
            } else {
                return usage();
            }
        } catch (const std::exception& e) {
            std::cout << "RESULT failed: " << e.what() << "\n";
            return 1;
        }

        if (*kind == akStorescp) {
            gui.serveUntil([&] { return window.finished; },
                std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(seconds)));
            service.StopStorescp();
        }
        gui.serveUntil([&] { return window.finished; });
        if (*kind == akFindscuPatient || *kind == akFindscuStudy || *kind == akFindscuSeries
            || *kind == akFindscuImage)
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
    WaitForActionThreads([&] { gui.servePending(); });
    SetActionThreadDispatcher(nullptr);
    ReleaseInstance();
    return status;
}
