// What a run writes and runs: the split into media, the graft lists, the disc names, the .mkisofsrc file, the
// command lines and the sizes.
#include "archive/core/uMediaBurn.h"

#include "archive/core/BatchSteps.h"
#include "archive/core/FileMeta.h"
#include "archive/core/uDicomdir.h"
#include "frame/core/ConversionError.h"
#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "imagefiles/HeaderFields.h"
#include "imagefiles/RandomAccessFile.h"
#include "platform/Numbers.h"
#include "platform/ProcessRunner.h"
#include "platform/SystemCodePage.h"
#include "platform/UiText.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Names a disc keeps for its own files, compared without case.
const char* const kReservedNames[] = {"DICOMDIR", "AUTORUN.INF", "BIN"};

// A graft line has the form "disc=path", so '=' and the escape character '\' itself are preceded
// by a backslash. Example: "a=b\c" becomes "a\=b\\c".
std::string escapeGraft(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '=')
            out += '\\';
        out += c;
    }
    return out;
}

std::string absolutePath(const std::string& path)
{
    if (path.empty())
        return path;
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    // On error the path is returned unchanged. lexically_normal removes "." and ".." parts: with
    // working folder /home/u, "./x/../y.dcm" becomes "/home/u/y.dcm".
    return ec ? path : p.lexically_normal().string();
}

// An index setting: its integer value, `fallback` when it is outside [0, count).
int indexSetting(const std::string& text, int count, int fallback)
{
    int32_t value = 0;
    // Text that is not an integer throws; an integer out of range does not throw but gives the
    // fallback. Example: a stored charset index of 99 gives -1, which InputCharset replaces by the
    // system code page's set.
    if (!TryParseInt32(TrimBlanks(text), value))
        throw ConversionError::notInteger(text);
    return value >= 0 && value < count ? value : fallback;
}

// The lines of a program's output that are not empty.
std::vector<std::string> textLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        // Both '\r' and '\n' end a line, and the check below skips the empty piece between them:
        // "12\r\n\r\n" gives just {"12"}.
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

int64_t capacitySetting(const std::string& text)
{
    double mib = 0;
    if (!TryParseDouble(text, mib))
        throw ConversionError::notFloat(text);
    // The MiB value is truncated: "4482.5" gives 4482. Text that is not a number throws.
    return TruncToInt64(mib);
}

// A folder setting made absolute, ending in '/'; when it is empty, `fallback` in the program folder.
std::string folderSetting(const TConfFile& conf, const std::string& text, std::string_view fallback)
{
    // A blank setting takes the fallback. An empty result gives AppFolder itself, and a relative
    // result is taken as relative to AppFolder.
    std::string folder = conf.ToAbsolutePath(TrimBlanks(text).empty() ? std::string(fallback) : text);
    if (folder.empty())
        return AppFolder;
    if (!fs::path(folder).is_absolute())
        folder = AppFolder + folder;
    return AddTrailingBackslash(folder);
}

} // namespace

// ---- Names and paths -------------------------------------------------------------------------------------

std::string TMediaBurn::VolumeLabel(const std::string& label, int number)
{
    // 32 bytes is the size of an ISO 9660 volume identifier; the label, suffix included, is kept
    // within it.
    constexpr size_t kMaxBytes = 32;
    std::string base;
    for (char c : label)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            base += c;
    std::string suffix = number >= 0 ? "-" + std::to_string(number) : std::string();
    // Example: a 40-character ASCII label with number 3 has suffix "-3", room 30, and gives its
    // first 30 characters followed by "-3", exactly 32 bytes.
    size_t room = kMaxBytes > suffix.size() ? kMaxBytes - suffix.size() : 0;
    if (base.size() > room) {
        // Not inside a UTF-8 sequence.
        while (room > 0 && (static_cast<unsigned char>(base[room]) & 0xC0) == 0x80)
            --room;
        base.resize(room);
    }
    return base + suffix;
}

std::string TMediaBurn::IsoFileName(const std::string& volumeLabel)
{
    std::string name = volumeLabel;
    std::replace(name.begin(), name.end(), '/', '-');
    std::replace(name.begin(), name.end(), '\\', '-');
    // A leading "_" keeps the image from being a hidden file or having no name: "" gives "_.iso"
    // and ".scan" gives "_.scan.iso".
    if (name.empty() || name.front() == '.')
        name.insert(0, "_");
    return name + ".iso";
}

