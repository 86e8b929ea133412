/*
 * Turns an image's frames into a movie: MakeMovie has WriteFrameSeries save each frame as a
 * numbered JPEG (MovieFramePath) in the work folder. For an AVI it then builds the writer's
 * settings from ConfFile (AviSettingsFromConf with AviFrameTime, AviQuality, AviCodecOf,
 * AviPixelFormatOf), and WriteAviMovie writes them into a temporary file that is moved to the
 * chosen path. For a Flash movie it hands the pictures to TFlashMovie. The request's timing is
 * asked for only after every frame is written, and movieStarts is called just before the movie
 * itself is written.
 */
#include "archive/core/MovieExport.h"

#include "archive/core/DicomXml.h"
#include "archive/core/uFlashMovie.h"
#include "frame/core/TemporaryFolder.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uDicomObject.h"
#include "frame/core/uFunctions.h"
#include "imagefiles/DicomTags.h"
#include "imageview/engine/PictureFile.h"
#include "platform/BesideCopy.h"
#include "platform/Numbers.h"
#include "platform/UiText.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A header value in milliseconds: a number above 0 that is not 0 once rounded.
std::optional<int> milliseconds(double value)
{
    // Written as a negation so that NaN, for which every comparison is false, is rejected too.
    if (!(value > 0))
        return std::nullopt;
    // A value such as 0.4 rounds to 0 and so counts as absent, like a value not above 0.
    const int32_t ms = RoundToInt32(value);
    return ms > 0 ? std::optional<int>(ms) : std::nullopt;
}

} // namespace

FrameTiming ReadFrameTiming(const std::string& imageFile)
{
    FrameTiming timing;
    // A file that IsImageFile accepts is not read as a DICOM header: both texts stay empty.
    if (IsImageFile(imageFile))
        return timing;
    try {
        TDicomObject header(imageFile, nullptr);
        // The header is turned into XML in a fresh temporary file named after the image, read, and
        // removed again, whether or not the reading succeeded.
        const std::string xml = NewTemporaryFile(FileNameNoExt(imageFile) + "_timing", ".xml");
        const uint32_t exitCode = header.ConvertToXml(xml);
        DicomXmlRead read;
        if (exitCode == 0)
            read = ReadDicomXml(xml);
        std::error_code ec;
        fs::remove(xml, ec);
        // `read` keeps its default when the conversion failed, so the exit code is checked again
        // before its entries are used.
        if (exitCode == 0 && read.problem == DicomXmlProblem::None) {
            timing.CineRate = read.entries.Find(TagText(tags::CineRate)).value_or("");
            timing.FrameTime = read.entries.Find(TagText(tags::FrameTime)).value_or("");
        }
    } catch (const std::exception&) { // no dcm2xml: the header gives nothing
    }
    return timing;
}

int AviFrameTime(bool fromHeader, const FrameTiming& timing, int setting, int fallback)
{
    if (fromHeader) {
        double value = 0;
        // Frame Time wins; Cine Rate is tried only when Frame Time is absent or unusable.
        if (TryParseDouble(timing.FrameTime, value))
            if (const std::optional<int> ms = milliseconds(value))
                return *ms;
        // The check for a value above 0 keeps 1000 / value from dividing by zero; Cine Rate 25
        // gives 1000 / 25 = 40 ms.
        if (TryParseDouble(timing.CineRate, value) && value > 0)
            if (const std::optional<int> ms = milliseconds(1000 / value))
                return *ms;
    }
    // For example, setting 0 and fallback 1000 give 1000; setting 80 gives 80.
    return setting > 0 ? setting : fallback;
}

const std::vector<std::string>& AviQualityNames()
{
    static const std::vector<std::string> names = {"Highest", "Very High", "High", "Medium", "Low"};
    return names;
}

int AviQuality(std::string_view name)
{
    // Parallel to AviQualityNames: the entry at the same index is that name's quality.
    constexpr int qualities[] = {10000, 9000, 8000, 6000, 4000};
    const std::vector<std::string>& names = AviQualityNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (name == names[i])
            return qualities[i];
    return 10000;
}

