#include "archive/core/BatchSteps.h"

#include "archive/core/uFlashMovie.h"
#include "archive/core/uOrganizeDB.h"
#include "imagefiles/DicomTags.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "platform/FileIo.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using Outcome = BatchFileResult::Outcome;

BatchFileResult skipped()
{
    return {Outcome::Skipped, {}};
}

BatchFileResult stopped()
{
    return {Outcome::Stopped, {}};
}

HeaderValue valuesOf(HeaderSource& header)
{
    return [&header](const std::string& group, const std::string& element) { return header.GetTagValue(group, element); };
}

std::string tagValue(HeaderSource& header, DicomTag tag)
{
    return header.GetTagValue(GroupText(tag), ElementText(tag));
}

// The header was read and is not a DICOMDIR's.
bool readHeader(const std::string& path, HeaderSource& header)
{
    return header.LoadFile(path) && tagValue(header, tags::MediaStorageSopClassUid) != kDicomdirSopClassUid;
}

bool exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Makes the folder with its parents; false when it is not a folder afterwards.
bool makeFolder(const std::string& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

bool isFile(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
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

} // namespace

BatchFileResult OrganizeFile(const std::string& path, HeaderSource& header, const OrganizeRun& run,
                             TOrganizeDB& catalogue)
{
    if (!readHeader(path, header))
        return skipped();
    const HeaderValue value = valuesOf(header);
    const std::string name = OrganizedFileName(run.naming, value, path);
    const std::string folder = OrganizedTargetFolder(run.naming, value, &catalogue, run.destination);
    if (!makeFolder(folder))
        return stopped();
    const std::string target = folder + name;
    BatchFileResult result{Outcome::Done, target};
    std::string error;
    if (run.keepExisting && exists(target))
        result.outcome = Outcome::Skipped;
    else if (!CopyFileAtomically(path, target, error))
        return skipped(); // nothing is recorded for a copy that was not made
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
    if (!engine.Load(path) || !readHeader(path, header))
        return skipped();
    const std::string target = ConversionTarget(path, valuesOf(header), run, catalogue);
    const bool pictures = run.format != ExportFormat::Avi && run.format != ExportFormat::Flash;
    const std::string output = run.format == ExportFormat::Avi     ? target + ".avi"
                               : run.format == ExportFormat::Flash ? target + ".swf"
                                                                   : target;
    if (run.keepExisting && exists(output))
        return skipped();
    if (!makeFolder(pictures ? target : fs::path(target).parent_path().string()))
        return stopped();
    const std::string work = MovieWorkFolder(path);
    if (!RecreateFolder(work))
        return skipped();

    BatchFileResult result{Outcome::Done, output};
    switch (run.format) {
    case ExportFormat::Avi: {
        std::vector<std::string> frames;
        if (!WriteFrameSeries(engine, work, path, frames)) {
            RemoveFolder(work);
            return skipped();
        }
        const FrameTiming timing{tagValue(header, tags::CineRate), tagValue(header, tags::FrameTime)};
        const AviSettings settings = AviSettingsFromConf(output, engine.ImageWidth(), engine.ImageHeight(), timing);
        std::string error;
        if (WriteAviMovie(settings, frames, error) == kAviError)
            return skipped(); // the frames stay in the work folder
        break;
    }
    case ExportFormat::Flash: {
        std::vector<std::string> frames;
        bool made = WriteFrameSeries(engine, work, path, frames) && !frames.empty();
        if (made) {
            TFlashMovie maker(engine.ImageWidth(), run.flashOwner, frames, engine.ImageHeight());
            if (ConfFile->GetVideoFlashFrameRateDcm()) {
                maker.CineRate = tagValue(header, tags::CineRate);
                maker.FrameTime = tagValue(header, tags::FrameTime);
            }
            try {
                made = maker.MakeFlashMovie(output) == 0 && isFile(output);
            } catch (...) {
                RemoveFolder(work);
                throw;
            }
        }
        if (!made)
            result = skipped();
        break;
    }
    case ExportFormat::Jpeg:
    case ExportFormat::Jpeg2000:
    case ExportFormat::Bitmap: {
        const char* extension = run.format == ExportFormat::Jpeg ? ".jpg" : run.format == ExportFormat::Jpeg2000 ? ".jp2" : ".bmp";
        if (!savePictures(engine, target, path, extension))
            result = skipped();
        break;
    }
    }
    RemoveFolder(work);
    return result;
}
