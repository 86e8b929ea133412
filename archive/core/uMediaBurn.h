#pragma once
// Disc authoring: a set of files written to CD or DVD, or into ISO image files, one medium after the other.
//
// A run splits the files into media by the capacity of the medium type, writes one graft list per medium
// (AppFolder + "pathlist-K.txt"), builds each medium's ISO image with mkisofs (Debian's genisoimage) and, when
// discs are wanted, writes the images one after the other with cdrecord (wodim), asking before each disc after
// the first. A medium may carry a DICOMDIR of its DICOM files and, with autorun, the disc viewer: autorun.inf at
// the root and the program folder's discviewer folder (KX_Preview with its libraries) as /bin, with the icon.
//
// TMediaBurn is the run without its window. The authoring dialog holds one and shows what it reports through
// TMediaBurnHost; the automatic runs (the archive backup at start, the network window after a receiving session)
// go through the same dialog, hidden, with StartAutomaticRun. Each step starts from the end of the job before it
// (WM_JOB_FINISHED), on the GUI thread. The main window gets WM_BURN_STARTED as every run begins and, when a run
// ends well or an automatic run ends at all, WM_BURN_FINISHED (and closes the dialog).
#include "archive/core/IsoSpace.h"
#include "archive/core/uMediaBurnConstant.h"
#include "archive/core/uMediaBurnDevice.h"
#include "archive/core/uDicomdir.h"
#include "frame/core/uActionThread.h"
#include "frame/core/uLogWindow.h"
#include "platform/MessageSink.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class TConfFile;

// One medium of a run.
struct TFileListData {
    int64_t TotalSize = 0;  // bytes of its files
    int32_t FileCount = 0;
    std::string IsoPath;    // its ISO image, once the build has begun
    int64_t ImageBytes = 0; // what its image takes: counted at the split, measured once its DICOMDIR is made
};

// One file of a medium: where it is and its name at the root of the disc.
struct TMediumFile {
    std::string Path;
    std::string DiscName;
    int64_t Size = 0;
    bool Dicom = false;     // a DICOM file with meta information, for the medium's DICOMDIR
    std::string DicomdirId; // the file ID the DICOMDIR names it by, as a second name of the same data on the
                            // disc; empty when there is none (its disc name is its ID, or it is in no DICOMDIR)
};

struct TMedium {
    std::vector<TMediumFile> Files;
    TFileListData Data;
};

// A file given to a run that is on none of its media, and why.
struct TLeftOff {
    std::string File;   // its path
    std::string Reason;
    bool operator==(const TLeftOff&) const = default;
};

// What goes on the discs: the project settings of the dialog, and of the automatic runs' settings.
struct TMediaBurnOptions {
    int64_t CapacityMiB = 700;  // of the medium type
    std::string Label = "New";  // the volume label, at most 32 characters
    bool IncludeDicomdir = true;
    bool Autorun = true;
    int IsoLevelIndex = 0;      // 0..3: ISO 9660 level 1..4
    int CharsetIndex = -1;      // into IsoCharsetNames(); outside it: the system's entry
    int IsoFormatIndex = 0;     // 0 data, 1 multi-session
    bool Joliet = true;
    bool JolietLongNames = true;
    bool Udf = false;
    std::string Publisher, Preparer, System, VolumeSet, Copyright, Abstract, Bibliographic;
};

// How the discs are written: the recorder settings of the dialog.
struct TWriteOptions {
    int RecorderDevice = -1; // the device index of the chosen recorder; -1: there is none
    TListItem Speed;         // the chosen item of TDeviceManager::FillWriteSpeeds; empty text: none
    int WriteModeCode = -1;  // 0 SAO, 1 TAO, 2 TAO without pre-gap, 3 RAW/R96R, 4 RAW/R16, 5 RAW/R96P; -1 none
    bool Eject = true;
    bool Simulate = false;
    bool BufferProtection = true;
    bool PadTracks = true;
    bool Fixate = true;
    std::string FifoSizeMiB = "4";
};

// An automatic run as its settings describe it: the options, whether it is the archive's backup (each medium
// built is then recorded), whether discs are written after the images are built, the folder the images go into,
// for a backup the archive's number of its first medium, and whether an instance goes on the media once only
// (the received files: a second file of an instance received twice stays off).
struct TAutomaticRun {
    TMediaBurnOptions Options;
    bool BackupRun = false;
    bool WriteAfterBuild = false;
    std::string IsoFolder;
    int FirstMediumNumber = -1;
    bool OneFilePerInstance = false;
};

