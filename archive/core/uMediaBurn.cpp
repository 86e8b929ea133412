// The run: each medium's DICOMDIR and image, then the discs, one job at a time, each step started from the end
// of the job before it.
#include "archive/core/uMediaBurn.h"

#include "archive/core/uDicomdir.h"
#include "frame/core/LogFile.h"
#include "frame/core/uActionThread.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "imagefiles/HeaderFields.h"
#include "platform/FileIo.h"
#include "platform/Numbers.h"
#include "platform/Regex.h"
#include "platform/UiText.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The last line of a job's output that says something (not the end texts and not empty).
std::string lastWords(const LogLines& lines, const std::string& doneText, const std::string& abortText,
    const std::string& failedText)
{
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        std::string line(TrimBlanks(*it));
        if (!line.empty() && line != doneText && line != abortText && !IsJobFailedLine(line) &&
            (failedText.empty() || !line.starts_with(failedText)))
            return line;
    }
    return {};
}

} // namespace

TMediaBurn::TMediaBurn(TMediaBurnHost& host, MessageSink& messages, const TDeviceManager& devices)
    : m_host(host)
    , m_messages(messages)
    , m_devices(devices)
    , m_output(std::make_shared<LogLines>())
{
    MakeDicomdir = [](const std::vector<std::string>& files, const std::string& baseFolder,
                       const std::string& dicomdirPath) {
        TDicomdir dicomdir;
        TDicomdir::MakeResult made = dicomdir.MakeDicomdir(files, baseFolder, {}, dicomdirPath);
        return TDicomdirBuild{made.ExitCode, std::move(made.LeftOut), dicomdir.CommandLine()};
    };
    TLogWin::Instance().SetTarget(m_output, this);
}

TMediaBurn::~TMediaBurn()
{
    ForgetJobWindow(this);
    if (!m_partialIso.empty())
        StopActionThread(m_mkisofsJob);
    DropPartialIso();
}

void TMediaBurn::DropPartialIso()
{
    if (!m_partialIso.empty())
        ::unlink(m_partialIso.c_str());
    m_partialIso.clear();
}

bool TMediaBurn::PrepareIsoFolder(const std::string& folder)
{
    const std::string path = WithoutTrailingSlashes(folder);
    std::error_code made, found;
    fs::create_directories(path, made);
    if (!fs::is_directory(path, found)) {
        const std::error_code why = made ? made : found ? found : std::make_error_code(std::errc::not_a_directory);
        EndRun(false, UiText(9743, "The folder %1 for the ISO images cannot be made: %2", {path, why.message()}));
        return false;
    }
    RemoveStaleTemporaryFiles(path);
    return true;
}

std::string TMediaBurn::Text(int id) const
{
    return ConfFile ? ConfFile->LangText(id) : std::string();
}

std::string TMediaBurn::TooLargeText(int k, int64_t bytes) const
{
    const int number = MediumNumber(k) < 0 ? k + 1 : MediumNumber(k);
    return FillTextArgs(Text(5091), {std::to_string(number), std::to_string(bytes),
        std::to_string(Options.CapacityMiB * 1048576)});
}

void TMediaBurn::SetProgress(int position)
{
    m_progress = std::clamp(position, 0, 100);
    m_host.progress(m_progress);
}

// ---- Starting and ending a run ---------------------------------------------------------------------------

void TMediaBurn::BeginRun(bool automatic)
{
    m_running = true;
    m_automatic = automatic;
    KeepFileNames = automatic;
    m_oneFilePerInstance = false;
    m_notInDicomdir.clear();
    m_leftOff.clear();
    // The main window shows that discs are being made; an automatic run's also keeps its burn command off.
    SendMessageToMain(WM_BURN_STARTED, automatic ? 0 : 1);
}

void TMediaBurn::BurnDisks(const std::vector<std::string>& paths)
{
    if (m_running)
        return;
    BeginRun(false);
    if (Write.RecorderDevice < 0)
        return EndRun(false, Text(5082));
    if (!SplitBasketIntoMedia(paths))
        return EndRun(false, m_failure);
    WriteAfterBuild = true;
    std::string temp = ConfFile ? ConfFile->ToAbsolutePath(ConfFile->GetTemporaryFolder()) : std::string();
    if (!temp.empty() && !fs::path(temp).is_absolute())
        temp = AppFolder + temp;
    IsoFolder = AddTrailingBackslash(temp.empty() ? AppFolder + "temp" : temp);
    BuildMedium(0);
}

