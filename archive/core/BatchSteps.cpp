#include "archive/core/BatchSteps.h"

#include "archive/core/FileMeta.h"

#include "archive/core/uOrganizeDB.h"
#include "imagefiles/DicomTags.h"
#include "imagefiles/RandomAccessFile.h"
#include "frame/core/uFunctions.h"
#include "platform/FileIo.h"
#include "platform/OpenDatabases.h"
#include "platform/UiText.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Outcome = BatchFileResult::Outcome;

BatchFileResult skipped(std::string reason)
{
    return {Outcome::Skipped, {}, std::move(reason)};
}

BatchFileResult stopped()
{
    return {Outcome::Stopped, {}, {}};
}

std::string pathTooLong(const std::string& path)
{
    return UiText(9217, "the path %1 is longer than the system allows.", {path});
}

// Said of a source file, which the list names at the head of the line.
std::string ownPathTooLong()
{
    return UiText(10157, "its path is longer than the system allows.");
}

std::string cannotRead(int code)
{
    return UiText(9786, "the file cannot be read: %1.", {std::generic_category().message(code)});
}

// Several lines of a cause as one line of the list.
std::string oneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

// A cause that a reader or a tool gave for the file, said without its path: the list names the file at the head
// of the line ("reading file: /a/b.dcm" becomes "reading file").
std::string withoutPath(std::string cause, const std::string& path)
{
    if (path.empty())
        return cause;
    for (size_t at = cause.find(path); at != std::string::npos; at = cause.find(path, at)) {
        size_t from = at;
        if (from >= 2 && cause.compare(from - 2, 2, ": ") == 0)
            from -= 2;
        else if (from >= 1 && cause[from - 1] == ' ')
            from -= 1;
        cause.erase(from, at + path.size() - from);
        at = from;
    }
    return cause;
}

HeaderValue valuesOf(HeaderSource& header)
{
    return [&header](const std::string& group, const std::string& element) { return header.GetTagValue(group, element); };
}

std::string tagValue(HeaderSource& header, DicomTag tag)
{
    return header.GetTagValue(GroupText(tag), ElementText(tag));
}

// Why the header gives nothing to work on: it cannot be read, or it is a DICOMDIR's; empty when it was read.
std::string headerRefusal(const std::string& path, HeaderSource& header)
{
    if (!header.LoadFile(path)) {
        const std::string said = withoutPath(header.LoadFailure(), path);
        return said.empty() ? UiText(9783, "no DICOM header can be read from the file.")
                            : UiText(9784, "no DICOM header can be read from the file: %1", {oneLine(said)});
    }
    if (tagValue(header, tags::MediaStorageSopClassUid) == kDicomdirSopClassUid)
        return UiText(9785, "the file is a DICOMDIR.");
    return {};
}

// Why the engine shows no image of the file: what it said of the cause, or that it shows none.
std::string imageRefusal(const ConversionEngine& engine, const std::string& path)
{
    const std::string said = withoutPath(engine.Failure(), path);
    return said.empty() ? UiText(9781, "no image can be shown from the file.")
                        : UiText(9782, "no image can be shown from the file: %1", {oneLine(said)});
}

std::string kept(const std::string& output)
{
    return UiText(9789, "%1 exists already and is kept.", {output});
}

bool exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Makes the folder with its parents: the system's error when it is no folder afterwards, none when it is.
std::error_code madeFolder(const std::string& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::error_code check;
    if (fs::is_directory(folder, check))
        return {};
    return ec ? ec : std::make_error_code(std::errc::not_a_directory);
}

// Makes the folder with its parents; false when it is not a folder afterwards.
bool makeFolder(const std::string& folder)
{
    return !madeFolder(folder);
}

// The file at `target` is the source's instance: the catalogue recorded it so, or its meta information names
// the instance, or it holds the very bytes of the source.
bool holdsInstance(const std::string& target, const std::string& source, const std::string& uid,
                   TOrganizeDB& catalogue)
{
    if (!uid.empty()) {
        if (std::optional<std::string> recorded = catalogue.RecordedSopInstanceUid(target))
            return *recorded == uid;
        if (ReadFileMetaValue(target, kMediaStorageSopInstanceUid) == uid)
            return true;
    }
    std::error_code ec;
    if (fs::file_size(target, ec) != fs::file_size(source, ec) || ec)
        return false;
    const std::optional<std::string> a = ReadWholeFile(target), b = ReadWholeFile(source);
    return a && b && *a == *b;
}

