#pragma once
// What the movie exports share, whether an image window or the batch conversion gives the frames: the work
// folder and its frame series, the AVI writer's settings from the VIDEO section, the header's Frame Time and
// Cine Rate, writing a list of pictures as an AVI movie, and the whole sequence from frames to movie (MakeMovie).
#include "platform/AviWriter.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class MessageReceiver;

// The header's Cine Rate (0018,0040) and Frame Time (0018,1063) texts; empty when absent.
struct FrameTiming {
    std::string CineRate;
    std::string FrameTime;
};

// The two values as the header of the image, read when the image was loaded, answers them by group and element
// in upper-case hexadecimal ("0018", "1063"). The file itself is not read again: it may have gone since.
FrameTiming FrameTimingOf(const std::function<std::string(const std::string& group, const std::string& element)>& header);

// The AVI frame time in milliseconds. From the header when `fromHeader`: the Frame Time rounded (half to
// even), else 1000 / the Cine Rate rounded; a value that is empty, no number, not above 0 or 0 once rounded
// counts as absent. Otherwise, and when both are absent, `setting`, or `fallback` when it is not above 0.
int AviFrameTime(bool fromHeader, const FrameTiming& timing, int setting, int fallback);
// "Highest" 10000, "Very High" 9000, "High" 8000, "Medium" 6000, "Low" 4000, anything else 10000.
int AviQuality(std::string_view name);
// The quality names, best first.
const std::vector<std::string>& AviQualityNames();
// None for "No Compression"; otherwise the first four characters as the codec's code.
std::string AviCodecOf(std::string_view compression);
// "0" 1 bit, "1" 4 bits, "2" 8 bits, "3" 24 bits, "4" 32 bits; anything else 24 bits.
AviPixelFormat AviPixelFormatOf(std::string_view index);
// The writer's settings for a movie at `movie` (no temporary file: WriteAviMovie builds the movie in the
// temporary folder) of frames `frameWidth` x `frameHeight` from the VIDEO section (ConfFile): the size the
// percentages frame-width and frame-height of the frame's, truncated; the frame time as AviFrameTime gives it;
// stretch, on-the-fly compression, sound track, quality, codec and pixel format.
AviSettings AviSettingsFromConf(const std::string& movie, int frameWidth, int frameHeight, const FrameTiming& timing);

// The work folder of an image's frame series: the absolute temporary folder + the image's file name without
// extension + "_TMP".
std::string MovieWorkFolder(const std::string& imagePath);
// Frame `frame` (from 1) of the series: the work folder + "/" + the image's name without extension + "-" +
// the number with three digits + ".jpg".
std::string MovieFramePath(const std::string& workFolder, const std::string& imagePath, int frame);
// Empties and removes the folder, then creates it (with its missing parents); false when it is not there
// afterwards.
bool RecreateFolder(const std::string& folder);
// Empties and removes the folder; what cannot go stays.
void RemoveFolder(const std::string& folder);

// Where the frames of a series come from.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual int FrameCount() const = 0;
    // Shows frame `frame` (from 1) and saves it as a JPEG file at `path`; false when the file was not written
    // (the source has told the user why).
    virtual bool SaveFrame(int frame, const std::string& path) = 0;
};

// Writes every frame of the source into the work folder, in order; their paths in `frames`. False at the first
// frame that was not written.
bool WriteFrameSeries(FrameSource& source, const std::string& workFolder, const std::string& imagePath,
                      std::vector<std::string>& frames);

// Writes the pictures (JPEG or bitmap files), in order, as the movie the settings describe; `progress` hears
// the frame count after each frame. The movie is built in the program's temporary folder (the settings'
// TempFileName is not used) and reaches settings.FileName only when whole, so the chosen folder never holds a
// part of it, however the writing ends. 0, or kAviError with the reason (the file and what went wrong) in
// `error`; a failed movie leaves no file.
uint32_t WriteAviMovie(const AviSettings& settings, const std::vector<std::string>& pictures, std::string& error,
                       const std::function<void(int frames)>& progress = {});

// ---- From the frames of an image to a movie -------------------------------------------------------------------

enum class MovieKind { Avi, Flash };

struct MovieRequest {
    MovieKind kind = MovieKind::Avi;
    std::string imagePath;     // the image of the frames: names the frame series
    std::string workFolder;    // made beforehand (RecreateFolder): the series is written there
    std::string movie;         // the file to write
    int width = 0, height = 0; // a frame's size in pixels
    // The header's Cine Rate and Frame Time, asked for once the frames are written: for an AVI always, for a
    // Flash movie when the VIDEO section takes its rate from the header.
    std::function<FrameTiming()> timing;
    MessageReceiver* flashOwner = nullptr;        // where jpeg2swf's output lines go besides the maker's list
    std::function<void()> movieStarts;            // the series is whole: the movie is written next
    std::function<void(int frames)> aviProgress;  // the frames the AVI writer has written so far
};

struct MovieResult {
    enum class Outcome {
        Written,
        FramesNotWritten, // a frame was not written (the source has told why), or a Flash movie had none
        MovieNotWritten,  // the AVI writer failed or jpeg2swf wrote no movie: `reason` says why
    };
    Outcome outcome = Outcome::Written;
    std::string reason;
};

// Writes the frames of the source as a series into the request's work folder, then the movie of them: an AVI
// with the VIDEO section's settings (AviSettingsFromConf, WriteAviMovie), or a Flash movie by jpeg2swf
// (TFlashMovie). The work folder is left as it is: the caller removes it. Throws what the Flash maker throws.
MovieResult MakeMovie(FrameSource& frames, const MovieRequest& request);