std::string TMediaBurn::FreeIsoPath(const std::string& folder, const std::string& volumeLabel)
{
    const std::string dir = AddTrailingBackslash(folder);
    const std::string name = IsoFileName(volumeLabel);
    // The stem drops the 4 characters ".iso" that IsoFileName always appends.
    const std::string stem = name.substr(0, name.size() - 4);
    std::string path = dir + name;
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link also counts as taken. Example: with
    // "Scan.iso" present the result is "Scan (2).iso", then "Scan (3).iso".
    for (int n = 2; fs::symlink_status(path, ec).type() != fs::file_type::not_found; ++n)
        path = dir + stem + " (" + std::to_string(n) + ").iso";
    return path;
}

int TMediaBurn::MediumNumber(int k) const
{
    if (FirstMediumNumber >= 0)
        return FirstMediumNumber + k;
    // Without a first number, a single medium gets -1 and so a label without suffix; several media
    // are numbered by their index. Example: FirstMediumNumber 1 gives medium 0 the suffix "-1".
    return m_media.size() > 1 ? k : -1;
}

std::string TMediaBurn::MediumLabel(int k) const
{
    return VolumeLabel(Options.Label, MediumNumber(k));
}

std::string TMediaBurn::ShownPath(const std::string& path)
{
    std::string shown;
    for (char c : path)
        shown += c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
    return shown;
}

std::string TMediaBurn::GraftLine(const std::string& discName, const std::string& path)
{
    // Example: disc name "a=b.dcm" and path "/data/x" give "/a\=b.dcm=/data/x", placing the file
    // in the disc's root.
    return "/" + escapeGraft(discName) + "=" + escapeGraft(path);
}

std::string TMediaBurn::ToCygwinPath(const std::string& path)
{
    return absolutePath(path);
}

std::string TMediaBurn::GraftListPath(int k)
{
    // One list per medium index, in AppFolder; each write replaces the previous list.
    return AppFolder + "pathlist-" + std::to_string(k) + ".txt";
}

std::string TMediaBurn::MkisofsrcPath()
{
    return AppFolder + ".mkisofsrc";
}

void TMediaBurn::WriteMkisofsrc(const TMediaBurnOptions& o)
{
    std::ofstream out(MkisofsrcPath(), std::ios::binary | std::ios::trunc);
    // A setting that is empty, or "0" as the settings leave an unset field, is left unset; a line break would
    // end a value and start a setting of its own.
    auto line = [&](const char* name, std::string text) {
        // The lambda takes the text by value, so the options themselves keep their line breaks.
        // Lines end with "\r\n".
        std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
        if (!text.empty() && text != "0")
            out << name << "=" << text << "\r\n";
    };
    line("PUBL", o.Publisher);
    line("PREP", o.Preparer);
    line("APPI", "Tavro Image Viewer (C)");
    line("SYSI", o.System);
    line("VOLS", o.VolumeSet);
    line("COPY", o.Copyright);
    line("ABST", o.Abstract);
    line("BIBL", o.Bibliographic);
}

int64_t TMediaBurn::ViewerSize()
{
    int64_t total = FileSizeOf(AppFolder + "autorun.inf") + FileSizeOf(AppFolder + "KX_Viewer.ico");
    std::error_code ec;
    // The viewer folder is resolved through links; when it cannot be resolved, only the two files
    // are counted.
    fs::path viewer = fs::canonical(AppFolder + "discviewer", ec);
    if (!ec)
        FolderSizeOf(viewer.string(), total);
    return total;
}

TIsoLayout TMediaBurn::IsoLayoutOf(const TMediaBurnOptions& options)
{
    // Index 0 to 3 becomes ISO level 1 to 4, with values outside clamped: 7 gives 4 and -1 gives
    // 1. Long Joliet names count only when Joliet itself is on.
    return {std::clamp(options.IsoLevelIndex, 0, 3) + 1, options.Joliet, options.Joliet && options.JolietLongNames,
        options.Udf};
}