void TMediaBurn::CreateIsoImages(const std::vector<std::string>& paths, const std::string& folder)
{
    if (m_running)
        return;
    BeginRun(false);
    if (!SplitBasketIntoMedia(paths))
        return EndRun(false, m_failure);
    WriteAfterBuild = false;
    IsoFolder = AddTrailingBackslash(folder);
    BuildMedium(0);
}

bool TMediaBurn::StartAutomaticRun(const TAutomaticRun& run, const std::string& baseFolder,
    const std::vector<std::string>& names)
{
    if (m_running)
        return false;
    BeginRun(true);
    m_oneFilePerInstance = run.OneFilePerInstance;
    Options = run.Options;
    BackupRun = run.BackupRun;
    WriteAfterBuild = run.WriteAfterBuild;
    IsoFolder = run.IsoFolder;
    FirstMediumNumber = run.FirstMediumNumber;
    if (WriteAfterBuild && Write.RecorderDevice < 0) {
        EndRun(false, Text(5082));
        return false;
    }
    if (!SplitIntoMedia(baseFolder, names)) {
        EndRun(false, m_failure);
        return false;
    }
    BuildMedium(0);
    return true;
}

void TMediaBurn::EndRun(bool succeeded, const std::string& failure)
{
    m_running = false;
    m_host.writeTimer(false, 0);
    DropPartialIso();
    m_mkisofsJob.reset();
    m_cdrecordJob.reset();
    // What the user is told, in one box and in the log: why the run failed, and every file given that is not on
    // the media or not in a DICOMDIR, with why.
    std::string told = failure;
    if (const std::string notice = EndNotice(); !notice.empty())
        told += (told.empty() ? "" : "\n\n") + notice;
    if (!succeeded) {
        Memo(failure);
        Memo("");
    }
    if (!told.empty()) {
        LogFile::instance().addLines(SplitText(told, "\n"));
        m_messages.warning(told);
    }
    bool automatic = m_automatic;
    m_host.runEnded(succeeded, told);
    // A run that failed in the open dialog leaves it open, so the user can change the settings and try again.
    if (succeeded || automatic)
        SendMessageToMain(WM_BURN_FINISHED);
}

// ---- Building the images ---------------------------------------------------------------------------------

void TMediaBurn::BuildMedium(int k)
{
    if (k < 0 || k >= static_cast<int>(m_media.size()))
        return EndRun(false, Text(5083));
    m_running = true;
    m_currentMedium = k;
    std::string isoFolder = AddTrailingBackslash(IsoFolder);
    if (!PrepareIsoFolder(isoFolder))
        return;

    const std::string absoluteFolder = fs::absolute(isoFolder).string();
    const int64_t free = GetDiskFreeOfPath(absoluteFolder);
    const int64_t needed = m_media[static_cast<size_t>(k)].Data.ImageBytes;
    if (free >= 0 && free < needed)
        return EndRun(false, UiText(5040, "There is not enough free space for the ISO image: it needs %2 bytes in the "
            "folder %1, which has %3 bytes free.", {WithoutTrailingSlashes(absoluteFolder), std::to_string(needed),
            std::to_string(free)}));
    Memo("");
    Memo(Text(5041));
    Memo("");

    if (Options.Autorun && !fs::exists(AppFolder + "discviewer/KX_Preview"))
        return EndRun(false, Text(5086) + " " + AppFolder + "discviewer/KX_Preview");
    if (!FitMedium(k))
        return;
    // Named once its files are settled: a medium that moved files on to a new one carries its number.
    const std::string iso = FreeIsoPath(isoFolder, MediumLabel(k));
    m_media[static_cast<size_t>(k)].Data.IsoPath = iso;
    // Its temporary name is held from now on by an empty file, which genisoimage fills.
    m_partialIso = TemporaryNameBeside(iso);
    const int fd = ::open(m_partialIso.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        const int code = errno;
        m_partialIso.clear();
        return EndRun(false, UiText(9744, "Nothing can be written into the folder %1 for the ISO images: %2",
            {WithoutTrailingSlashes(isoFolder), std::system_category().message(code)}));
    }
    ::close(fd);

    m_lastProgressLine = 0;
    SetProgress(0);
    StartJob(MkisofsCommand(k), akMkisofs, m_mkisofsJob);
}

