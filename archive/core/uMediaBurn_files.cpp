// What a run writes and runs: the split into media, the graft lists, the disc names, the .mkisofsrc file, the
// command lines and the sizes.
#include "archive/core/uMediaBurn.h"

#include "frame/core/ConversionError.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "imagefiles/HeaderFields.h"
#include "platform/Numbers.h"
#include "platform/SystemCodePage.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

// Names a disc keeps for its own files, compared without case.
const char* const kReservedNames[] = {"DICOMDIR", "AUTORUN.INF", "BIN"};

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
    return ec ? path : p.lexically_normal().string();
}

// An index setting: its integer value, `fallback` when it is outside [0, count).
int indexSetting(const std::string& text, int count, int fallback)
{
    int32_t value = 0;
    if (!TryParseInt32(TrimBlanks(text), value))
        throw ConversionError::notInteger(text);
    return value >= 0 && value < count ? value : fallback;
}

int64_t capacitySetting(const std::string& text)
{
    double mib = 0;
    if (!TryParseDouble(text, mib))
        throw ConversionError::notFloat(text);
    return TruncToInt64(mib);
}

// A folder setting made absolute, ending in '/'; when it is empty, `fallback` in the program folder.
std::string folderSetting(const TConfFile& conf, const std::string& text, std::string_view fallback)
{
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
    constexpr size_t kMaxBytes = 32;
    std::string base;
    for (char c : label)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            base += c;
    std::string suffix = number >= 0 ? "-" + std::to_string(number) : std::string();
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
    if (name.empty() || name.front() == '.')
        name.insert(0, "_");
    return name + ".iso";
}

std::string TMediaBurn::FreeIsoPath(const std::string& folder, const std::string& volumeLabel)
{
    const std::string dir = AddTrailingBackslash(folder);
    const std::string name = IsoFileName(volumeLabel);
    const std::string stem = name.substr(0, name.size() - 4);
    std::string path = dir + name;
    std::error_code ec;
    for (int n = 2; fs::symlink_status(path, ec).type() != fs::file_type::not_found; ++n)
        path = dir + stem + " (" + std::to_string(n) + ").iso";
    return path;
}

int TMediaBurn::MediumNumber(int k) const
{
    if (FirstMediumNumber >= 0)
        return FirstMediumNumber + k;
    return m_media.size() > 1 ? k : -1;
}

std::string TMediaBurn::MediumLabel(int k) const
{
    return VolumeLabel(Options.Label, MediumNumber(k));
}

std::string TMediaBurn::GraftLine(const std::string& discName, const std::string& path)
{
    return "/" + escapeGraft(discName) + "=" + escapeGraft(path);
}

std::string TMediaBurn::ToCygwinPath(const std::string& path)
{
    return absolutePath(path);
}

std::string TMediaBurn::GraftListPath(int k)
{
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
    fs::path viewer = fs::canonical(AppFolder + "discviewer", ec);
    if (!ec)
        FolderSizeOf(viewer.string(), total);
    return total;
}

TProjectSize TMediaBurn::CalculateSize(int64_t totalBytes, int fileCount, int64_t capacityMiB)
{
    TProjectSize size;
    double mib = static_cast<double>(totalBytes) / 1048576.0;
    char text[64];
    auto [end, ec] = std::to_chars(text, text + sizeof text, RoundDecimals(2, mib), std::chars_format::general, 6);
    size.SizeText = std::string(text, ec == std::errc() ? end : text) + " MiB (" + std::to_string(totalBytes) +
        " Bytes)";
    size.ContentText = std::to_string(fileCount) + " File";
    size.MediaNeeded = capacityMiB > 0 ? static_cast<int>(TruncToInt64(mib / static_cast<double>(capacityMiB) + 1)) : 1;
    return size;
}