TIsoSpace TMediaBurn::EmptyMediumSpace() const
{
    // Starts every medium: Split measures each file against a copy of this space and uses its size
    // as the room an empty medium already takes.
    TIsoSpace space(IsoLayoutOf(Options));
    if (Options.Autorun) {
        space.AddFile("/autorun.inf", FileSizeOf(AppFolder + "autorun.inf"));
        space.AddFolder("/bin", AppFolder + "discviewer");
        space.AddFile("/bin/KX_Viewer.ico", FileSizeOf(AppFolder + "KX_Viewer.ico"));
    }
    if (Options.IncludeDicomdir)
        space.AddFile("/DICOMDIR", 0); // its data: DicomdirAllowance
    return space;
}

int64_t TMediaBurn::DicomdirAllowance(int dicomFiles)
{
    // The file's preamble and meta information, then for each file at most a patient, a study, a series and its
    // own record (dcmmkdir writes some 850 bytes for a file of a patient of its own with the longest values).
    constexpr int64_t kBase = 2048, kPerFile = 1024;
    if (dicomFiles <= 0)
        return 0;
    const int64_t bytes = kBase + kPerFile * dicomFiles;
    // Rounded up to whole sectors. Example with 2048-byte sectors: 3 files give 2048 + 3 * 1024 =
    // 5120 bytes, rounded up to 6144.
    return (bytes + TIsoSpace::kSector - 1) / TIsoSpace::kSector * TIsoSpace::kSector;
}

TProjectSize TMediaBurn::CalculateSize(int64_t totalBytes, int fileCount, int64_t capacityMiB)
{
    TProjectSize size;
    double mib = static_cast<double>(totalBytes) / 1048576.0;
    char text[64];
    // The MiB value, rounded to 2 decimals, is printed in general format with at most 6
    // significant digits: 12345.67 becomes "12345.7". If to_chars fails the number part is empty.
    auto [end, ec] = std::to_chars(text, text + sizeof text, RoundDecimals(2, mib), std::chars_format::general, 6);
    size.SizeText = std::string(text, ec == std::errc() ? end : text) + " MiB (" + std::to_string(totalBytes) +
        " Bytes)";
    size.ContentText = std::to_string(fileCount) + " File";
    // Media needed is the MiB divided by the capacity plus one, truncated: 5000 MiB on 4482 MiB
    // media gives 1.12 + 1, i.e. 2; an exact 4482 MiB gives 2 as well. A capacity of 0 or below
    // gives 1.
    size.MediaNeeded = capacityMiB > 0 ? static_cast<int>(TruncToInt64(mib / static_cast<double>(capacityMiB) + 1)) : 1;
    return size;
}

TListItems TMediaBurn::WriteModes(const std::string& supportedModes)
{
    // Without a settings file the item texts are empty but the items are still added.
    auto text = [](int id) { return ConfFile ? ConfFile->LangText(id) : std::string(); };
    auto has = [&](const char* mode) { return supportedModes.find(mode) != std::string::npos; };
    TListItems modes;
    // Each search includes the trailing blank that ParseCheckDriveLine puts after every mode word.
    // The numbers 0 to 5 are the codes CdrecordCommand turns into -sao, -tao, -tao pregap=0,
    // -raw96r, -raw16 and -raw96p, and TAO alone yields two items.
    if (has("SAO "))
        modes.push_back({text(5012), 0});
    if (has("TAO ")) {
        modes.push_back({text(5013), 1});
        modes.push_back({text(5014), 2});
    }
    if (has("RAW/R96R "))
        modes.push_back({text(5015), 3});
    if (has("RAW/R16 "))
        modes.push_back({text(5016), 4});
    if (has("RAW/R96P "))
        modes.push_back({text(5017), 5});
    return modes;
}

// ---- The split -------------------------------------------------------------------------------------------

bool TMediaBurn::SplitBasketIntoMedia(const std::vector<std::string>& paths)
{
    std::vector<Candidate> files;
    for (const auto& p : paths)
        files.push_back({p, p});
    return Split(files);
}

bool TMediaBurn::SplitIntoMedia(const std::string& baseFolder, const std::vector<std::string>& names)
{
    std::vector<Candidate> files;
    for (const auto& n : names)
        files.push_back({AddTrailingBackslash(baseFolder) + n, n});
    return Split(files);
}