// The result of building a DICOMDIR over a medium's DICOM files.
struct TDicomdirBuild {
    uint32_t ExitCode = 0;
    std::vector<DicomdirLeftOut> LeftOut; // the files (as named in the call) that are not in the DICOMDIR, and why
    std::string CommandLine;              // the command that ran, as the log shows it
};
// Builds the DICOMDIR at `dicomdirPath` over `files`, names relative to `baseFolder`, deleting one already there.
using TDicomdirMaker = std::function<TDicomdirBuild(const std::vector<std::string>& files,
    const std::string& baseFolder, const std::string& dicomdirPath)>;

// What the dialog shows of a run.
class TMediaBurnHost {
public:
    virtual ~TMediaBurnHost() = default;
    // A line of the output memo (may be empty).
    virtual void memoLine(const std::string& text) = 0;
    // The progress bar, 0 to 100.
    virtual void progress(int position) = 0;
    // The write progress: while on, TimerTick is due every `intervalMs` milliseconds.
    virtual void writeTimer(bool on, int intervalMs) = 0;
    // The run ended; `message` says why when it did not succeed, and what the user was warned of at the end of
    // one that did (empty when nothing): the files that are on no medium (TMediaBurn::LeftOff) and those that
    // are not in their medium's DICOMDIR, each with why. Called before WM_BURN_FINISHED is sent.
    virtual void runEnded(bool succeeded, const std::string& message) = 0;
    // A command line the run starts or runs, as the log shows it.
    virtual void commandStarted(const std::string& shown) {}
};

// The size of a project as the dialog shows it.
struct TProjectSize {
    std::string SizeText;    // "12.35 MiB (12949340 Bytes)"
    std::string ContentText; // "3 File"
    int MediaNeeded = 1;
};

class TMediaBurn final : public MessageReceiver {
public:
    // `devices` has been scanned; it and `host` outlive the run.
    TMediaBurn(TMediaBurnHost& host, MessageSink& messages, const TDeviceManager& devices);
    // An image being built stops, and what it wrote goes; other jobs still running go on (a disc being written
    // is not cut); neither this nor its host hears of them any more.
    ~TMediaBurn() override;
    TMediaBurn(const TMediaBurn&) = delete;
    TMediaBurn& operator=(const TMediaBurn&) = delete;

    TMediaBurnOptions Options;
    TWriteOptions Write;
    bool BackupRun = false;       // each medium built is recorded through MediumBackedUp
    bool WriteAfterBuild = false; // the images are written to discs once all are built
    // The files keep their names on the discs (the automatic runs: the archive and the network window find
    // them by name); with a DICOMDIR each DICOM file then also goes under its file ID, the same data twice named.
    // Otherwise the DICOM files of a medium with a DICOMDIR go under their file IDs only.
    bool KeepFileNames = false;
    std::string IsoFolder;        // where the images go, ending in '/'
    // The number of the first medium, which every medium's label and image name carry (the archive's medium
    // numbers of a backup); -1: a set of several media is numbered from 0, a single medium not at all.
    int FirstMediumNumber = -1;
    // Called in a backup run when medium k (from 0) has been made: its ISO image built, or, when discs are
    // written, the disc written.
    std::function<void(int medium)> MediumBackedUp;
    // Builds the DICOMDIR of a medium: TDicomdir::MakeDicomdir (dcmmkdir) unless replaced; without one a medium
    // that should have a DICOMDIR fails (text 118).
    TDicomdirMaker MakeDicomdir;

    // ---- The two commands of the dialog, over the basket's paths ---------------------------------------
    // Writes discs: the images go to the temporary folder. Needs a recorder.
    void BurnDisks(const std::vector<std::string>& paths);
    // Makes the ISO images in `folder`.
    void CreateIsoImages(const std::vector<std::string>& paths, const std::string& folder);
    // An automatic run over `names` in `baseFolder`: takes the run's settings, splits and builds the first
    // medium. False (and the run ended) when no medium came of the split.
    bool StartAutomaticRun(const TAutomaticRun& run, const std::string& baseFolder,
        const std::vector<std::string>& names);