TListItems TMediaBurn::WriteModes(const std::string& supportedModes)
{
    auto text = [](int id) { return ConfFile ? ConfFile->LangText(id) : std::string(); };
    auto has = [&](const char* mode) { return supportedModes.find(mode) != std::string::npos; };
    TListItems modes;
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

bool TMediaBurn::Split(const std::vector<Candidate>& files)
{
    m_media.clear();
    m_failure.clear();
    int64_t capacity = Options.CapacityMiB * 1048576;
    if (Options.Autorun)
        capacity -= ViewerSize();

    std::vector<std::string> leftOut;
    TMedium medium;
    std::set<std::string> taken; // upper-cased disc names of the open medium
    auto close = [&] {
        medium.Data.FileCount = static_cast<int32_t>(medium.Files.size());
        m_media.push_back(std::move(medium));
        medium = TMedium{};
        taken.clear();
    };
    for (const Candidate& file : files) {
        std::error_code ec;
        // A graft list is made of lines: a path with a line break cannot be in one.
        if (file.path.find_first_of("\r\n") != std::string::npos || !fs::is_regular_file(file.path, ec)) {
            leftOut.push_back(file.shown);
            continue;
        }
        std::string path = absolutePath(file.path);
        int64_t size = static_cast<int64_t>(fs::file_size(path, ec));
        if (ec)
            size = 0;
        if (!medium.Files.empty() && medium.Data.TotalSize + size > capacity)
            close();
        // Two files of one name cannot share the root: the later ones become name_2.ext, name_3.ext ...
        std::string name = fs::path(path).filename().string();
        std::string discName = name;
        for (int n = 2;; ++n) {
            std::string upper = UpperCase(discName);
            bool reserved = std::any_of(std::begin(kReservedNames), std::end(kReservedNames),
                [&](const char* r) { return upper == r; });
            if (!reserved && !taken.count(upper))
                break;
            size_t dot = name.rfind('.');
            std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
            std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
            discName = stem + "_" + std::to_string(n) + ext;
        }
        taken.insert(UpperCase(discName));
        medium.Files.push_back({path, discName, size});
        medium.Data.TotalSize += size;
        if (medium.Data.TotalSize >= capacity)
            close();
    }
    if (medium.Data.TotalSize > 0 || !medium.Files.empty())
        close();

    if (!leftOut.empty()) {
        Memo(Text(5084));
        for (const auto& name : leftOut)
            Memo("  " + name);
    }
    for (int k = 0; k < static_cast<int>(m_media.size()); ++k)
        if (!WriteGraftList(k, m_media[static_cast<size_t>(k)], false))
            return false;
    if (m_media.empty()) {
        m_failure = Text(5083);
        return false;
    }
    return true;
}

bool TMediaBurn::WriteGraftList(int k, const TMedium& medium, bool withDicomdir)
{
    std::ofstream out(GraftListPath(k), std::ios::binary | std::ios::trunc);
    for (const auto& f : medium.Files)
        out << GraftLine(f.DiscName, f.Path) << '\n';
    if (withDicomdir)
        out << GraftLine("DICOMDIR", AppFolder + "DICOMDIR") << '\n';
    if (Options.Autorun) {
        out << GraftLine("autorun.inf", AppFolder + "autorun.inf") << '\n';
        out << "/bin/=" << escapeGraft(AppFolder + "discviewer/") << '\n';
        out << GraftLine("bin/KX_Viewer.ico", AppFolder + "KX_Viewer.ico") << '\n';
    }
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
    c.Environment = {"MKISOFSRC=" + MkisofsrcPath()};
    int level = std::clamp(Options.IsoLevelIndex, 0, 3) + 1;
    std::string charset = IsoCharsetName(Options.CharsetIndex);
    if (charset.empty()) {
        TListItems unused;
        charset = IsoCharsetName(FillCharsetCombo(unused, SystemCodePage(), ""));
    }
    c.insert(c.end(), {"-V", MediumLabel(k), "-iso-level", std::to_string(level), "-input-charset", charset});
    // Rock Ridge keeps the viewer's permissions and links, so the disc viewer needs it even without Joliet.
    if (Options.Joliet) {
        c.insert(c.end(), {"-r", "-J"});
        if (Options.JolietLongNames)
            c.push_back("-joliet-long");
    } else if (Options.Autorun) {
        c.push_back("-r");
    }
    if (Options.Udf)
        c.push_back("-udf");
    std::string iso = k >= 0 && k < static_cast<int>(m_media.size()) ? m_media[static_cast<size_t>(k)].Data.IsoPath
                                                                      : std::string();
    c.insert(c.end(), {"-graft-points", "-path-list", GraftListPath(k), "-gui", "-o", absolutePath(iso)});
    return c;
}

CommandLine TMediaBurn::CdrecordCommand(int m) const
{
    std::string program = FindProgram("cdrecord", AppFolder);
    CommandLine c{program.empty() ? AppFolder + "cdrecord" : program};
    tDeviceInfo device = m_devices.GetDeviceInfo(Write.RecorderDevice);
    c.insert(c.end(), {"-v", "dev=" + TDeviceManager::DeviceSpec(device)});
    int32_t fifo = 4;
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
    if (m_devices.HasFeature(Write.RecorderDevice, ffBurnFree))
        c.push_back(Write.BufferProtection ? "driveropts=burnfree" : "driveropts=noburnfree");
    if (Write.PadTracks)
        c.push_back("-pad");
    if (!Write.Fixate)
        c.push_back("-nofix");
    if (!Write.Speed.Text.empty())
        c.push_back("speed=" + std::to_string(Write.Speed.Value));
    c.push_back(Options.IsoFormatIndex == 1 ? "-multi" : "-data");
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
    double t = (static_cast<double>(bytes) / 1024.0) / kbs;
    return static_cast<int>(TruncToInt64((static_cast<double>(TruncToInt64(t * 0.5)) + t + 25) / 100 * 1000));
}

// ---- The automatic runs' settings ------------------------------------------------------------------------

namespace {

// The keys of one automatic run's settings.
struct AutomaticRunKeys {
    const settings::Key &capacity, &folder, &label, &autorun, &includeDicomdir, &isoLevel, &isoCharset, &isoFormat,
        &joliet, &jolietLongNames, &udf, &publisher, &preparer, &system, &volumeSet, &copyright, &abstract,
        &bibliographic;
};

TAutomaticRun automaticRun(const TConfFile& conf, const AutomaticRunKeys& k)
{
    TAutomaticRun run;
    TMediaBurnOptions& o = run.Options;
    o.CapacityMiB = capacitySetting(conf.ReadText(k.capacity));
    // An empty label would name an image ".iso", hidden: the setting's default takes its place.
    o.Label = conf.ReadText(k.label);
    if (TrimBlanks(o.Label).empty())
        o.Label = k.label.fallback;
    o.Autorun = conf.ReadBool(k.autorun);
    o.IncludeDicomdir = conf.ReadBool(k.includeDicomdir);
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
    return automaticRun(conf, {StorescpMakeIsoOnAssociationThreshold, StorescpMakeIsoOnAssociationFolder,
        StorescpMakeIsoOnAssociationLabel, StorescpMakeIsoOnAssociationAutorun,
        StorescpMakeIsoOnAssociationIncludeDicomdir, StorescpMakeIsoOnAssociationIsoLevel,
        StorescpMakeIsoOnAssociationIsoCharset, StorescpMakeIsoOnAssociationIsoFormat,
        StorescpMakeIsoOnAssociationJoliet, StorescpMakeIsoOnAssociationJolietLongNames,
        StorescpMakeIsoOnAssociationUdf, StorescpMakeIsoOnAssociationPublisher, StorescpMakeIsoOnAssociationPreparer,
        StorescpMakeIsoOnAssociationSystem, StorescpMakeIsoOnAssociationVolumeSet,
        StorescpMakeIsoOnAssociationCopyright, StorescpMakeIsoOnAssociationAbstract,
        StorescpMakeIsoOnAssociationBibliographic});
}