std::string TMediaBurn::UniqueDiscName(const std::string& name, const std::set<std::string>& taken)
{
    std::string discName = name;
    for (int n = 2;; ++n) {
        // Comparison is by upper case, so taken must hold upper-cased names and "Scan.dcm" clashes
        // with "SCAN.DCM".
        const std::string upper = UpperCase(discName);
        bool reserved = std::any_of(std::begin(kReservedNames), std::end(kReservedNames),
            [&](const char* r) { return upper == r; });
        if (!reserved && !taken.count(upper))
            return discName;
        size_t dot = name.rfind('.');
        // The suffix is built from the original name each time, not from the previous attempt:
        // "a.dcm" tries "a_2.dcm", then "a_3.dcm". A name whose only dot is its first character
        // keeps it whole: ".hidden" becomes ".hidden_2"; "DICOMDIR" becomes "DICOMDIR_2".
        std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
        std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
        discName = stem + "_" + std::to_string(n) + ext;
    }
}

void TMediaBurn::RenameClashes(TMedium& medium)
{
    std::set<std::string> taken;
    for (TMediumFile& f : medium.Files) {
        // Files are renamed in their order: the first keeps its name and each later clash gets the
        // next free suffix.
        f.DiscName = UniqueDiscName(f.DiscName, taken);
        taken.insert(UpperCase(f.DiscName));
    }
}

void TMediaBurn::AddToSpace(TIsoSpace& space, const TMediumFile& file) const
{
    // A DICOM file of a DICOMDIR goes under its file ID (at most eight characters), as a second name of the same
    // data when it keeps its own.
    const std::string id = "/" + std::string(8, 'I');
    const bool underId = file.Dicom && Options.IncludeDicomdir;
    if (underId && KeepFileNames) {
        space.AddFile("/" + file.DiscName, file.Size);
        space.AddFile(id, 0);
    } else {
        // Without a second name the file is counted under the longer of the two names: a DICOM
        // name under 8 characters is measured as the 8-character ID.
        space.AddFile(underId && file.DiscName.size() < 8 ? id : "/" + file.DiscName, file.Size);
    }
}

int64_t TMediaBurn::EstimateImage(const TMedium& medium) const
{
    TIsoSpace space = EmptyMediumSpace();
    int dicom = 0;
    for (const TMediumFile& f : medium.Files) {
        AddToSpace(space, f);
        // DICOM files count toward the allowance only when a DICOMDIR is included, as in Split.
        dicom += f.Dicom && Options.IncludeDicomdir ? 1 : 0;
    }
    return space.Bytes() + DicomdirAllowance(dicom);
}