bool TMediaBurn::FitMedium(int k)
{
    const int64_t capacity = Options.CapacityMiB * 1048576;
    while (true) {
        TMedium& medium = m_media[static_cast<size_t>(k)];
        bool withDicomdir = false;
        std::vector<std::pair<std::string, std::string>> leftOut; // file and why
        if (Options.IncludeDicomdir) {
            if (!BuildDicomdir(medium, leftOut)) {
                EndRun(false, Text(118));
                return false;
            }
            withDicomdir = fs::exists(AppFolder + "DICOMDIR");
        }
        if (!WriteGraftList(k, medium, withDicomdir)) {
            EndRun(false, m_failure);
            return false;
        }
        WriteMkisofsrc(Options);
        // An image builder that does not count leaves the split's count, which is never below genisoimage's.
        const int64_t measured = MeasureImage(k);
        if (measured <= capacity) {
            if (measured > 0)
                medium.Data.ImageBytes = measured;
            if (!leftOut.empty())
                Memo(Text(5085));
            for (const auto& [file, why] : leftOut) {
                Memo("  " + file);
                Memo("    " + why);
                m_notInDicomdir.push_back(file + ": " + why);
            }
            return true;
        }
        if (medium.Files.size() <= 1) {
            EndRun(false, TooLargeText(k, measured));
            return false;
        }
        // The last files go on to the next medium: as many as the excess needs by the room each takes, or, when
        // fewer, by their share of the count; never the first.
        const size_t count = medium.Files.size();
        size_t byRoom = 0;
        for (int64_t freed = 0; byRoom + 1 < count && freed < measured - capacity; ++byRoom) {
            const TMediumFile& f = medium.Files[count - 1 - byRoom];
            freed += (f.Size + TIsoSpace::kSector - 1) / TIsoSpace::kSector * TIsoSpace::kSector + 256
                + (f.Dicom ? 1024 : 0);
        }
        const auto kept = static_cast<size_t>(static_cast<double>(count) * static_cast<double>(capacity)
            / static_cast<double>(measured));
        const size_t moved = std::clamp(std::min(byRoom, count - std::min(kept, count)), size_t(1), count - 1);
        std::vector<TMediumFile> moving(medium.Files.end() - static_cast<std::ptrdiff_t>(moved), medium.Files.end());
        medium.Files.resize(count - moved);
        for (const TMediumFile& f : moving)
            medium.Data.TotalSize -= f.Size;
        medium.Data.FileCount = static_cast<int32_t>(medium.Files.size());
        Memo(FillTextArgs(Text(5090), {std::to_string(moving.size())}));
        if (k + 1 == static_cast<int>(m_media.size()))
            m_media.emplace_back();
        TMedium& next = m_media[static_cast<size_t>(k) + 1];
        for (TMediumFile& f : moving) {
            // Under its own name again, free on the next medium.
            f.DiscName = fs::path(f.Path).filename().string();
            f.DicomdirId.clear();
            next.Data.TotalSize += f.Size;
        }
        next.Files.insert(next.Files.begin(), moving.begin(), moving.end());
        RenameClashes(next);
        next.Data.FileCount = static_cast<int32_t>(next.Files.size());
        next.Data.ImageBytes = EstimateImage(next);
    }
}

