#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace kxtest {

namespace {
std::string fromEnv(const char* name, const char* fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}
} // namespace

std::string fixturesDir() { return fromEnv("KX_FIXTURES", KX_DEFAULT_FIXTURES); }
std::string binDir() { return fromEnv("KX_BIN", KX_DEFAULT_BIN); }
std::string sourceDir() { return fromEnv("KX_SOURCE", KX_DEFAULT_SOURCE); }

std::string fixture(const std::string& relative)
{
    std::string p = fixturesDir() + "/" + relative;
    EXPECT_TRUE(fs::exists(p)) << "missing test file " << p << " (run tests/fixtures/make-fixtures.sh)";
    return p;
}

TempDir::TempDir()
{
    std::string base = fromEnv("TMPDIR", "/tmp");
    std::string pattern = base + "/kxtest-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder in " + base);
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Make read-only leftovers of a test removable first.
    for (auto it = fs::recursive_directory_iterator(m_path, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_symlink())
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(m_path, ec);
}

std::string TempDir::file(const std::string& name) const
{
    return m_path + "/" + name;
}

ScratchProgramFolder::ScratchProgramFolder()
{
    for (const auto& e : fs::directory_iterator(binDir())) {
        if (!e.is_regular_file())
            continue;
        // Programs stay behind: a test that needs one finds it in build/bin or on PATH.
        if ((e.status().permissions() & fs::perms::owner_exec) != fs::perms::none)
            continue;
        std::string name = e.path().filename().string();
        if (name.ends_with(".log"))
            continue;
        fs::copy_file(e.path(), path() + "/" + name);
    }
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::vector<std::string> RecordingMessageSink::texts() const
{
    std::vector<std::string> t;
    for (const auto& m : messages)
        t.push_back(m.text);
    return t;
}

CommandResult run(const std::vector<std::string>& argv)
{
    CommandResult r;
    int outPipe[2], errPipe[2];
    if (argv.empty() || ::pipe2(outPipe, O_CLOEXEC) != 0)
        return r;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return r;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (rc == 0) {
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        std::string* sinks[2] = {&r.out, &r.err};
        int open = 2;
        while (open > 0) {
            if (::poll(fds, 2, -1) < 0)
                break;
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buf[65536];
                ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
                if (n > 0) {
                    sinks[i]->append(buf, static_cast<size_t>(n));
                } else {
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return r;
}

} // namespace kxtest