bool TMediaBurn::Split(const std::vector<Candidate>& files)
{
    m_media.clear();
    m_failure.clear();
    // Example: 4482 MiB gives 4482 * 1048576 = 4699717632 bytes.
    const int64_t capacity = Options.CapacityMiB * 1048576;
    const TIsoSpace empty = EmptyMediumSpace();

    // The medium being filled: its files, the room its image takes and its DICOM files.
    struct Open {
        TMedium medium;
        TIsoSpace space;
        int dicom = 0;
        std::set<std::string> taken; // upper-cased disc names
    };
    Open open{TMedium{}, empty, 0, {}};
    // Records the medium's count and image bytes, moves it into m_media and opens a fresh medium
    // with a new copy of the empty space.
    auto close = [&] {
        open.medium.Data.FileCount = static_cast<int32_t>(open.medium.Files.size());
        open.medium.Data.ImageBytes = open.space.Bytes() + DicomdirAllowance(open.dicom);
        m_media.push_back(std::move(open.medium));
        open = Open{TMedium{}, empty, 0, {}};
    };
    // The file on the open medium: its disc name there, and the room the medium then takes.
    auto tryOn = [&](const std::string& path, int64_t size, bool dicom, TMediumFile& placed, TIsoSpace& after) {
        // The disc name is made unique only among the open medium's names. The medium's own space
        // is copied into after, so the open medium changes only once the file is actually placed.
        placed = {path, UniqueDiscName(fs::path(path).filename().string(), open.taken), size, dicom, {}};
        after = open.space;
        AddToSpace(after, placed);
        return after.Bytes() + DicomdirAllowance(open.dicom + (dicom ? 1 : 0));
    };

    std::vector<std::string> tooLarge;
    // Each file goes on once: by its identity on the file system, and with OneFilePerInstance by its instance.
    std::set<std::pair<dev_t, ino_t>> placedFiles;
    std::set<std::string> placedInstances;
    for (const Candidate& file : files) {
        // A graft list is made of lines: a path with a line break cannot be in one. A file is looked at and
        // opened once, here.
        RandomAccessFile opened;
        struct stat st {};
        std::string why = file.path.find_first_of("\r\n") != std::string::npos
            ? UiText(10150, "its path holds a line break, which the list of files genisoimage reads cannot carry.")
            : OpenSourceFile(file.path, opened, &st);
        if (!why.empty()) {
            m_leftOff.push_back({absolutePath(file.path), std::move(why)});
            continue;
        }
        // The same file reached twice, by a second path or a hard link, has the same device and
        // inode, and only its first occurrence is placed.
        if (!placedFiles.insert({st.st_dev, st.st_ino}).second)
            continue;
        std::string path = absolutePath(file.path);
        if (m_oneFilePerInstance) {
            const std::string instance = ReadFileMetaValue(path, kMediaStorageSopInstanceUid);
            // A file without an instance UID is never treated as a duplicate.
            if (!instance.empty() && !placedInstances.insert(instance).second)
                continue;
        }
        const auto size = static_cast<int64_t>(st.st_size);
        const bool dicom = Options.IncludeDicomdir && IsPart10DicomFile(opened);
        TMediumFile placed;
        TIsoSpace after = empty;
        int64_t bytes = tryOn(path, size, dicom, placed, after);
        // A file that does not fit closes the open medium and is tried again on an empty one; a
        // medium without files is never closed. Files keep their given order: a later small file
        // is not put back on a closed medium.
        if (bytes > capacity && !open.medium.Files.empty()) {
            close();
            bytes = tryOn(path, size, dicom, placed, after);
        }
        if (bytes > capacity) {
            // Not even an empty medium holds it.
            const int64_t room = capacity - (empty.Bytes() + DicomdirAllowance(dicom ? 1 : 0));
            tooLarge.push_back(FillTextArgs(Text(5089), {file.shown, std::to_string(size),
                std::to_string(std::max<int64_t>(room, 0))}));
            continue;
        }
        open.taken.insert(UpperCase(placed.DiscName));
        open.medium.Files.push_back(std::move(placed));
        open.medium.Data.TotalSize += size;
        open.space = after;
        open.dicom += dicom ? 1 : 0;
    }
    // The last medium is closed only if it holds a file, so no empty medium is ever added.
    if (!open.medium.Files.empty())
        close();

    if (!m_leftOff.empty()) {
        Memo(Text(5084));
        // Each left-off file is listed under one heading, with its absolute path and its reason.
        for (const TLeftOff& off : m_leftOff)
            Memo("  " + ShownPath(off.File) + ": " + off.Reason);
    }
    if (!tooLarge.empty()) {
        // Any file too large for an empty medium fails the whole split: all media are discarded
        // and every such file is named in m_failure.
        m_media.clear();
        m_failure = Text(5088);
        for (const auto& line : tooLarge)
            m_failure += "\n" + line;
        return false;
    }
    for (int k = 0; k < static_cast<int>(m_media.size()); ++k)
        if (!WriteGraftList(k, m_media[static_cast<size_t>(k)], false))
            return false;
    // No medium means no file could be placed, for example when every file was left off or was a
    // duplicate.
    if (m_media.empty()) {
        m_failure = Text(5083);
        return false;
    }
    return true;
}

bool TMediaBurn::WriteGraftList(int k, const TMedium& medium, bool withDicomdir)
{
    std::ofstream out(GraftListPath(k), std::ios::binary | std::ios::trunc);
    for (const auto& f : medium.Files) {
        // A file with a DICOMDIR file ID gets a second line, so the same data also appears under
        // that ID on the disc.
        out << GraftLine(f.DiscName, f.Path) << '\n';
        if (!f.DicomdirId.empty())
            out << GraftLine(f.DicomdirId, f.Path) << '\n';
    }
    if (withDicomdir)
        out << GraftLine("DICOMDIR", AppFolder + "DICOMDIR") << '\n';
    if (Options.Autorun) {
        out << GraftLine("autorun.inf", AppFolder + "autorun.inf") << '\n';
        // The viewer folder is grafted whole as /bin/, its trailing slash included.
        out << "/bin/=" << escapeGraft(AppFolder + "discviewer/") << '\n';
        out << GraftLine("bin/KX_Viewer.ico", AppFolder + "KX_Viewer.ico") << '\n';
    }
    // The stream is closed before its state is checked, so an error while writing the last
    // buffered lines is also caught.
    out.close();
    if (!out) {
        m_failure = Text(5080) + " " + GraftListPath(k);
        return false;
    }
    return true;
}