// The name of the copy in `folder`: `name` unless a different instance holds it, else the first "name_N" that
// is free or holds the instance.
std::string copyName(const std::string& folder, const std::string& name, const std::string& source,
                     const std::string& uid, TOrganizeDB& catalogue)
{
    for (int n = 0;; ++n) {
        const std::string suffix = n == 0 ? std::string() : "_" + std::to_string(n);
        const std::string candidate = ShortenedName(name, kMaxOrganizeNameBytes - suffix.size()) + suffix;
        if (!exists(folder + candidate) || holdsInstance(folder + candidate, source, uid, catalogue))
            return candidate;
    }
}

// Saves every frame of the engine as a picture in `folder`; false at the first frame not written.
bool savePictures(ConversionEngine& engine, const std::string& folder, const std::string& path, std::string_view extension)
{
    const int count = engine.FrameCount();
    for (int i = 1; i <= count; ++i)
        if (!engine.SaveFrame(i, ConvertedFramePath(folder, path, i, extension)))
            return false;
    return true;
}

// A frame the engine did not save, with what it said of it.
std::string frameRefusal(const ConversionEngine& engine, const std::string& path)
{
    const std::string said = withoutPath(engine.Failure(), path);
    return said.empty() ? UiText(9781, "no image can be shown from the file.") : oneLine(said);
}

} // namespace

std::string OpenSourceFile(const std::string& path, RandomAccessFile& file, struct stat* status)
{
    if (path.size() >= PATH_MAX)
        return ownPathTooLong();
    // Looked at before it is opened: opening a pipe or a device may wait for ever, or do something.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENAMETOOLONG ? ownPathTooLong() : cannotRead(errno);
    if (!S_ISREG(st.st_mode))
        return UiText(9787, "it is no file but a folder, a device, a pipe or a socket.");
    if (std::string why = OpenFoundFile(path, file); !why.empty())
        return why;
    if (status)
        *status = st;
    return {};
}

std::string OpenFoundFile(const std::string& path, RandomAccessFile& file)
{
    errno = 0;
    if (file.open(path))
        return {};
    // A database this process holds can be read, but only through SQLite (OpenDatabases.h): it stays unopened.
    if (IsOpenDatabaseFile(path))
        return {};
    if (errno == ENAMETOOLONG)
        return ownPathTooLong();
    // Opened, but found no plain file: it was put in place of the one found meanwhile.
    return errno != 0 ? cannotRead(errno) : UiText(9787, "it is no file but a folder, a device, a pipe or a socket.");
}

std::string UnreadableSourceReason(const std::string& path)
{
    RandomAccessFile file;
    return OpenSourceFile(path, file);
}

BatchFileResult OrganizeFile(const std::string& path, HeaderSource& header, const OrganizeRun& run,
                             TOrganizeDB& catalogue)
{
    if (std::string reason = UnreadableSourceReason(path); !reason.empty())
        return skipped(std::move(reason));
    if (std::string reason = headerRefusal(path, header); !reason.empty())
        return skipped(std::move(reason));
    const HeaderValue value = valuesOf(header);
    const std::string folder = OrganizedTargetFolder(run.naming, value, &catalogue, run.destination);
    if (const std::error_code ec = madeFolder(folder)) {
        // A path longer than the system allows is this file's; any other refusal stops the run.
        if (ec == std::errc::filename_too_long)
            return skipped(pathTooLong(folder));
        return stopped();
    }
    const std::string target =
        folder + copyName(folder, OrganizedFileName(run.naming, value, path), path, tagValue(header, tags::SopInstanceUid), catalogue);
    BatchFileResult result{Outcome::Done, target, {}};
    std::string error;
    if (run.keepExisting && exists(target))
        result = skipped(kept(target));
    else if (!CopyFileAtomically(path, target, error))
        return skipped(error); // nothing is recorded for a copy that was not made
    catalogue.ImportXml(target, header.XmlPath());
    return result;
}

const std::vector<std::string>& ExportFormatNames()
{
    static const std::vector<std::string> names = {"AVI", "Flash", "JPEG", "JPEG2000", "Bitmap"};
    return names;
}