std::string AviCodecOf(std::string_view compression)
{
    // The first codec in the list means no compression and gives an empty code; a text shorter
    // than four characters is kept whole, since substr stops at its end.
    return compression == AviWriter::CodecList().front() ? std::string() : std::string(compression.substr(0, 4));
}

AviPixelFormat AviPixelFormatOf(std::string_view index)
{
    constexpr AviPixelFormat formats[] = {AviPixelFormat::Bits1, AviPixelFormat::Bits4, AviPixelFormat::Bits8,
                                          AviPixelFormat::Bits24, AviPixelFormat::Bits32};
    int32_t i = -1;
    // `i` stays -1 when parsing fails, and the range check keeps the array index valid: "3" gives
    // 24 bits, "7" or "x" falls back to 24 bits.
    return TryParseInt32(index, i) && i >= 0 && i <= 4 ? formats[i] : AviPixelFormat::Bits24;
}

AviSettings AviSettingsFromConf(const std::string& movie, int frameWidth, int frameHeight, const FrameTiming& timing)
{
    // The setting's default text gives the fallback frame time; when it is no number, 1000 ms
    // stays.
    int32_t fallback = 1000;
    TryParseInt32(settings::VideoFrameTime.fallback, fallback);
    AviSettings s;
    s.FileName = movie;
    // The width setting is a percentage of the frame's: 50 of 640 pixels gives 320, and a
    // fractional result such as 320.8 is truncated to 320.
    s.Width = static_cast<int>(TruncToInt64(ConfFile->GetVideoFrameWidth() / 100.0 * frameWidth));
    s.Height = static_cast<int>(TruncToInt64(ConfFile->GetVideoFrameHeight() / 100.0 * frameHeight));
    s.FrameTime = AviFrameTime(ConfFile->GetVideoFrameTimeDcm(), timing, ConfFile->GetVideoFrameTime(), fallback);
    s.Stretch = ConfFile->GetVideoStretch();
    s.OnTheFlyCompression = ConfFile->GetVideoOnFlyComp();
    s.WavFileName = ConfFile->GetVideoWaveFile();
    s.Quality = AviQuality(ConfFile->GetVideoCompQuality());
    s.Codec = AviCodecOf(ConfFile->GetVideoCompression());
    s.PixelFormat = AviPixelFormatOf(ConfFile->GetVideoPixelFormat());
    return s;
}

std::string MovieWorkFolder(const std::string& imagePath)
{
    return ConfFile->ToAbsolutePath(ConfFile->GetTemporaryFolder()) + FileNameNoExt(imagePath) + "_TMP";
}

std::string MovieFramePath(const std::string& workFolder, const std::string& imagePath, int frame)
{
    char number[16];
    // "%.3d" pads with zeros to at least three digits: 7 gives "007", while 1234 stays "1234".
    std::snprintf(number, sizeof number, "%.3d", frame);
    return workFolder + "/" + FileNameNoExt(imagePath) + "-" + number + ".jpg";
}