    // ---- The steps -------------------------------------------------------------------------------------
    // Splits the files into media and writes their graft lists; false when no medium came of it (the reason
    // is in Failure()). Files that cannot be read (UnreadableSourceReason: gone, refused, no plain file) or whose
    // path holds a line break are left off, named with why (LeftOff). A file given twice (the same file, by any
    // path) goes on once, and with OneFilePerInstance so does an instance (its Media Storage SOP Instance UID). Each
    // medium takes files while its image, as genisoimage will make it (TIsoSpace: the sectors of the files,
    // the directories, the viewer, a room for the DICOMDIR), stays within the capacity; a file that no medium
    // can hold stops the split before any medium is made, named with its size and a medium's room.
    bool SplitBasketIntoMedia(const std::vector<std::string>& paths);
    bool SplitIntoMedia(const std::string& baseFolder, const std::vector<std::string>& names);
    // Builds the image of medium k: its DICOMDIR, the graft list, .mkisofsrc and the mkisofs job. Before the
    // job, genisoimage counts the image (-print-size); when it would exceed the capacity, the last files move on
    // to the next medium (a new one after the last) until it does not. The image is written under a temporary
    // name beside its own (FileIo's, so that a later run deletes what a killed program left) and takes its name
    // only once genisoimage has made it whole; otherwise it goes. The folder of the images is made when missing.
    void BuildMedium(int k);
    // Writes medium m (from 1) with cdrecord.
    void WriteMedium(int m);
    // The write timer's tick: the bar advances by one.
    void TimerTick();

    bool Running() const { return m_running; }
    // The files given to the run that are on none of its media, each with why, in the order given: left off at
    // the split, and those genisoimage left out of an image it made.
    const std::vector<TLeftOff>& LeftOff() const { return m_leftOff; }
    const std::vector<TMedium>& Media() const { return m_media; }
    int Progress() const { return m_progress; }
    const std::string& Failure() const { return m_failure; }
    // The output lines of the job started last.
    const std::shared_ptr<LogLines>& OutputLines() const { return m_output; }

    // ---- What the steps build, from the current options -------------------------------------------------
    // The image goes to the temporary name of medium k's image while it is built, else to its own.
    CommandLine MkisofsCommand(int k) const;
    // The name of the character set genisoimage reads the file names in (-input-charset).
    std::string InputCharset() const;
    // Why genisoimage did not make medium k's image, when its output `lines` name a file it refused: a name it
    // cannot write in Joliet from the input character set, a file it cannot find, a file too large for the ISO
    // level, two files it would give one Joliet name (both named). The file is named by its path (genisoimage
    // gives a name on the disc). Empty when no line does.
    std::string RefusedFile(int k, const LogLines& lines) const;
    CommandLine CdrecordCommand(int m) const;
    // Milliseconds per step of the write progress of medium m (from 1).
    int WriteTimerInterval(int m) const;
    // The names of a medium, one rule for every run. The volume label is the label without control characters,
    // cut to the 32 bytes ISO 9660 has room for (at a character's boundary), with "-N" when the medium has the
    // number N (>= 0). The image is named after its volume label, with '/' and '\' as plain characters ('-')
    // and a leading '.' kept visible, in `folder`; a file that exists already is never replaced: the name then
    // gets " (2)", " (3)" ...
    static std::string VolumeLabel(const std::string& label, int number);
    static std::string IsoFileName(const std::string& volumeLabel);
    static std::string FreeIsoPath(const std::string& folder, const std::string& volumeLabel);
    // The number medium k of this run carries (see FirstMediumNumber), and its volume label.
    int MediumNumber(int k) const;
    std::string MediumLabel(int k) const;
    // A path as one line of a list: each line break in it written as \n (or \r).
    static std::string ShownPath(const std::string& path);
    // "/NAME=PATH" with '\' and '=' escaped on both sides.
    static std::string GraftLine(const std::string& discName, const std::string& path);
    // The path cdrecord is given: the absolute path.
    static std::string ToCygwinPath(const std::string& path);
    // The graft list of medium k and the settings file mkisofs reads.
    static std::string GraftListPath(int k);
    static std::string MkisofsrcPath();
    static void WriteMkisofsrc(const TMediaBurnOptions& options);
    // What autorun adds to a medium: autorun.inf, the icon and the discviewer folder, in bytes.
    static int64_t ViewerSize();
    // The layout of the images the options make, and the room of a medium before its files: the viewer with
    // autorun, the DICOMDIR's entry with one.
    static TIsoLayout IsoLayoutOf(const TMediaBurnOptions& options);
    TIsoSpace EmptyMediumSpace() const;
    // The room kept for the DICOMDIR of a medium with `dicomFiles` DICOM files (none without).
    static int64_t DicomdirAllowance(int dicomFiles);
    // The sectors genisoimage counts for medium k as the options, graft list and .mkisofsrc stand now
    // (-print-size), in bytes; -1 when it gave no count.
    int64_t MeasureImage(int k) const;
    static TProjectSize CalculateSize(int64_t totalBytes, int fileCount, int64_t capacityMiB);
    // The write modes of a drive's supported modes (TDeviceManager::GetSupportedModes), each with its code
    // (TWriteOptions::WriteModeCode): SAO, TAO and TAO without pre-gap, RAW/R96R, RAW/R16, RAW/R96P.
    static TListItems WriteModes(const std::string& supportedModes);

