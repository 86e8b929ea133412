/*
 * Shared globals of the program, text helpers for paths, lists and tags, a small scanf-like
 * scanner, folder walks that never follow a link below the starting folder, a guarded folder
 * emptying, folder creation, free disk space and SQLite's last row id. FindFiles builds on
 * FilesBelow and the Windows-style mask match. FilesBelow keeps one open descriptor per level and
 * opens each subfolder from its parent. EmptyFolder first asks IsGuardedFolder, which checks the
 * target against the root, the home folder, AppFolder and the images folder. Only then does it
 * delete depth first through descriptors.
 */
#include "frame/core/uFunctions.h"

#include "imagefiles/HeaderFields.h"

#include "frame/core/ConversionError.h"
#include "frame/core/SqliteDb.h"
#include "frame/core/uConfigFile.h"
#include "platform/Numbers.h"
#include "platform/UiText.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fnmatch.h>
#include <pwd.h>
#include <stdexcept>
#include <system_error>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

// ImagesFolderPath puts this in front of a relative folder text, and protectedFolders guards it
// when it is not empty.
std::string AppFolder;
// Null until set; protectedFolders adds the images folder only once it is set.
TConfFile* ConfFile = nullptr;
bool AppClosing = false;
int32_t IdleMinutes = 0;
int32_t SessionLogId = 0;
int32_t OpenImageCount = 0;
std::string ActiveSopInstanceUid;
std::string DicomdirPath;
std::string DicomdirBaseFolder;
std::string PreviewOpenPath;
std::string EditorOpenPath;
bool GraphicFiltersOpen = false;
std::string LastActiveImageCaption;

namespace {

// The part after the last '/', or the whole path when there is none: "a/b.dcm" gives "b.dcm", and
// "dir/" gives "".
std::string_view fileNameOf(std::string_view path)
{
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Compares the lowercased extension exactly with each listed one, so case never matters:
// "SCAN.JPG" counts as a JPEG.
bool extensionIn(std::string_view path, std::initializer_list<std::string_view> extensions)
{
    std::string ext = LowerExtension(path);
    return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

// Bytes are compared unsigned, so bytes above 0x7F are never blank. NUL is excluded, so a NUL
// stays part of an item.
bool blankOrControl(char c)
{
    return static_cast<unsigned char>(c) <= ' ' && c != '\0';
}

// One entry of a folder, seen without following a link.
struct Entry {
    // st comes from fstatat without following links, so a link to a folder is not a folder here.
    std::string name;
    struct stat st {};
    bool isFolder() const { return S_ISDIR(st.st_mode); }
};

// The entries of a folder in name order, "." and ".." left out; empty when it cannot be read.
std::vector<Entry> readFolder(const std::string& folder)
{
    std::vector<Entry> entries;
    // An empty folder text reads the current folder.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return entries;
    // Names are looked at relative to the open folder's descriptor rather than through a joined
    // path.
    int fd = ::dirfd(dir);
    while (dirent* d = ::readdir(dir)) {
        std::string_view name = d->d_name;
        if (name == "." || name == "..")
            continue;
        Entry e{std::string(name)};
        // An entry whose stat fails, such as one removed meanwhile, is left out without a word.
        if (::fstatat(fd, d->d_name, &e.st, AT_SYMLINK_NOFOLLOW) == 0)
            entries.push_back(std::move(e));
    }
    ::closedir(dir);
    // Sorted byte by byte, so "B" comes before "a".
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    // Adds '/' only when it is missing; an empty folder gives the name alone.
    return AddTrailingBackslash(folder) + name;
}

bool hasWildcard(std::string_view s)
{
    return s.find_first_of("*?") != std::string_view::npos;
}

// Windows masks: case ignored, "*.*" is every name.
bool matchesMask(const std::string& mask, const std::string& name)
{
    // "*.*" becomes "*" because fnmatch would otherwise demand a dot in the name.
    const char* pattern = mask == "*.*" ? "*" : mask.c_str();
    return ::fnmatch(pattern, name.c_str(), FNM_CASEFOLD) == 0;
}

// Folder without trailing '/', symbolic links of its existing part resolved; relative to the current folder.
std::string canonicalFolder(const std::string& path)
{
    std::error_code ec;
    // weakly_canonical resolves links only in the part that exists. On any error the path is taken
    // as given, with its trailing slashes removed.
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? WithoutTrailingSlashes(path) : WithoutTrailingSlashes(p.lexically_normal().string());
}

std::string homeFolder()
{
    // HOME first, then the user's passwd entry; empty when neither gives a folder.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

// The folders whose emptying would destroy the system, the user's files, the program or the archive.
std::vector<std::string> protectedFolders()
{
    std::vector<std::string> folders{"/"};
    if (std::string home = homeFolder(); !home.empty())
        folders.push_back(home);
    // The images folder is added only with AppFolder set, because ImagesFolderPath puts AppFolder
    // in front of a relative folder text.
    if (!AppFolder.empty()) {
        folders.push_back(AppFolder);
        if (ConfFile)
            folders.push_back(ImagesFolderPath(ConfFile->GetLocalDbImagesFolder()));
    }
    return folders;
}

bool isSameOrAncestor(const std::string& folder, const std::string& other)
{
    // The character after the shared prefix must be '/', so "/data" is no ancestor of "/database".
    // "/" is an ancestor of every folder.
    return folder == other || folder == "/" || (other.starts_with(folder) && other[folder.size()] == '/');
}

// Deletes what the open folder holds, depth first, in name order, never through a link.
bool emptyOpenFolder(int fd)
{
    // fdopendir takes over the descriptor it gets and closedir closes it, so a copy is listed.
    // `fd` stays open for fstatat and unlinkat.
    int listFd = ::dup(fd);
    DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return false;
    }
    // All names are read and the listing closed before anything is deleted, so deleting never
    // disturbs readdir.
    std::vector<std::string> names;
    while (dirent* d = ::readdir(dir)) {
        std::string_view name = d->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        struct stat st {};
        // ENOENT means the entry vanished meanwhile and is passed over; any other error stops the
        // emptying. What was deleted so far stays deleted.
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            // O_NOFOLLOW refuses a link put in the folder's place between the stat and the open.
            int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0)
                return false;
            bool emptied = emptyOpenFolder(sub);
            ::close(sub);
            // A subfolder is removed only once it is empty; the recursion keeps one descriptor
            // open per level.
            if (!emptied || ::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0)
                return false;
        } else {
            // A file nobody may write to is read-only: it stays, as it would on a system with that attribute.
            if (!S_ISLNK(st.st_mode) && (st.st_mode & 0222) == 0)
                return false;
            // A link is unlinked itself, never its target.
            if (::unlinkat(fd, name.c_str(), 0) != 0)
                return false;
        }
    }
    return true;
}

} // namespace