// ---- Command lines ---------------------------------------------------------------------------------------

CommandLine TMediaBurn::MkisofsCommand(int k) const
{
    std::string program = FindProgram("mkisofs", AppFolder);
    CommandLine c{program.empty() ? AppFolder + "mkisofs" : program};
    // MKISOFSRC points the program at the file WriteMkisofsrc writes, so the publisher and other
    // fields apply to this image.
    c.Environment = {"MKISOFSRC=" + MkisofsrcPath()};
    int level = std::clamp(Options.IsoLevelIndex, 0, 3) + 1;
    c.insert(c.end(), {"-V", MediumLabel(k), "-iso-level", std::to_string(level), "-input-charset", InputCharset()});
    // Rock Ridge on every medium: it keeps the files' own names (the ISO 9660 names are short, upper-case and
    // renamed where they clash), which Linux reads back, and the viewer's permissions and links.
    c.push_back("-r");
    if (Options.Joliet) {
        c.push_back("-J");
        if (Options.JolietLongNames)
            c.push_back("-joliet-long");
    }
    if (Options.Udf)
        c.push_back("-udf");
    // The medium now being built writes to m_partialIso when that is set; an index outside the
    // media gives an empty path.
    std::string iso = k == m_currentMedium && !m_partialIso.empty() ? m_partialIso
        : k >= 0 && k < static_cast<int>(m_media.size())           ? m_media[static_cast<size_t>(k)].Data.IsoPath
                                                                    : std::string();
    // -graft-points makes the program read each "disc=path" line of the path list as a placement
    // rather than a plain path.
    c.insert(c.end(), {"-graft-points", "-path-list", GraftListPath(k), "-gui", "-o", absolutePath(iso)});
    return c;
}

std::string TMediaBurn::InputCharset() const
{
    std::string charset = IsoCharsetName(Options.CharsetIndex);
    if (charset.empty()) {
        TListItems unused;
        // An index outside the table, such as the -1 indexSetting gives for a bad stored value,
        // falls back to the system code page's set; an unmapped code page makes FillCharsetCombo
        // return 0, the table's first name.
        charset = IsoCharsetName(FillCharsetCombo(unused, SystemCodePage(), ""));
    }
    return charset;
}

int64_t TMediaBurn::MeasureImage(int k) const
{
    // The build's own command, counting instead of writing.
    CommandLine command = MkisofsCommand(k);
    // Everything from "-gui" on, i.e. "-gui", "-o" and the output path, is removed, so the
    // measuring run writes no image.
    command.erase(std::find(command.begin(), command.end(), "-gui"), command.end());
    command.push_back("-print-size");
    LogFile::instance().add(QuoteCommandLine(command));
    ChildProcess child;
    if (int error = child.start(command, OutputCapture::Separate)) {
        LogFile::instance().add(std::string(child.failedCall()) + "(): " + std::strerror(error));
        return -1;
    }
    std::string out, err;
    char block[4096];
    ChildProcess::Stream from = ChildProcess::Stream::Out;
    // read sets from to the stream each block came from, keeping the sector count on standard
    // output apart from the messages on standard error.
    while (size_t n = child.read(block, sizeof block, &from))
        (from == ChildProcess::Stream::Out ? out : err).append(block, n);
    std::optional<ExitStatus> status = child.wait();
    const std::vector<std::string> count = textLines(out);
    LogFile::instance().addLines(textLines(err));
    int64_t sectors = 0;
    // The last non-empty line of standard output must be a positive sector count: "2294" gives
    // 2294 sectors. A failed run or any other output gives -1.
    if (!status || status->shellCode() != 0 || count.empty() || !TryParseInt64(TrimBlanks(count.back()), sectors)
        || sectors <= 0)
        return -1;
    return sectors * TIsoSpace::kSector;
}