    // The automatic runs' settings: the backup's (LocalDB) and the network window's (Storescp). Throw
    // ConversionError when a number among them is not one.
    static TAutomaticRun BackupRunSettings(const TConfFile& conf);
    static TAutomaticRun ReceivedFilesRunSettings(const TConfFile& conf);

    intptr_t handleMessage(WindowMessage msg, intptr_t wParam, intptr_t lParam) override;

private:
    struct Candidate {
        std::string path;
        std::string shown; // as the caller named it
    };
    bool Split(const std::vector<Candidate>& files);
    // A run begins: nothing of the last one is left, and the host hears of it.
    void BeginRun(bool automatic);
    // The files of medium k that genisoimage, as its output `lines` say, left out of the image it made (a file it
    // could not read or look at, or of a kind it does not take), each with its line.
    std::vector<TLeftOff> FilesLeftOutOfImage(int k, const LogLines& lines) const;
    // The files of medium k that genisoimage left out go from the medium, and are named.
    void DropFilesLeftOutOfImage(int k);
    // What the user is told at the end of a run that made its media, beside a failure: the files left off, then
    // those not in their DICOMDIR; empty when there are none.
    std::string EndNotice() const;
    // A name for a file at the root that no other takes (compared upper-cased) and the disc keeps for none of
    // its own: the later ones become name_2.ext, name_3.ext ...
    static std::string UniqueDiscName(const std::string& name, const std::set<std::string>& taken);
    // Gives the medium's files, in order, names that do not clash.
    static void RenameClashes(TMedium& medium);
    // The entries of a file on a medium: its name, or its file ID, or both (see KeepFileNames).
    void AddToSpace(TIsoSpace& space, const TMediumFile& file) const;
    // The room the medium's image takes.
    int64_t EstimateImage(const TMedium& medium) const;
    // Puts medium k's files under their names and its DICOMDIR in place, and makes genisoimage's count of its
    // image fit the capacity; false (the run ended) when that cannot be.
    bool FitMedium(int k);
    bool BuildDicomdir(TMedium& medium, std::vector<std::pair<std::string, std::string>>& leftOut);
    bool WriteGraftList(int k, const TMedium& medium, bool withDicomdir);
    void StartJob(CommandLine command, TActionKind kind, std::shared_ptr<TActionThread>& slot);
    // Deletes the image being built, if any.
    void DropPartialIso();
    // The folder of the images, made when missing: false (the run ended, saying why) when it cannot be. The
    // images that killed runs left half built in it go.
    bool PrepareIsoFolder(const std::string& folder);
    void IsoBuilt();
    void MediumWritten();
    void MkisofsProgress();
    void EndRun(bool succeeded, const std::string& failure = {});
    void Memo(const std::string& text) { m_host.memoLine(text); }
    void SetProgress(int position);
    std::string Text(int id) const;
    // Medium k's image of `bytes` bytes is larger than the medium.
    std::string TooLargeText(int k, int64_t bytes) const;

    TMediaBurnHost& m_host;
    MessageSink& m_messages;
    const TDeviceManager& m_devices;
    std::vector<TMedium> m_media;
    std::shared_ptr<LogLines> m_output;
    std::shared_ptr<TActionThread> m_mkisofsJob, m_cdrecordJob;
    size_t m_lastProgressLine = 0;
    int m_progress = 0;
    int m_currentMedium = 0;
    int m_writeMedium = -1;
    bool m_running = false;
    bool m_automatic = false;
    bool m_oneFilePerInstance = false;
    // The image being built, under its temporary name beside its own; empty while none is.
    std::string m_partialIso;
    std::string m_failure;
    // The files of the run's media that are not in their medium's DICOMDIR, each as "PATH (ID): reason".
    std::vector<std::string> m_notInDicomdir;
    std::vector<TLeftOff> m_leftOff;
};