// The DICOM files of the medium get file IDs (their own name upper-cased when it is a free, valid ID, else
// IMnnnnnn) and a DICOMDIR over them in the program folder. The files go under their IDs on the disc, or, when
// they keep their names, under both. dcmmkdir takes only relative IDs, so it reads the files through links of
// those names in a staging folder; the graft list names the files themselves. What the DICOMDIR does not refer to
// (TDicomdir::MakeDicomdir reads it back): `leftOut` names each such file with its reason. A medium without DICOM files gets no
// DICOMDIR. False when one was due and none was made.
bool TMediaBurn::BuildDicomdir(TMedium& medium, std::vector<std::pair<std::string, std::string>>& leftOut)
{
    leftOut.clear();
    std::error_code ec;
    fs::remove(AppFolder + "DICOMDIR", ec);
    std::vector<TMediumFile*> dicom;
    std::set<std::string> taken = {"DICOMDIR", "AUTORUN.INF", "BIN"};
    for (auto& f : medium.Files) {
        f.DicomdirId.clear();
        f.Dicom = IsPart10DicomFile(f.Path);
        if (f.Dicom)
            dicom.push_back(&f);
        // A name kept beside an ID is no ID another file may take.
        if (!f.Dicom || (KeepFileNames && !IsDicomFileIdPart(f.DiscName)))
            taken.insert(UpperCase(f.DiscName));
    }
    if (dicom.empty()) {
        Memo(Text(5087));
        return true;
    }
    // Names that are IDs already keep them; then the others get the free IMnnnnnn in turn. A name kept on the
    // disc is its own ID only as it stands.
    std::vector<std::string> names, paths;
    for (TMediumFile* f : dicom) {
        names.push_back(KeepFileNames && !IsDicomFileIdPart(f->DiscName) ? std::string() : f->DiscName);
        paths.push_back(f->Path);
    }
    const std::vector<std::string> ids = AssignFileIds(names, taken);
    for (size_t i = 0; i < dicom.size(); ++i) {
        if (!KeepFileNames)
            dicom[i]->DiscName = ids[i];
        else if (ids[i] != dicom[i]->DiscName)
            dicom[i]->DicomdirId = ids[i];
    }

    std::string temp = ConfFile ? ConfFile->ToAbsolutePath(ConfFile->GetTemporaryFolder()) : std::string();
    if (temp.empty() || !fs::path(temp).is_absolute())
        temp = AppFolder + (temp.empty() ? "temp/" : temp);
    std::string staging = AddTrailingBackslash(temp) + "dicomdir-staging/";
    std::string error;
    if (!LinkUnderFileIds(staging, ids, paths, false, error)) {
        Memo(error);
        return false;
    }
    if (!MakeDicomdir)
        return false;
    std::string dicomdir = AppFolder + "DICOMDIR";
    TDicomdirBuild built;
    try {
        built = MakeDicomdir(ids, staging, dicomdir);
    } catch (const std::exception& e) { // dcmmkdir missing or not started
        Memo(e.what());
        return false;
    }
    if (!built.CommandLine.empty())
        m_host.commandStarted(built.CommandLine);
    if (!fs::exists(dicomdir))
        return false;
    for (const DicomdirLeftOut& out : built.LeftOut) {
        const auto at = std::find(ids.begin(), ids.end(), out.File);
        const std::string file = at == ids.end() ? out.File : dicom[static_cast<size_t>(at - ids.begin())]->Path;
        leftOut.emplace_back(file + " (" + out.File + ")", out.Reason);
    }
    return true;
}

void TMediaBurn::StartJob(CommandLine command, TActionKind kind, std::shared_ptr<TActionThread>& slot)
{
    // Each job writes into a list of its own, registered with this run as the window to tell.
    m_output = std::make_shared<LogLines>();
    TLogWin::Instance().SetTarget(m_output, this);
    m_host.commandStarted(QuoteCommandLine(command));
    StartActionThread({std::move(command)}, slot, kind, Text(1605), Text(1606), Text(646));
}

std::string TMediaBurn::RefusedFile(int k, const LogLines& lines) const
{
    static const Regex badName("Incorrectly encoded string \\((.*)\\) encountered\\.");
    static const Regex notFound("Invalid node - '(.*)'\\.");
    static const Regex tooLarge("File (.*) is larger than 4GiB-1\\.");
    static const Regex sameJoliet("Error: (.*) have the same Joliet name");
    std::vector<std::string> groups;
    for (const std::string& line : lines) {
        if (sameJoliet.Match(line, groups)) {
            // "A and B": the two files of the medium whose paths make it, whatever " and " the paths hold. Each
            // path that begins the line with " and " after it is looked up with the rest, not every pair built.
            if (k >= 0 && k < static_cast<int>(m_media.size())) {
                const std::vector<TMediumFile>& files = m_media[static_cast<size_t>(k)].Files;
                std::multiset<std::string_view> paths;
                for (const TMediumFile& f : files)
                    paths.insert(f.Path);
                const std::string_view pair = groups[1];
                constexpr std::string_view kAnd = " and ";
                for (const TMediumFile& a : files) {
                    if (!pair.starts_with(a.Path) || !pair.substr(a.Path.size()).starts_with(kAnd))
                        continue;
                    const std::string_view b = pair.substr(a.Path.size() + kAnd.size());
                    if (paths.count(b) > (b == a.Path ? 1u : 0u)) // another file than a
                        return UiText(10152, "genisoimage gives the files %1 and %2 the same Joliet name, which "
                            "keeps the first 64 characters of a name without long Joliet names.", {a.Path, b});
                }
            }
            return std::string(TrimBlanks(line));
        }
        if (badName.Match(line, groups)) {
            // The name it has on the disc: the file of the medium that goes under it.
            std::string file = groups[1];
            if (k >= 0 && k < static_cast<int>(m_media.size()))
                for (const TMediumFile& f : m_media[static_cast<size_t>(k)].Files)
                    if (f.DiscName == groups[1] || f.DicomdirId == groups[1]) {
                        file = f.Path;
                        break;
                    }
            return UiText(9740, "genisoimage does not take the name of the file %1: it is not written in the "
                "character set chosen for the names (%2).", {file, InputCharset()});
        }
        if (notFound.Match(line, groups))
            return UiText(9741, "genisoimage does not find the file %1.", {groups[1]});
        if (tooLarge.Match(line, groups))
            return UiText(9742, "the file %1 is larger than 4 GiB, more than a file may have at this ISO level.",
                {groups[1]});
    }
    return {};
}