std::string LowerExtension(std::string_view path)
{
    std::string ext(ExtensionOf(path));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

bool IsVideoFile(std::string_view path)
{
    return extensionIn(path, {".avi", ".mpeg", ".mpg", ".swf"});
}

bool IsImageFile(std::string_view path)
{
    return extensionIn(path, {".jpg", ".jpeg", ".bmp", ".jp2", ".j2f"});
}

bool IsJpegFile(std::string_view path)
{
    return extensionIn(path, {".jpg", ".jpeg"});
}

std::string FileNameNoExt(std::string_view path)
{
    // Cuts at the last dot of the file name only: "a.b/archive.tar.gz" gives "archive.tar", a name
    // without a dot stays whole, and ".hidden" gives "".
    std::string_view name = fileNameOf(path);
    return std::string(name.substr(0, name.rfind('.')));
}

// Adds '/' when missing; an empty path stays empty.
std::string AddTrailingBackslash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

std::string WithoutTrailingSlashes(std::string path)
{
    // A lone "/" is kept, so the root stays the root.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string_view TrimText(std::string_view s)
{
    // Every byte up to space, including control characters and NUL, is trimmed from both ends.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

// Splits by SetDelimitedList's rules with '/': "CT/MR" gives "CT", and an empty or blank text
// gives "".
std::string FirstSlashItem(std::string_view text)
{
    std::vector<std::string> items;
    SetDelimitedList('/', text, items);
    return items.empty() ? std::string() : items.front();
}

// Items are parted by the delimiter and by blanks; blanks around items are skipped. A quoted item
// may hold both, with "" standing for one quote, and an unclosed quote runs to the end. Example
// with ',': `a,,b` gives "a", "", "b", and `a, "x,y" ,` gives "a", "x,y", "". Empty text gives an
// empty list.
void SetDelimitedList(char delimiter, std::string_view text, std::vector<std::string>& list)
{
    list.clear();
    size_t i = 0, n = text.size();
    auto skipBlanks = [&] {
        while (i < n && blankOrControl(text[i]))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        std::string item;
        if (text[i] == '"') {
            for (++i; i < n; ++i) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        item += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i];
            }
        } else {
            size_t start = i;
            while (i < n && !blankOrControl(text[i]) && text[i] != delimiter)
                ++i;
            item.assign(text.substr(start, i - start));
        }
        list.push_back(std::move(item));
        skipBlanks();
        if (i < n && text[i] == delimiter) {
            if (i + 1 == n)
                list.emplace_back(); // a delimiter at the very end closes an empty last item
            ++i;
            skipBlanks();
        }
    }
}

std::vector<std::string> SplitText(std::string_view text, std::string_view separator)
{
    std::vector<std::string> items;
    // An empty separator gives the whole text as one item. An empty text gives one empty item, and
    // "a;;b" with ";" gives "a", "", "b".
    if (separator.empty())
        return {std::string(text)};
    size_t start = 0;
    // The search goes on after the whole separator, so overlapping matches are not counted twice.
    for (size_t at; (at = text.find(separator, start)) != std::string_view::npos; start = at + separator.size())
        items.emplace_back(text.substr(start, at - start));
    items.emplace_back(text.substr(start));
    return items;
}

bool IsFloat(std::string_view text)
{
    // True when TryParseDouble accepts the text; the value is thrown away.
    double ignored = 0;
    return TryParseDouble(text, ignored);
}

std::string FormatFloat2(double x)
{
    return FormatFixed(x, 2);
}

bool StartsWithText(std::string_view text, std::string_view prefix, size_t n)
{
    // Compares the first n characters of both, and substr clamps to the length. So ("abcdef",
    // "abcxyz", 3) is true, but ("abc", "ab", 5) is false, because a shorter prefix must equal the
    // text's start of that same length.
    return text.substr(0, n) == prefix.substr(0, n);
}

std::string BoolToFlag(bool value)
{
    return value ? "1" : "0";
}

bool FlagToBool(std::string_view value)
{
    // Only the exact text "1" is true; "true" or " 1" is false.
    return value == "1";
}

int LastPos(std::string_view part, std::string_view text)
{
    // The 1-based position of the last occurrence of `part`, 0 when there is none: LastPos("/",
    // "a/b/c") gives 4. An empty part or one longer than the text also gives 0.
    if (part.empty() || part.size() > text.size())
        return 0;
    size_t at = text.rfind(part);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string TagGroup(std::string_view tag)
{
    return std::string(tag.substr(0, 4));
}

std::string TagElement(std::string_view tag)
{
    // Takes the four characters after the separator: "0010,0020" gives "0020" here and "0010" from
    // TagGroup. A tag of five characters or fewer gives "".
    return tag.size() > 5 ? std::string(tag.substr(5, 4)) : std::string();
}

// '^' becomes a space, then the text is trimmed. Without `keep`, the first and last characters are
// also dropped: "  [Doe^John] " gives "Doe John", and fewer than two characters give "".
std::string CleanDicomText(std::string_view text, bool keep)
{
    std::string spaced(text);
    std::replace(spaced.begin(), spaced.end(), '^', ' ');
    std::string_view trimmed = TrimText(spaced);
    if (!keep)
        trimmed = trimmed.size() >= 2 ? trimmed.substr(1, trimmed.size() - 2) : std::string_view();
    return std::string(trimmed);
}

// Returns how many targets were stored and stops quietly at the first mismatch. It throws when a
// target's type does not fit its conversion or its run does not parse. Example: "W=12 L=40" with
// "W=%d L=%d" skips to each literal, reads "12" and "40" and returns 2.
int ScanText(std::string_view text, std::string_view format, const std::vector<ScanTarget>& targets)
{
    // 0-based cursors into the text (t) and the format (f).
    size_t t = 0, f = 0;
    int stored = 0;
    auto skipTextBlanks = [&] {
        while (t < text.size() && text[t] == ' ')
            ++t;
    };
    auto takeRun = [&](std::string_view allowed) {
        size_t start = t;
        while (t < text.size() && allowed.find(text[t]) != std::string_view::npos)
            ++t;
        return text.substr(start, t - start);
    };
    for (const ScanTarget& target : targets) {
        char conversion = 0;
        while (!conversion) {
            // Spaces in the format are skipped there; blanks in the text are skipped only before a
            // value.
            if (f < format.size() && format[f] == ' ') {
                ++f;
                continue;
            }
            if (f + 1 >= format.size()) // on the last character or beyond: a final literal is never tested
                return stored;
            if (format[f] == '%') {
                conversion = format[f + 1];
                f += 2;
                // Any conversion other than %d, %f or %s ends the scan.
                if (conversion != 'd' && conversion != 'f' && conversion != 's')
                    return stored;
                continue;
            }
            // A literal: move to its next occurrence in the text (or the text's last character), then past it.
            while (t + 1 < text.size() && text[t] != format[f])
                ++t;
            ++t;
            ++f;
            // The literal was not found, or nothing follows it in the text.
            if (t >= text.size())
                return stored;
        }
        skipTextBlanks();
        std::string_view run;
        // %s takes everything up to the next space.
        if (conversion == 's') {
            size_t start = t;
            while (t < text.size() && text[t] != ' ')
                ++t;
            run = text.substr(start, t - start);
        } else {
            // %f accepts signs, digits, a dot and E or e; the parse decides whether the run is a
            // number.
            run = takeRun(conversion == 'd' ? "+-0123456789" : "+-.0123456789Ee");
        }
        // No value at the cursor: the scan ends without throwing.
        if (run.empty())
            return stored;
        if (conversion == 'd') {
            auto* dest = std::get_if<int32_t*>(&target);
            if (!dest)
                throw std::invalid_argument("ScanText: %d needs an integer target");
            if (!TryParseInt32(run, **dest))
                throw ConversionError::notInteger(run);
        } else if (conversion == 'f') {
            auto* dest = std::get_if<double*>(&target);
            if (!dest)
                throw std::invalid_argument("ScanText: %f needs a floating-point target");
            if (!TryParseDouble(run, **dest))
                throw ConversionError::notFloat(run);
        } else {
            auto* dest = std::get_if<std::string*>(&target);
            if (!dest)
                throw std::invalid_argument("ScanText: %s needs a text target");
            (*dest)->assign(run);
        }
        ++stored;
    }
    return stored;
}

int64_t FileSizeOf(const std::string& path)
{
    // Wildcards count only in the file name part, and the first match in name order is taken.
    // lstat gives a link's own size. 0 for a folder, a missing file or no match.
    std::string_view name = fileNameOf(path);
    struct stat st {};
    if (!hasWildcard(name)) {
        if (::lstat(path.c_str(), &st) != 0)
            return 0;
    } else {
        // The folder part keeps its '/'; it is empty when the path has none, and then the current
        // folder is read.
        std::string folder = path.substr(0, path.size() - name.size());
        std::vector<Entry> entries = readFolder(folder);
        auto hit = std::find_if(entries.begin(), entries.end(),
                                [&](const Entry& e) { return matchesMask(std::string(name), e.name); });
        if (hit == entries.end())
            return 0;
        st = hit->st;
    }
    return S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
}

void FolderSizeOf(const std::string& folder, int64_t& total)
{
    // Adds to `total` without resetting it. Only real folders are entered, and a link counts with
    // its own size. A folder that cannot be read adds nothing.
    for (const Entry& e : readFolder(folder)) {
        if (e.isFolder())
            FolderSizeOf(joinPath(folder, e.name), total);
        else
            total += static_cast<int64_t>(e.st.st_size);
    }
}

int64_t GetDiskFreeOfPath(const std::string& path)
{
    // Only an absolute path is answered; -1 otherwise, or when statvfs fails.
    if (path.empty() || path.front() != '/')
        return -1;
    // A folder that does not exist yet will be made on the file system of its nearest existing parent.
    fs::path p = fs::path(path).lexically_normal();
    std::error_code ec;
    // has_relative_path is false at "/", so the climb stops at the root at the latest.
    while (!fs::exists(p, ec) && p.has_relative_path())
        p = p.parent_path();
    struct statvfs vfs {};
    if (::statvfs(p.c_str(), &vfs) != 0)
        return -1;
    // f_bavail counts the blocks an unprivileged user may take, in units of f_frsize.
    return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

void ListFolderFiles(const std::string& folder, std::vector<std::string>& list)
{
    // Appends bare names of everything that is no folder, links included, in name order; the list
    // is not cleared.
    for (const Entry& e : readFolder(folder))
        if (!e.isFolder())
            list.push_back(e.name);
}

namespace {

// A folder the walk could not open or read to its end, with the system's error.
std::string unreadableFolder(int code)
{
    return UiText(9788, "the folder cannot be read: %1.", {std::generic_category().message(code)});
}

// A folder of the walk, open, with the names of its subfolders still to be walked.
struct WalkedFolder {
    int fd = -1;
    std::string prefix; // its path below the folder walked, ending in '/'; empty for the folder walked
    std::vector<std::string> subfolders;
    size_t next = 0;
};

struct OpenFolders {
    std::vector<WalkedFolder> stack;
    // Closes the descriptors still open when the walk is left by an exception.
    ~OpenFolders()
    {
        for (const WalkedFolder& f : stack)
            ::close(f.fd);
    }
};

// Lists the entries of the open folder that are no folders (and those that cannot be looked at, with why) into
// `out`, in name order, and returns its subfolders to be walked, in name order: no links to folders.
std::vector<std::string> listFolder(int fd, const std::string& prefix, const FolderWalk& walk,
                                    std::vector<FoundFile>& out)
{
    std::vector<FoundFile> entries;
    std::vector<std::string> folders;
    // The copy belongs to the listing; the original stays open for FilesBelow's openat of
    // subfolders.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0); // closedir closes the copy
    DIR* dir = own < 0 ? nullptr : ::fdopendir(own);
    if (!dir) {
        const int code = errno;
        if (own >= 0)
            ::close(own);
        out.push_back({prefix, unreadableFolder(code), false});
        return {};
    }
    int readError = 0;
    for (;;) {
        // errno is reset so that the null that ends readdir can be told apart from a read error.
        errno = 0;
        const dirent* d = ::readdir(dir);
        if (!d) {
            readError = errno;
            break;
        }
        const std::string name = d->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const std::string error = std::generic_category().message(errno);
            entries.push_back({prefix + name, UiText(9793, "it cannot be looked at: %1.", {error}), false});
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // Only folders are hidden by a leading '.'; such files are still listed.
            if (walk.subfolders && (walk.hiddenFolders || name.front() != '.'))
                folders.push_back(name);
            continue;
        }
        struct stat target {};
        // A link to a folder is left out. A link to a file, or a dangling one, is kept with its
        // flag false, as for any entry that is no regular file.
        if (S_ISLNK(st.st_mode) && ::fstatat(fd, d->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode))
            continue;
        entries.push_back({prefix + name, {}, S_ISREG(st.st_mode)});
    }
    ::closedir(dir);
    // Pre-order result: a folder's files come first, in name order, then each subfolder's whole
    // subtree in turn.
    std::sort(entries.begin(), entries.end(), [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
    out.insert(out.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
    // A read error ends the folder's entries with one entry telling it.
    if (readError != 0)
        out.push_back({prefix, unreadableFolder(readError), false});
    std::sort(folders.begin(), folders.end());
    return folders;
}

} // namespace

std::vector<FoundFile> FilesBelow(const std::string& folder, FolderWalk walk)
{
    std::vector<FoundFile> out;
    // One descriptor is open per level below the folder walked; each folder is opened from its parent and only
    // as a folder (O_DIRECTORY refuses anything else before opening it).
    OpenFolders opened;
    // The top folder is opened without O_NOFOLLOW, so a link given as the folder is followed;
    // below it no link ever is.
    const int fd = ::open(AddTrailingBackslash(folder.empty() ? "." : folder).c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // The entry of the folder walked has an empty name.
        out.push_back({"", unreadableFolder(errno), false});
        return out;
    }
    opened.stack.push_back({fd, {}, {}, 0});
    opened.stack.back().subfolders = listFolder(fd, {}, walk, out);
    while (!opened.stack.empty()) {
        WalkedFolder& current = opened.stack.back();
        if (current.next == current.subfolders.size()) {
            ::close(current.fd);
            opened.stack.pop_back();
            continue;
        }
        // `next` moves on first, so a subfolder that fails to open is not tried again. `name` and
        // `current` are used only before the push_back below, which may move the stack.
        const std::string& name = current.subfolders[current.next++];
        std::string prefix = current.prefix + name + "/";
        const int child = ::openat(current.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            out.push_back({prefix, unreadableFolder(errno), false});
            continue;
        }
        opened.stack.push_back({child, std::move(prefix), {}, 0});
        WalkedFolder& walked = opened.stack.back();
        walked.subfolders = listFolder(child, walked.prefix, walk, out);
    }
    return out;
}

// Returns how many names were appended, without clearing `list`. With `recursive`, each name gets
// the folder's path relative to `base`: folder "/img/2020/" with base "/img" gives prefix "2020/",
// so "a/b.dcm" becomes "2020/a/b.dcm". Hidden folders and unreachable entries are skipped, and the
// mask is matched against the file name alone.
int FindFiles(const std::string& folder, const std::string& mask, bool recursive, const std::string& base,
              std::vector<std::string>& list)
{
    std::string prefix;
    if (recursive) {
        std::string rel = WithoutTrailingSlashes(folder);
        std::string top = WithoutTrailingSlashes(base);
        if (!top.empty() && rel.starts_with(top))
            rel.erase(0, top.size());
        while (!rel.empty() && rel.front() == '/')
            rel.erase(0, 1);
        prefix = rel.empty() ? std::string() : rel + "/";
    }
    int count = 0;
    for (const FoundFile& f : FilesBelow(folder, {recursive, false})) {
        if (f.unreachable.empty() && matchesMask(mask, std::string(fileNameOf(f.name)))) {
            list.push_back(prefix + f.name);
            ++count;
        }
    }
    return count;
}

bool EmptyFolder(const std::string& folder)
{
    if (folder.empty())
        return true;
    // A guarded folder is refused before anything is opened.
    if (IsGuardedFolder(folder))
        return false;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR;
    bool emptied = emptyOpenFolder(fd);
    ::close(fd);
    return emptied;
}

// True when the resolved folder is a protected one or an ancestor of one. With home "/home/u",
// "/home" is guarded and "/home/u/tmp" is not.
bool IsGuardedFolder(const std::string& folder)
{
    std::string target = canonicalFolder(folder);
    const std::vector<std::string> guarded = protectedFolders();
    return std::any_of(guarded.begin(), guarded.end(),
                       [&](const std::string& g) { return isSameOrAncestor(target, canonicalFolder(g)); });
}

void ForceFolder(const std::string& path)
{
    if (path.empty())
        return;
    std::error_code ec;
    std::string folder = WithoutTrailingSlashes(path.front() == '/' ? path : fs::absolute(path, ec).string());
    struct stat st {};
    // stat follows links; anything existing at the path ends the call, and errors of mkdir are not
    // reported.
    if (::stat(folder.c_str(), &st) == 0)
        return;
    size_t slash = folder.rfind('/');
    // Parents are made first by recursion; `slash > 0` keeps the root out of it. The mode 0777 is
    // reduced by the umask.
    if (slash != std::string::npos && slash > 0) {
        std::string parent = folder.substr(0, slash);
        if (::stat(parent.c_str(), &st) != 0)
            ForceFolder(parent);
    }
    ::mkdir(folder.c_str(), 0777);
}

WindowHandle FindProcessWindow(int64_t)
{
    // Returns 0 whatever the process id.
    return 0;
}

std::string ImagesFolderPath(const std::string& folderText)
{
    // An absolute text is taken as it is, a relative one below AppFolder. The result always ends
    // in '/': with AppFolder "/opt/app/", "images" gives "/opt/app/images/".
    return AddTrailingBackslash(folderText.starts_with('/') ? folderText : AppFolder + folderText);
}

int32_t GetLastInsertId(SqliteDb& db, std::string_view table)
{
    // The table name is part of the SQL text, so it may only be a plain name.
    bool plain = !table.empty() && !std::isdigit(static_cast<unsigned char>(table.front())) &&
                 std::all_of(table.begin(), table.end(),
                             [](unsigned char c) { return std::isalnum(c) || c == '_'; });
    if (!plain)
        throw SqliteError(SQLITE_MISUSE, "not a table name: " + std::string(table), db.path());
    // last_insert_rowid() belongs to the connection, and FROM yields one row per table row. An
    // empty table therefore gives no row, and the result is 0.
    SqliteStatement q = db.prepare("SELECT last_insert_rowid() AS last_id FROM " + std::string(table));
    return q.step() ? q.intAt("last_id") : 0;
}