bool RecreateFolder(const std::string& folder)
{
    // Removing first means no frame of an earlier series stays among the new ones.
    RemoveFolder(folder);
    std::error_code ec;
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

void RemoveFolder(const std::string& folder)
{
    std::error_code ec;
    // symlink_status keeps a link to a folder from being followed, so its target is not emptied;
    // the folder goes only when EmptyFolder succeeded.
    if (fs::is_directory(fs::symlink_status(folder, ec)) && EmptyFolder(folder))
        fs::remove(folder, ec);
}

bool WriteFrameSeries(FrameSource& source, const std::string& workFolder, const std::string& imagePath,
                      std::vector<std::string>& frames)
{
    frames.clear();
    const int count = source.FrameCount();
    // Frames are numbered from 1, as SaveFrame expects; on a failure `frames` holds only the
    // frames written before it.
    for (int i = 1; i <= count; ++i) {
        std::string path = MovieFramePath(workFolder, imagePath, i);
        if (!source.SaveFrame(i, path))
            return false;
        frames.push_back(std::move(path));
    }
    return true;
}

namespace {

// Writes the movie at settings.FileName itself.
uint32_t writeAvi(const AviSettings& settings, const std::vector<std::string>& pictures, std::string& error,
                  const std::function<void(int frames)>& progress)
{
    AviWriter writer(settings);
    writer.OnProgress = progress;
    if (writer.InitVideo() != 0) {
        error = writer.LastError();
        return kAviError;
    }
    for (const std::string& path : pictures) {
        RgbImage picture;
        if (!ReadPictureFile(path, picture, error))
            return kAviError; // the writer removes what it began
        // Each frame is added at the size of its own picture.
        if (writer.AddFrame(picture.width, picture.height, picture.pixels) != 0) {
            error = writer.LastError();
            return kAviError;
        }
    }
    if (writer.FinalizeVideo() != 0) {
        error = writer.LastError();
        return kAviError;
    }
    return 0;
}

} // namespace

uint32_t WriteAviMovie(const AviSettings& settings, const std::vector<std::string>& pictures, std::string& error,
                       const std::function<void(int frames)>& progress)
{
    // Built whole in the program's temporary folder (which the next start empties): the chosen folder receives
    // the finished movie only, by a rename, or across file systems through a copy beside it that is renamed
    // into place.
    AviSettings work = settings;
    try {
        // A temporary file that cannot be made ends the export with its reason, before anything is
        // written.
        work.FileName = NewTemporaryFile("~AWTemp", ".avi");
    } catch (const std::exception& e) {
        error = e.what();
        return kAviError;
    }
    // The writer's own temporary file is the work file itself, so no second file is made.
    work.TempFileName = work.FileName;
    if (writeAvi(work, pictures, error, progress) != 0) {
        ::unlink(work.FileName.c_str());
        return kAviError;
    }
    // The finished movie reaches the chosen path only through MoveFileInto; if that fails, the
    // work file is removed as well.
    if (!MoveFileInto(work.FileName, settings.FileName, CopyJournalFolder(), error)) {
        ::unlink(work.FileName.c_str());
        return kAviError;
    }
    return 0;
}

MovieResult MakeMovie(FrameSource& frames, const MovieRequest& request)
{
    using Outcome = MovieResult::Outcome;
    std::vector<std::string> pictures;
    // An AVI may go on with no frames, but a Flash movie with none counts as frames not written.
    if (!WriteFrameSeries(frames, request.workFolder, request.imagePath, pictures) ||
        (request.kind == MovieKind::Flash && pictures.empty()))
        return {Outcome::FramesNotWritten, {}};
    if (request.kind == MovieKind::Avi) {
        // Timing is read only now, after the whole series was written.
        const AviSettings settings = AviSettingsFromConf(request.movie, request.width, request.height, request.timing());
        if (request.movieStarts)
            request.movieStarts();
        std::string error;
        if (WriteAviMovie(settings, pictures, error, request.aviProgress) == kAviError)
            return {Outcome::MovieNotWritten, error};
        return {};
    }
    TFlashMovie maker(request.width, request.flashOwner, pictures, request.height);
    // The Flash maker gets the header's timing only when the VIDEO section asks for the header's
    // rate.
    if (ConfFile->GetVideoFlashFrameRateDcm()) {
        const FrameTiming timing = request.timing();
        maker.CineRate = timing.CineRate;
        maker.FrameTime = timing.FrameTime;
    }
    if (request.movieStarts)
        request.movieStarts();
    const uint32_t exitCode = maker.MakeFlashMovie(request.movie);
    std::error_code ec;
    // Exit code 0 alone is not enough: the movie must also exist as a regular file.
    if (exitCode != 0 || !fs::is_regular_file(request.movie, ec))
        return {Outcome::MovieNotWritten,
                !maker.LastLine().empty()
                    ? maker.LastLine()
                    : UiText(9598, "%1 ended with exit code %2.", {"jpeg2swf", std::to_string(exitCode)})};
    return {};
}