std::optional<ExportFormat> ExportFormatOf(std::string_view name)
{
    const std::vector<std::string>& names = ExportFormatNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (name == names[i])
            return static_cast<ExportFormat>(i);
    return std::nullopt;
}

std::string ConversionTarget(const std::string& path, const HeaderValue& value, const ConversionRun& run,
                             TOrganizeDB* catalogue)
{
    if (!run.organize)
        return AddTrailingBackslash(run.destination) + fs::path(path).filename().string();
    return OrganizedTargetFolder(run.naming, value, catalogue, run.destination) +
           OrganizedFileName(run.naming, value, path);
}

std::string ConvertedFramePath(const std::string& folder, const std::string& sourcePath, int frame,
                               std::string_view extension)
{
    char number[16];
    std::snprintf(number, sizeof number, "%.3d", frame);
    return AddTrailingBackslash(folder) + FileNameNoExt(sourcePath) + "-" + number + std::string(extension);
}

BatchFileResult ConvertFile(const std::string& path, ConversionEngine& engine, HeaderSource& header,
                            const ConversionRun& run, TOrganizeDB* catalogue)
{
    if (std::string reason = UnreadableSourceReason(path); !reason.empty())
        return skipped(std::move(reason));
    // A file gives an image when the engine shows at least one frame of some size. When the engine does not say
    // why it shows none, the header may (a DICOMDIR, a file that is no DICOM file).
    if (!engine.Load(path) || engine.FrameCount() < 1 || engine.ImageWidth() < 1 || engine.ImageHeight() < 1) {
        std::string reason = engine.Failure().empty() ? headerRefusal(path, header) : std::string();
        return skipped(reason.empty() ? imageRefusal(engine, path) : std::move(reason));
    }
    if (std::string reason = headerRefusal(path, header); !reason.empty())
        return skipped(std::move(reason));
    const std::string target = ConversionTarget(path, valuesOf(header), run, catalogue);
    const bool pictures = run.format != ExportFormat::Avi && run.format != ExportFormat::Flash;
    const std::string output = run.format == ExportFormat::Avi     ? target + ".avi"
                               : run.format == ExportFormat::Flash ? target + ".swf"
                                                                   : target;
    if (run.keepExisting && exists(output))
        return skipped(kept(output));
    if (!makeFolder(pictures ? target : fs::path(target).parent_path().string()))
        return stopped();
    const std::string work = MovieWorkFolder(path);
    if (!RecreateFolder(work))
        return skipped(UiText(9790, "the work folder %1 cannot be made.", {work}));

    BatchFileResult result{Outcome::Done, output, {}};
    switch (run.format) {
    case ExportFormat::Avi:
    case ExportFormat::Flash: {
        const MovieRequest request{
            .kind = run.format == ExportFormat::Avi ? MovieKind::Avi : MovieKind::Flash,
            .imagePath = path,
            .workFolder = work,
            .movie = output,
            .width = engine.ImageWidth(),
            .height = engine.ImageHeight(),
            .timing = [&] { return FrameTimingOf(valuesOf(header)); },
            .flashOwner = run.flashOwner,
            .movieStarts = {},
            .aviProgress = {},
        };
        MovieResult made;
        try {
            made = MakeMovie(engine, request);
        } catch (...) {
            RemoveFolder(work);
            throw;
        }
        if (made.outcome == MovieResult::Outcome::MovieNotWritten && request.kind == MovieKind::Avi)
            return skipped(oneLine(made.reason)); // the frames stay in the work folder
        if (made.outcome == MovieResult::Outcome::MovieNotWritten)
            result = skipped(oneLine(made.reason));
        else if (made.outcome != MovieResult::Outcome::Written)
            result = skipped(frameRefusal(engine, path));
        break;
    }
    case ExportFormat::Jpeg:
    case ExportFormat::Jpeg2000:
    case ExportFormat::Bitmap: {
        const char* extension = run.format == ExportFormat::Jpeg ? ".jpg" : run.format == ExportFormat::Jpeg2000 ? ".jp2" : ".bmp";
        if (!savePictures(engine, target, path, extension))
            result = skipped(frameRefusal(engine, path));
        break;
    }
    }
    RemoveFolder(work);
    return result;
}