std::vector<TLeftOff> TMediaBurn::FilesLeftOutOfImage(int k, const LogLines& lines) const
{
    // genisoimage's words for a file it goes on without, the file's path in the first group.
    static const Regex ignored[] = {Regex("File (.*) is not readable - ignoring"),
        Regex("Unable to stat file (.*) - ignoring and continuing\\."),
        Regex("Unknown file type \\(.*?\\) (.*) - ignoring and continuing\\."),
        Regex("Symlink (.*) ignored - continuing\\.")};
    std::vector<TLeftOff> out;
    if (k < 0 || k >= static_cast<int>(m_media.size()))
        return out;
    std::vector<std::string> groups;
    for (const std::string& line : lines)
        for (const Regex& words : ignored)
            if (words.Match(line, groups))
                for (const TMediumFile& f : m_media[static_cast<size_t>(k)].Files)
                    if (f.Path == groups[1])
                        out.push_back({f.Path, UiText(10151, "genisoimage left it out of the image: %1", {TrimBlanks(line)})});
    return out;
}

void TMediaBurn::DropFilesLeftOutOfImage(int k)
{
    const std::vector<TLeftOff> out = FilesLeftOutOfImage(k, *m_output);
    if (out.empty())
        return;
    TMedium& medium = m_media[static_cast<size_t>(k)];
    Memo(Text(5084));
    for (const TLeftOff& off : out) {
        Memo("  " + ShownPath(off.File) + ": " + off.Reason);
        m_leftOff.push_back(off);
        // Not on the medium, so never recorded as backed up on it.
        std::erase_if(medium.Files, [&](const TMediumFile& f) {
            if (f.Path != off.File)
                return false;
            medium.Data.TotalSize -= f.Size;
            return true;
        });
    }
    medium.Data.FileCount = static_cast<int32_t>(medium.Files.size());
}

std::string TMediaBurn::EndNotice() const
{
    std::string notice;
    if (!m_leftOff.empty()) {
        std::vector<std::string> lines;
        for (const TLeftOff& off : m_leftOff)
            lines.push_back(ShownPath(off.File) + ": " + off.Reason);
        notice = WithFirstLines(
            UiText(10153, "%1 of the files given are on no medium:", {std::to_string(m_leftOff.size())}), lines);
    }
    if (!m_notInDicomdir.empty()) {
        // On the medium, but a reader of the DICOMDIR will not find them.
        notice += (notice.empty() ? "" : "\n\n") +
            WithFirstLines(FillTextArgs(Text(5092), {std::to_string(m_notInDicomdir.size())}), m_notInDicomdir);
    }
    return notice;
}

void TMediaBurn::MkisofsProgress()
{
    static const Regex done("(.*?)\\.(.*?)% done, (.*?)");
    std::vector<std::string> groups;
    for (size_t i = m_lastProgressLine + 1; i < m_output->Count(); ++i) {
        if (done.Match(m_output->Line(i), groups)) {
            int32_t percent = 0;
            if (TryParseInt32(TrimBlanks(groups[1]), percent))
                SetProgress(percent);
            m_lastProgressLine = i;
            return;
        }
    }
}