CommandLine TMediaBurn::CdrecordCommand(int m) const
{
    std::string program = FindProgram("cdrecord", AppFolder);
    CommandLine c{program.empty() ? AppFolder + "cdrecord" : program};
    tDeviceInfo device = m_devices.GetDeviceInfo(Write.RecorderDevice);
    c.insert(c.end(), {"-v", "dev=" + TDeviceManager::DeviceSpec(device)});
    int32_t fifo = 4;
    // The default of 4 MiB is not passed. A positive other value is passed with "m": "8" gives
    // "fs=8m"; a non-number or a value of 0 or below passes nothing.
    if (TryParseInt32(TrimBlanks(Write.FifoSizeMiB), fifo) && fifo > 0 && fifo != 4)
        c.push_back("fs=" + std::to_string(fifo) + "m"); // wodim reads a bare number as bytes
    // Only a drive that can eject its disc is asked to.
    if (Write.Eject && (m_devices.GetCapabilities(Write.RecorderDevice).AudioControl & acEjection))
        c.push_back("-eject");
    if (Write.Simulate)
        c.push_back("-dummy");
    switch (Write.WriteModeCode) {
    case 0: c.push_back("-sao"); break;
    case 1: c.push_back("-tao"); break;
    case 2: c.insert(c.end(), {"-tao", "pregap=0"}); break;
    case 3: c.push_back("-raw96r"); break;
    case 4: c.push_back("-raw16"); break;
    case 5: c.push_back("-raw96p"); break;
    default: break;
    }
    // The burnfree option is given only when the drive's capability scan reported the feature;
    // otherwise neither form is passed.
    if (m_devices.HasFeature(Write.RecorderDevice, ffBurnFree))
        c.push_back(Write.BufferProtection ? "driveropts=burnfree" : "driveropts=noburnfree");
    if (Write.PadTracks)
        c.push_back("-pad");
    if (!Write.Fixate)
        c.push_back("-nofix");
    if (!Write.Speed.Text.empty())
        c.push_back("speed=" + std::to_string(Write.Speed.Value));
    c.push_back(Options.IsoFormatIndex == 1 ? "-multi" : "-data");
    // m counts from 1, unlike the 0-based index of MkisofsCommand; an m outside the media gives an
    // empty path.
    std::string iso = m >= 1 && m <= static_cast<int>(m_media.size()) ? m_media[static_cast<size_t>(m - 1)].Data.IsoPath
                                                                     : std::string();
    c.push_back(ToCygwinPath(iso));
    return c;
}

int TMediaBurn::WriteTimerInterval(int m) const
{
    int32_t kbs = 0;
    try {
        std::string unused;
        ScanText(Write.Speed.Text, "%d kB/s (%s)", {&kbs, &unused});
    } catch (const std::exception&) {
        kbs = 0;
    }
    if (kbs <= 0)
        kbs = 150; // an unknown speed counts as 1x
    int64_t bytes = m >= 1 && m <= static_cast<int>(m_media.size()) ? m_media[static_cast<size_t>(m - 1)].Data.TotalSize : 0;
    // t is the estimated writing time in seconds: kB divided by kB/s.
    double t = (static_cast<double>(bytes) / 1024.0) / kbs;
    // Example: 734003200 bytes at 7056 kB/s give t = 716800 / 7056 = 101.59; half of t truncated
    // is 50, so (50 + 101.59 + 25) / 100 * 1000 = 1765 ms. A hundred intervals thus span about one
    // and a half times the writing time plus 25 seconds.
    return static_cast<int>(TruncToInt64((static_cast<double>(TruncToInt64(t * 0.5)) + t + 25) / 100 * 1000));
}

// ---- The automatic runs' settings ------------------------------------------------------------------------

