#pragma once
// A chain of folders below a folder whose path is longer than the system takes (PATH_MAX), made as a program
// would have to: each folder made and opened from the one above it (mkdirat, openat). Removed again the same
// way, deepest first, when the object goes.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kxtest {

class DeepFolders {
public:
    // Folders of 240 'd' below `top` (which exists) until top + the chain is longer than PATH_MAX.
    explicit DeepFolders(std::string top) : m_top(std::move(top))
    {
        const std::string name(240, 'd');
        size_t length = m_top.size();
        int fd = ::open(m_top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_GE(fd, 0) << m_top;
        while (fd >= 0 && length <= PATH_MAX) {
            EXPECT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
            const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
            m_names.push_back(name);
            length += name.size() + 1;
        }
        if (fd >= 0)
            ::close(fd);
    }
    ~DeepFolders()
    {
        std::vector<int> fds = open();
        if (fds.size() == m_names.size() + 1) {
            for (const std::string& file : m_files)
                ::unlinkat(fds.back(), file.c_str(), 0);
            for (size_t i = m_names.size(); i > 0; --i)
                ::unlinkat(fds[i - 1], m_names[i - 1].c_str(), AT_REMOVEDIR);
        }
        close(fds);
    }
    DeepFolders(const DeepFolders&) = delete;
    DeepFolders& operator=(const DeepFolders&) = delete;

    // The chain below the top folder, ending in '/'.
    std::string relative() const
    {
        std::string path;
        for (const std::string& n : m_names)
            path += n + "/";
        return path;
    }
    // Writes a file of `bytes` into the deepest folder.
    void writeFile(const std::string& name, const std::string& bytes)
    {
        std::vector<int> fds = open();
        ASSERT_EQ(fds.size(), m_names.size() + 1);
        const int fd = ::openat(fds.back(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        m_files.push_back(name);
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
        close(fds);
    }

private:
    // The top folder and every folder of the chain, opened one from the other, as far as they open.
    std::vector<int> open() const
    {
        std::vector<int> fds;
        int fd = ::open(m_top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (size_t i = 0; fd >= 0; ++i) {
            fds.push_back(fd);
            if (i == m_names.size())
                break;
            fd = ::openat(fd, m_names[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        return fds;
    }
    static void close(const std::vector<int>& fds)
    {
        for (int fd : fds)
            ::close(fd);
    }

    std::string m_top;
    std::vector<std::string> m_names;
    std::vector<std::string> m_files;
};

} // namespace kxtest