void TMediaBurn::IsoBuilt()
{
    TMedium& medium = m_media[static_cast<size_t>(m_currentMedium)];
    std::vector<int> codes = m_mkisofsJob ? m_mkisofsJob->ExitCodes() : std::vector<int>{};
    bool failed = codes.empty() || std::any_of(codes.begin(), codes.end(), [](int c) { return c != 0; });
    std::error_code ec;
    const std::string partial = m_partialIso;
    // The image builder wrote into a file that another program deleted meanwhile: that, not its last words.
    if (!failed && !partial.empty() && !fs::exists(fs::symlink_status(partial, ec)))
        return EndRun(false, Text(5080) + " " + UiText(10210, "The file %1, into which the image was being written, "
            "was deleted by another program meanwhile.", {partial}));
    if (failed || partial.empty() || !fs::is_regular_file(partial, ec) || fs::file_size(partial, ec) == 0) {
        std::string why = RefusedFile(m_currentMedium, *m_output);
        if (why.empty())
            why = lastWords(*m_output, Text(1605), Text(1606), Text(646));
        return EndRun(false, Text(5080) + (why.empty() ? "" : " " + why));
    }
    // Never a medium that does not hold its image.
    const int64_t made = static_cast<int64_t>(fs::file_size(partial, ec));
    if (made > Options.CapacityMiB * 1048576)
        return EndRun(false, TooLargeText(m_currentMedium, made));
    // Whole: it takes its name, or, when a file took that name meanwhile, the next free one.
    int code = EEXIST;
    for (int attempt = 0; attempt < 100 && code == EEXIST; ++attempt) {
        if (attempt > 0)
            medium.Data.IsoPath = FreeIsoPath(fs::path(medium.Data.IsoPath).parent_path().string(),
                MediumLabel(m_currentMedium));
        code = RenameWithoutReplacing(partial, medium.Data.IsoPath);
    }
    if (code != 0)
        return EndRun(false, Text(5080) + " " + UiText(9592, "Cannot create file \"%1\". %2",
            {medium.Data.IsoPath, std::system_category().message(code)}));
    m_partialIso.clear();
    DropFilesLeftOutOfImage(m_currentMedium);
    SetProgress(100);
    Memo(Text(5042));
    Memo("");
    // A medium that goes on disc counts as made once written.
    if (BackupRun && MediumBackedUp && !WriteAfterBuild)
        MediumBackedUp(m_currentMedium);
    if (m_currentMedium + 1 < static_cast<int>(m_media.size()))
        return BuildMedium(m_currentMedium + 1);
    if (WriteAfterBuild) {
        SetProgress(0);
        return WriteMedium(1);
    }
    EndRun(true);
}

// ---- Writing the discs -----------------------------------------------------------------------------------

void TMediaBurn::WriteMedium(int m)
{
    if (m < 1)
        return;
    if (m > static_cast<int>(m_media.size()))
        return EndRun(false, Text(5083));
    if (Write.RecorderDevice < 0)
        return EndRun(false, Text(5082));
    m_running = true;
    m_writeMedium = m;
    int interval = WriteTimerInterval(m);
    Memo("");
    Memo(Text(5043));
    Memo("");
    StartJob(CdrecordCommand(m), akCdrecord, m_cdrecordJob);
    m_host.writeTimer(true, interval);
}

void TMediaBurn::TimerTick()
{
    SetProgress(m_progress + 1);
}

void TMediaBurn::MediumWritten()
{
    int m = m_writeMedium;
    int count = static_cast<int>(m_media.size());
    m_host.writeTimer(false, 0);
    std::vector<int> codes = m_cdrecordJob ? m_cdrecordJob->ExitCodes() : std::vector<int>{};
    if (codes.empty() || std::any_of(codes.begin(), codes.end(), [](int c) { return c != 0; })) {
        std::string why = lastWords(*m_output, Text(1605), Text(1606), Text(646));
        return EndRun(false, Text(5081) + (why.empty() ? "" : " " + why));
    }
    if (m == 1 && count > 1) {
        Memo(Text(5074));
        Memo("");
    }
    SetProgress(100);
    Memo(Text(5044));
    Memo("");
    if (BackupRun && MediumBackedUp)
        MediumBackedUp(m - 1);
    WriteAfterBuild = false;
    if (m < count) {
        m_writeMedium = m + 1;
        std::string question = Text(5071) + " " + std::to_string(m + 1) + " " + Text(5072) + std::to_string(count);
        if (m_messages.confirm(question)) {
            SetProgress(0);
            return WriteMedium(m + 1);
        }
        SetProgress(100);
        Memo(Text(5044));
        Memo("");
        Memo(Text(5073));
        Memo("");
    }
    EndRun(true);
}

intptr_t TMediaBurn::handleMessage(WindowMessage msg, intptr_t, intptr_t lParam)
{
    if (!m_running)
        return 0;
    if (msg == WM_MKISOFS_LINE)
        MkisofsProgress();
    else if (msg == WM_JOB_FINISHED && lParam == akMkisofs)
        IsoBuilt();
    else if (msg == WM_JOB_FINISHED && lParam == akCdrecord)
        MediumWritten();
    return 0;
}