namespace {

// The keys of one automatic run's settings.
struct AutomaticRunKeys {
    // The fields are filled by position in BackupRunSettings and ReceivedFilesRunSettings, so each
    // key list there must follow this order.
    const settings::Key &capacity, &folder, &label, &autorun, &includeDicomdir, &isoLevel, &isoCharset, &isoFormat,
        &joliet, &jolietLongNames, &udf, &publisher, &preparer, &system, &volumeSet, &copyright, &abstract,
        &bibliographic;
};

TAutomaticRun automaticRun(const TConfFile& conf, const AutomaticRunKeys& k)
{
    TAutomaticRun run;
    TMediaBurnOptions& o = run.Options;
    // A capacity that is not a number throws ConversionError, and so do the non-integer index
    // settings below.
    o.CapacityMiB = capacitySetting(conf.ReadText(k.capacity));
    // An empty label would name an image ".iso", hidden: the setting's default takes its place.
    o.Label = conf.ReadText(k.label);
    if (TrimBlanks(o.Label).empty())
        o.Label = k.label.fallback;
    o.Autorun = conf.ReadBool(k.autorun);
    o.IncludeDicomdir = conf.ReadBool(k.includeDicomdir);
    // ISO levels outside 0 to 3 and formats outside 0 to 1 fall back to 0; charsets outside the
    // table fall back to -1, the system code page's set.
    o.IsoLevelIndex = indexSetting(conf.ReadText(k.isoLevel), 4, 0);
    o.CharsetIndex = indexSetting(conf.ReadText(k.isoCharset), static_cast<int>(IsoCharsetNames().size()), -1);
    o.IsoFormatIndex = indexSetting(conf.ReadText(k.isoFormat), 2, 0);
    o.Joliet = conf.ReadBool(k.joliet);
    o.JolietLongNames = conf.ReadBool(k.jolietLongNames);
    o.Udf = conf.ReadBool(k.udf);
    o.Publisher = conf.ReadText(k.publisher);
    o.Preparer = conf.ReadText(k.preparer);
    o.System = conf.ReadText(k.system);
    o.VolumeSet = conf.ReadText(k.volumeSet);
    o.Copyright = conf.ReadText(k.copyright);
    o.Abstract = conf.ReadText(k.abstract);
    o.Bibliographic = conf.ReadText(k.bibliographic);
    run.IsoFolder = folderSetting(conf, conf.ReadText(k.folder), k.folder.fallback);
    return run;
}

} // namespace

TAutomaticRun TMediaBurn::BackupRunSettings(const TConfFile& conf)
{
    using namespace settings;
    // The threshold setting serves as the medium capacity of the backup run.
    TAutomaticRun run = automaticRun(conf, {LocalDbThreshold, LocalDbBackupFolder, LocalDbBackupLabel,
        LocalDbBackupAutorun, LocalDbBackupIncludeDicomdir, LocalDbBackupIsoLevel, LocalDbBackupIsoCharset,
        LocalDbBackupIsoFormat, LocalDbBackupJoliet, LocalDbBackupJolietLongNames, LocalDbBackupUdf,
        LocalDbBackupPublisher, LocalDbBackupPreparer, LocalDbBackupSystem, LocalDbBackupVolumeSet,
        LocalDbBackupCopyright, LocalDbBackupAbstract, LocalDbBackupBibliographic});
    run.BackupRun = true;
    // Discs win when both are on.
    run.WriteAfterBuild = conf.GetLocalDbThresholdActive();
    return run;
}

TAutomaticRun TMediaBurn::ReceivedFilesRunSettings(const TConfFile& conf)
{
    using namespace settings;
    // Here, too, the threshold setting serves as the medium capacity.
    TAutomaticRun run = automaticRun(conf, {StorescpMakeIsoOnAssociationThreshold, StorescpMakeIsoOnAssociationFolder,
        StorescpMakeIsoOnAssociationLabel, StorescpMakeIsoOnAssociationAutorun,
        StorescpMakeIsoOnAssociationIncludeDicomdir, StorescpMakeIsoOnAssociationIsoLevel,
        StorescpMakeIsoOnAssociationIsoCharset, StorescpMakeIsoOnAssociationIsoFormat,
        StorescpMakeIsoOnAssociationJoliet, StorescpMakeIsoOnAssociationJolietLongNames,
        StorescpMakeIsoOnAssociationUdf, StorescpMakeIsoOnAssociationPublisher, StorescpMakeIsoOnAssociationPreparer,
        StorescpMakeIsoOnAssociationSystem, StorescpMakeIsoOnAssociationVolumeSet,
        StorescpMakeIsoOnAssociationCopyright, StorescpMakeIsoOnAssociationAbstract,
        StorescpMakeIsoOnAssociationBibliographic});
    // An instance received twice (storescp writes it over itself, or into another session's folder) goes on once.
    run.OneFilePerInstance = true;
    return run;
}
