#pragma once
// The one-file steps of the file organizer and the batch converter, without their windows: the windows hand
// in the header of the file (a hidden header editor) and, for the converter, the image engine that shows and
// saves its frames (the preview basket's).
//
// Organizing copies a DICOM file into its patient, study and series folder below the destination and records
// the copy in the destination's catalogue. Converting writes an image file's frames as an AVI or Flash movie or
// as one picture per frame, into the destination or, organized, into the file's folder there.
#include "archive/core/MovieExport.h"
#include "archive/core/OrganizeRules.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class MessageReceiver;
class RandomAccessFile;
class TOrganizeDB;
struct stat;

// The header of one file, as a hidden header editor reads it.
class HeaderSource {
public:
    virtual ~HeaderSource() = default;
    // Reads the file's top-level header; false when the file gave none.
    virtual bool LoadFile(const std::string& path) = 0;
    // Why the last LoadFile gave no header, as its reader said it; empty when it said nothing.
    virtual std::string LoadFailure() const = 0;
    // A value by group and element in upper-case hexadecimal ("0010", "0010"); empty when absent.
    virtual std::string GetTagValue(const std::string& group, const std::string& element) = 0;
    // The XML file dcm2xml wrote for the last load.
    virtual std::string XmlPath() const = 0;
};

// The image engine that shows and saves the frames of the file being converted.
class ConversionEngine : public FrameSource {
public:
    // Loads the file quietly; false when it cannot be shown.
    virtual bool Load(const std::string& path) = 0;
    // Why the last Load or SaveFrame failed, as the engine said it; empty when it said nothing.
    virtual std::string Failure() const = 0;
    // The size of the image in pixels.
    virtual int ImageWidth() const = 0;
    virtual int ImageHeight() const = 0;
};

// The Media Storage SOP Class UID (0002,0002) of a DICOMDIR.
inline constexpr const char* kDicomdirSopClassUid = "1.2.840.10008.1.3.10";

// What became of one file: done (copied, converted) with its output, skipped with its reason, or the run must
// stop because the target folder cannot be made (text 5503).
struct BatchFileResult {
    enum class Outcome { Done, Skipped, Stopped };
    Outcome outcome = Outcome::Skipped;
    std::string output; // the copy; the movie; the folder of the pictures
    std::string reason; // why a file was skipped
};

// Why the file cannot be read as a source, in a text of the skipped list; empty when it can: it is gone, the
// system refuses it (its permissions, a path longer than the system allows) or it is no regular file (a
// folder, a device, a pipe, a socket, which are never opened). The list names the file: the reason does not.
std::string UnreadableSourceReason(const std::string& path);
// The same, with the file then open in `file` (opened once; a database this process holds is left unopened) and,
// when `status` is given, what it was found to be.
std::string OpenSourceFile(const std::string& path, RandomAccessFile& file, struct stat* status = nullptr);
// Opens into `file` a file that a walk of its folder found to be a plain file (FoundFile::plain), without looking
// at it again; else says why it cannot be read, as UnreadableSourceReason does. A database this process holds is
// readable but left unopened (OpenDatabases.h).
std::string OpenFoundFile(const std::string& path, RandomAccessFile& file);

struct OrganizeRun {
    OrganizeTemplate naming;
    std::string destination; // ending in '/'
    bool keepExisting = false;
};

// Copies the file into its folder (made when missing) as OrganizedFileName, over an existing copy of the same
// instance unless `keepExisting`; then records the copy, or the kept file, with the header's XML in the
// catalogue. A name that a different instance holds is never overwritten: the copy takes the first free name
// "NAME_N" (or the one that holds its own instance). Skipped, each with its reason: files that cannot be read
// (UnreadableSourceReason), files without a readable header, DICOMDIR files, kept files and copies the system
// refuses (a path longer than the system allows among them).
BatchFileResult OrganizeFile(const std::string& path, HeaderSource& header, const OrganizeRun& run,
                             TOrganizeDB& catalogue);

// The export formats, as the converter's list names them.
enum class ExportFormat { Avi, Flash, Jpeg, Jpeg2000, Bitmap };
// "AVI", "Flash", "JPEG", "JPEG2000", "Bitmap".
const std::vector<std::string>& ExportFormatNames();
std::optional<ExportFormat> ExportFormatOf(std::string_view name);

struct ConversionRun {
    ExportFormat format = ExportFormat::Avi;
    std::string destination; // ending in '/'
    bool organize = false;
    OrganizeTemplate naming;
    // A file whose output (the movie, the folder of its pictures) exists already is skipped.
    bool keepExisting = false;
    // Where jpeg2swf's output lines go besides the maker's list; may be none.
    MessageReceiver* flashOwner = nullptr;
};

// The path the outputs of a file are named from (without the movie's extension): destination + the source's
// name with its extension; organized, the file's target folder (catalogue lookups first) + OrganizedFileName.
std::string ConversionTarget(const std::string& path, const HeaderValue& value, const ConversionRun& run,
                             TOrganizeDB* catalogue);
// Picture `frame` (from 1) of a file: folder + "/" + the source's name without extension + "-" + the number
// with three digits + the extension.
std::string ConvertedFramePath(const std::string& folder, const std::string& sourcePath, int frame,
                               std::string_view extension);

// Converts one file: loaded by the engine, its header read (a DICOMDIR is skipped), the target built and its
// folder made, the frames saved through the work folder (MovieWorkFolder). A movie is T + ".avi" or T + ".swf";
// pictures go into the folder T. Not converted, so skipped with its reason: a file that cannot be read
// (UnreadableSourceReason), that the engine cannot show or that shows no frame, whose header the header
// editor cannot read, a kept output, a work folder that cannot be made, a frame not saved, an AVI the writer
// failed (its work folder with the frames stays), jpeg2swf ending with an error or writing nothing. Throws
// what the Flash maker throws.
BatchFileResult ConvertFile(const std::string& path, ConversionEngine& engine, HeaderSource& header,
                            const ConversionRun& run, TOrganizeDB* catalogue);
