/*
 * Declares the settings object that reads and writes conf.ini, plus the one text id it needs for
 * its own notice. Each named Get/Set pair goes through the get/set templates, which choose
 * ReadBool, ReadInteger or ReadText (or the matching writer) at compile time from the key's stored
 * form. The caller's value type therefore follows the key table in SettingsKeys.h. Beside the
 * file, the object holds the loaded text table, the language list and the recent-files list as
 * members. Changing Lang has no effect on the texts until LoadLanguage runs again, because
 * LangText reads only the member table.
 */
#pragma once
// The settings of KX_Viewer over conf.ini in the program folder, and the user-visible texts of the current
// language. Nothing is cached: every getter reads the file and every setter writes it at once, so nothing has
// to be saved at the end. The recent-files list and the language list are read once, at creation.
// GUI thread only.
#include "frame/core/SettingsKeys.h"
#include "platform/IniFile.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Only a pointer to the sink is held, so a declaration is enough here and the header does not pull
// in the sink's definition.
class MessageSink;

// A class rather than free functions because a few pieces of state outlive single calls: the text
// table, the language and recent-file lists, and the flag that keeps the not-writable notice to
// one showing.
class TConfFile {
public:
    // `folder` is the program folder; a missing trailing '/' is added. A missing conf.ini is no error:
    // getters give their defaults and the first setter makes the file. `messages` hears, once, that
    // conf.ini cannot be written; it may be set later (the program has no message boxes before its
    // application object exists).
    explicit TConfFile(std::string folder, MessageSink* messages = nullptr);
    ~TConfFile();
    // Copying is refused because each copy would hold its own m_mru and rewrite [MRU] from it. An
    // AddMru on one copy would then overwrite what the other had added. Declaring the copy
    // constructor also suppresses the implicit move, so the object cannot be moved either: keep it
    // in one place and pass it by pointer or reference.
    TConfFile(const TConfFile&) = delete;
    TConfFile& operator=(const TConfFile&) = delete;

    // Only the pointer changes, nullptr included; m_toldNotWritable keeps its state, so installing
    // a new sink does not re-arm a notice that was already given.
    void SetMessageSink(MessageSink* messages) { m_messages = messages; }
    // The program folder, ending in '/'.
    const std::string& Folder() const { return m_folder; }
    // The full path of conf.ini as the IniFile member holds it; the folder part is the same text
    // Folder() returns.
    const std::string& FileName() const { return m_ini.path(); }

    // Text table: the section named by Lang, read anew by LoadLanguage. An id the section lacks, or holds
    // empty, gives the text the program ships for that language (or for the default one); an id the program
    // does not ship either gives an empty text. While this object exists it is also the text source of the
    // code below the windows (UiText).
    void LoadLanguage();
    // Looks the id up in m_texts, whose std::less<> comparator accepts the string_view directly,
    // so no temporary std::string is built for the search. The result is returned by value, so it
    // stays valid after a later LoadLanguage replaces the table.
    std::string LangText(std::string_view id) const;
    // The number is turned into its decimal text, so LangText(9100) and
    // LangText(kTextSettingsNotSaved) find the same entry; a negative id becomes text such as
    // "-5", which a section can also hold.
    std::string LangText(int id) const { return LangText(std::to_string(id)); }

    // The [Language] section: section name = display name, in file order.
    int LanguageCount() const { return static_cast<int>(m_languages.size()); }
    // Index i counts in file order, the same order LanguageIdOf walks, so entry i of a list built
    // from these names matches entry i of the file.
    std::string LanguageName(int i) const;                   // display name of entry i; empty out of range
    // Compares against the section-name half of each entry, not the display name; use it to turn
    // the current Lang value into a list position.
    int LanguageIndexOf(std::string_view name) const;         // by section name, case ignored; -1 when absent
    // The reverse of LanguageName: it maps a chosen display name back to the section name, which
    // is what the Lang setting and LoadLanguage use. With two sections showing the same display
    // name, only the later one can be reached this way; with an empty list, the fallback is still
    // returned.
    std::string LanguageIdOf(std::string_view display) const; // the last entry showing `display`, else "Lang01"

    // Recent files, newest first, kept in [MRU] as file0, file1, ...
    int MruCount() const { return static_cast<int>(m_mru.size()); }
    // Index 0 is the most recently added path.
    std::string MruFile(int i) const; // empty out of range
    // Puts the path first. When the list already holds exactly ImagesMru entries (ImagesMru above 0) its last
    // entry is dropped; a longer list is not trimmed. An ImagesMru that is not a number reads as its default
    // "0", no bound. A path that cannot be kept in the file (a line break) is not added.
    void AddMru(const std::string& path);
    // Drops every entry equal to the path (case counts) and rewrites [MRU].
    void RemoveMru(const std::string& path);

    // The folder last used by the file dialogs of one purpose ("open-image", "export-picture" ...), kept in
    // [LastFolders] under the purpose as an absolute path; empty when none was kept.
    std::string GetLastFolder(std::string_view purpose) const;
    // Written at once, like every setter; the next GetLastFolder for the same purpose reads it
    // back from the file.
    void SetLastFolder(std::string_view purpose, const std::string& folder);

    // Path rules, while UseRelativePath is on: ToRelativePath drops the program folder from the front of a
    // path (only there, case counting); ToAbsolutePath puts it in front of a relative path and leaves an
    // absolute one alone. Both return the path as it is while the flag is off. ToAbsolutePath adds a trailing
    // '/' to a non-empty result.
    std::string ToRelativePath(const std::string& path) const;
    // Worked example with folder "/opt/app/": "img" and "img/" both become "/opt/app/img/", and
    // "/data/x" becomes "/data/x/". Because the slash is added to any non-empty result, this suits
    // folder paths; a file name would come back with a '/' after it.
    std::string ToAbsolutePath(const std::string& path) const;

    // Any setting of the key table by its definition; the named accessors below are these with the type of
    // the key's stored form. A read or write of the wrong type throws std::logic_error.
    bool ReadBool(const settings::Key& key) const;
    // The result is a fixed 32-bit integer, matching the int32_t accessors of the [VIDEO] group.
    int32_t ReadInteger(const settings::Key& key) const;
    // Most numeric-looking settings (timeouts, ports, PDU sizes, qualities) use this text form, so
    // their callers parse the returned text themselves.
    std::string ReadText(const settings::Key& key) const;
    // Writers apply the key's check: a value it refuses writes nothing; Minutes and PositiveSize throw
    // ConversionError for a text that is not a number.
    void WriteBool(const settings::Key& key, bool value);
    void WriteInteger(const settings::Key& key, int32_t value);
    // Takes a string_view, so literals and substrings can be passed without building a
    // std::string.
    void WriteText(const settings::Key& key, std::string_view value);

    // K is a reference template parameter, so it must name a key with static storage, such as an
    // entry of the settings table. The return type is deduced per key: if constexpr discards the
    // other branches, leaving bool, int32_t or std::string. Boolean forms are tested first, so any
    // form isBoolean accepts is read as bool, whatever else it might look like.
    template <const settings::Key& K>
    auto get() const
    {
        // isBoolean must be usable in a constant expression here, because the branch is chosen at
        // compile time.
        if constexpr (settings::isBoolean(K.form))
            return ReadBool(K);
        else if constexpr (K.form == settings::Stored::Integer)
            return ReadInteger(K);
        else
            return ReadText(K);
    }

    // The parameter type comes from settings::ValueOf of the key's form, so a named setter passes
    // a bool, an int32_t or a string_view without any run-time type choice. A value of another
    // type either converts by the usual C++ rules or stops the build.
    template <const settings::Key& K>
    void set(settings::ValueOf<K.form> value)
    {
        // The check fires only when set is instantiated for that key, so a read-only key such as
        // the one behind GetHelpFile compiles as long as nobody calls set for it.
        static_assert(K.check != settings::Check::NoSetter, "this setting is read only");
        // The same isBoolean-first order as get, so a key is always written in the same form it is
        // read.
        if constexpr (settings::isBoolean(K.form))
            WriteBool(K, value);
        else if constexpr (K.form == settings::Stored::Integer)
            WriteInteger(K, value);
        else
            WriteText(K, value);
    }

    // 0 for "1", 1 for "2", 2 for "4", 3 for anything else.
    int GetImagesForPageIndex() const;

    // [INI]
    std::string GetImagesMru() const { return get<settings::ImagesMru>(); }
    // This text sets the MRU bound that AddMru reads; storing a non-number removes the bound,
    // because AddMru then reads it as "0".
    void SetImagesMru(std::string_view v) { set<settings::ImagesMru>(v); }
    bool GetUseRelativePath() const { return get<settings::UseRelativePath>(); }
    // Changes how ToRelativePath and ToAbsolutePath behave from their next call on; paths already
    // stored stay in whatever form they were written.
    void SetUseRelativePath(bool v) { set<settings::UseRelativePath>(v); }
    bool GetFileLog() const { return get<settings::FileLog>(); }
    void SetFileLog(bool v) { set<settings::FileLog>(v); }
    std::string GetFileLogName() const { return get<settings::FileLogName>(); }
    // Paired with SetFileLog, which only switches file logging; this holds the name separately and
    // is kept even while logging is off.
    void SetFileLogName(std::string_view v) { set<settings::FileLogName>(v); }
    bool GetLoadPreview() const { return get<settings::LoadPreview>(); }
    void SetLoadPreview(bool v) { set<settings::LoadPreview>(v); }
    bool GetLoadDrawingChronology() const { return get<settings::LoadDrawingChronology>(); }
    void SetLoadDrawingChronology(bool v) { set<settings::LoadDrawingChronology>(v); }
    bool GetLoadGraphicFilters() const { return get<settings::LoadGraphicFilters>(); }
    void SetLoadGraphicFilters(bool v) { set<settings::LoadGraphicFilters>(v); }
    bool GetLoadEchocardiographic() const { return get<settings::LoadEchocardiographic>(); }
    void SetLoadEchocardiographic(bool v) { set<settings::LoadEchocardiographic>(v); }
    bool GetLoadDataDictionary() const { return get<settings::LoadDataDictionary>(); }
    void SetLoadDataDictionary(bool v) { set<settings::LoadDataDictionary>(v); }
    bool GetLoadNetDicomService() const { return get<settings::LoadNetDicomService>(); }
    void SetLoadNetDicomService(bool v) { set<settings::LoadNetDicomService>(v); }
    bool GetLoadDatabase() const { return get<settings::LoadDatabase>(); }
    void SetLoadDatabase(bool v) { set<settings::LoadDatabase>(v); }
    std::string GetTemporaryFolder() const { return get<settings::TemporaryFolder>(); }
    void SetTemporaryFolder(std::string_view v) { set<settings::TemporaryFolder>(v); }
    std::string GetImagesForPage() const { return get<settings::ImagesForPage>(); }
    // The value GetImagesForPageIndex maps to a position; only the texts "1", "2" and "4" get
    // their own positions.
    void SetImagesForPage(std::string_view v) { set<settings::ImagesForPage>(v); }
    bool GetUSRegionCalibrationOpen() const { return get<settings::USRegionCalibrationOpen>(); }
    void SetUSRegionCalibrationOpen(bool v) { set<settings::USRegionCalibrationOpen>(v); }
    std::string GetLang() const { return get<settings::Lang>(); }
    // Writes only the section name; the loaded texts stay as they are until LoadLanguage is
    // called, so a language switch needs both calls, in this order.
    void SetLang(std::string_view v) { set<settings::Lang>(v); }
    std::string GetTimeout() const { return get<settings::Timeout>(); }
    void SetTimeout(std::string_view v) { set<settings::Timeout>(v); }
    // Read only: no setter is declared, and set<> on its key is meant to be stopped by the
    // NoSetter static_assert.
    std::string GetHelpFile() const { return get<settings::HelpFile>(); }
    std::string GetJpegQuality() const { return get<settings::JpegQuality>(); }
    void SetJpegQuality(std::string_view v) { set<settings::JpegQuality>(v); }
    std::string GetFlashCompQuality() const { return get<settings::FlashCompQuality>(); }
    void SetFlashCompQuality(std::string_view v) { set<settings::FlashCompQuality>(v); }
    std::string GetLoginPassPhrase() const { return get<settings::LoginPassPhrase>(); }
    void SetLoginPassPhrase(std::string_view v) { set<settings::LoginPassPhrase>(v); }

    // [LocalDB]
    std::string GetLocalDbImagesFolder() const { return get<settings::LocalDbImagesFolder>(); }
    void SetLocalDbImagesFolder(std::string_view v) { set<settings::LocalDbImagesFolder>(v); }
    bool GetLocalDbIndexImages() const { return get<settings::LocalDbIndexImages>(); }
    void SetLocalDbIndexImages(bool v) { set<settings::LocalDbIndexImages>(v); }
    bool GetLocalDbIndexImagesRemote() const { return get<settings::LocalDbIndexImagesRemote>(); }
    void SetLocalDbIndexImagesRemote(bool v) { set<settings::LocalDbIndexImagesRemote>(v); }
    std::string GetLocalDbMaxDim() const { return get<settings::LocalDbMaxDim>(); }
    void SetLocalDbMaxDim(std::string_view v) { set<settings::LocalDbMaxDim>(v); }
    std::string GetLocalDbThreshold() const { return get<settings::LocalDbThreshold>(); }
    void SetLocalDbThreshold(std::string_view v) { set<settings::LocalDbThreshold>(v); }
    bool GetLocalDbThresholdActive() const { return get<settings::LocalDbThresholdActive>(); }
    void SetLocalDbThresholdActive(bool v) { set<settings::LocalDbThresholdActive>(v); }
    bool GetLocalDbThresholdActiveIso() const { return get<settings::LocalDbThresholdActiveIso>(); }
    void SetLocalDbThresholdActiveIso(bool v) { set<settings::LocalDbThresholdActiveIso>(v); }
    bool GetLocalDbSearchMedia() const { return get<settings::LocalDbSearchMedia>(); }
    void SetLocalDbSearchMedia(bool v) { set<settings::LocalDbSearchMedia>(v); }
    std::string GetLocalDbBackupFolder() const { return get<settings::LocalDbBackupFolder>(); }
    void SetLocalDbBackupFolder(std::string_view v) { set<settings::LocalDbBackupFolder>(v); }
    bool GetLocalDbBackupIncludeDicomdir() const { return get<settings::LocalDbBackupIncludeDicomdir>(); }
    void SetLocalDbBackupIncludeDicomdir(bool v) { set<settings::LocalDbBackupIncludeDicomdir>(v); }
    bool GetLocalDbBackupAutorun() const { return get<settings::LocalDbBackupAutorun>(); }
    void SetLocalDbBackupAutorun(bool v) { set<settings::LocalDbBackupAutorun>(v); }
    std::string GetLocalDbBackupLabel() const { return get<settings::LocalDbBackupLabel>(); }
    void SetLocalDbBackupLabel(std::string_view v) { set<settings::LocalDbBackupLabel>(v); }
    std::string GetLocalDbBackupIsoLevel() const { return get<settings::LocalDbBackupIsoLevel>(); }
    void SetLocalDbBackupIsoLevel(std::string_view v) { set<settings::LocalDbBackupIsoLevel>(v); }
    std::string GetLocalDbBackupIsoCharset() const { return get<settings::LocalDbBackupIsoCharset>(); }
    void SetLocalDbBackupIsoCharset(std::string_view v) { set<settings::LocalDbBackupIsoCharset>(v); }
    std::string GetLocalDbBackupIsoFormat() const { return get<settings::LocalDbBackupIsoFormat>(); }
    void SetLocalDbBackupIsoFormat(std::string_view v) { set<settings::LocalDbBackupIsoFormat>(v); }
    bool GetLocalDbBackupJoliet() const { return get<settings::LocalDbBackupJoliet>(); }
    void SetLocalDbBackupJoliet(bool v) { set<settings::LocalDbBackupJoliet>(v); }
    bool GetLocalDbBackupJolietLongNames() const { return get<settings::LocalDbBackupJolietLongNames>(); }
    void SetLocalDbBackupJolietLongNames(bool v) { set<settings::LocalDbBackupJolietLongNames>(v); }
    bool GetLocalDbBackupUdf() const { return get<settings::LocalDbBackupUdf>(); }
    void SetLocalDbBackupUdf(bool v) { set<settings::LocalDbBackupUdf>(v); }
    std::string GetLocalDbBackupPublisher() const { return get<settings::LocalDbBackupPublisher>(); }
    void SetLocalDbBackupPublisher(std::string_view v) { set<settings::LocalDbBackupPublisher>(v); }
    std::string GetLocalDbBackupPreparer() const { return get<settings::LocalDbBackupPreparer>(); }
    void SetLocalDbBackupPreparer(std::string_view v) { set<settings::LocalDbBackupPreparer>(v); }
    std::string GetLocalDbBackupSystem() const { return get<settings::LocalDbBackupSystem>(); }
    void SetLocalDbBackupSystem(std::string_view v) { set<settings::LocalDbBackupSystem>(v); }
    std::string GetLocalDbBackupVolumeSet() const { return get<settings::LocalDbBackupVolumeSet>(); }
    void SetLocalDbBackupVolumeSet(std::string_view v) { set<settings::LocalDbBackupVolumeSet>(v); }
    std::string GetLocalDbBackupCopyright() const { return get<settings::LocalDbBackupCopyright>(); }
    void SetLocalDbBackupCopyright(std::string_view v) { set<settings::LocalDbBackupCopyright>(v); }
    std::string GetLocalDbBackupAbstract() const { return get<settings::LocalDbBackupAbstract>(); }
    void SetLocalDbBackupAbstract(std::string_view v) { set<settings::LocalDbBackupAbstract>(v); }
    std::string GetLocalDbBackupBibliographic() const { return get<settings::LocalDbBackupBibliographic>(); }
    void SetLocalDbBackupBibliographic(std::string_view v) { set<settings::LocalDbBackupBibliographic>(v); }

    // [VIDEO]
    int32_t GetVideoFlashFrameRate() const { return get<settings::VideoFlashFrameRate>(); }
    void SetVideoFlashFrameRate(int32_t v) { set<settings::VideoFlashFrameRate>(v); }
    bool GetVideoFrameTimeDcm() const { return get<settings::VideoFrameTimeDcm>(); }
    void SetVideoFrameTimeDcm(bool v) { set<settings::VideoFrameTimeDcm>(v); }
    int32_t GetVideoFlashMovieWidth() const { return get<settings::VideoFlashMovieWidth>(); }
    void SetVideoFlashMovieWidth(int32_t v) { set<settings::VideoFlashMovieWidth>(v); }
    int32_t GetVideoFlashMovieHeight() const { return get<settings::VideoFlashMovieHeight>(); }
    void SetVideoFlashMovieHeight(int32_t v) { set<settings::VideoFlashMovieHeight>(v); }
    bool GetVideoFlashFitMovie() const { return get<settings::VideoFlashFitMovie>(); }
    void SetVideoFlashFitMovie(bool v) { set<settings::VideoFlashFitMovie>(v); }
    std::string GetVideoFlashVersion() const { return get<settings::VideoFlashVersion>(); }
    void SetVideoFlashVersion(std::string_view v) { set<settings::VideoFlashVersion>(v); }
    bool GetVideoFlashOpenMovie() const { return get<settings::VideoFlashOpenMovie>(); }
    void SetVideoFlashOpenMovie(bool v) { set<settings::VideoFlashOpenMovie>(v); }
    bool GetVideoFlashFrameRateDcm() const { return get<settings::VideoFlashFrameRateDcm>(); }
    void SetVideoFlashFrameRateDcm(bool v) { set<settings::VideoFlashFrameRateDcm>(v); }
    int32_t GetVideoFrameWidth() const { return get<settings::VideoFrameWidth>(); }
    void SetVideoFrameWidth(int32_t v) { set<settings::VideoFrameWidth>(v); }
    int32_t GetVideoFrameHeight() const { return get<settings::VideoFrameHeight>(); }
    void SetVideoFrameHeight(int32_t v) { set<settings::VideoFrameHeight>(v); }
    int32_t GetVideoFrameTime() const { return get<settings::VideoFrameTime>(); }
    void SetVideoFrameTime(int32_t v) { set<settings::VideoFrameTime>(v); }
    std::string GetVideoPixelFormat() const { return get<settings::VideoPixelFormat>(); }
    void SetVideoPixelFormat(std::string_view v) { set<settings::VideoPixelFormat>(v); }
    std::string GetVideoCompression() const { return get<settings::VideoCompression>(); }
    void SetVideoCompression(std::string_view v) { set<settings::VideoCompression>(v); }
    std::string GetVideoCompQuality() const { return get<settings::VideoCompQuality>(); }
    void SetVideoCompQuality(std::string_view v) { set<settings::VideoCompQuality>(v); }
    bool GetVideoOnFlyComp() const { return get<settings::VideoOnFlyComp>(); }
    void SetVideoOnFlyComp(bool v) { set<settings::VideoOnFlyComp>(v); }
    bool GetVideoStretch() const { return get<settings::VideoStretch>(); }
    void SetVideoStretch(bool v) { set<settings::VideoStretch>(v); }
    std::string GetVideoWaveFile() const { return get<settings::VideoWaveFile>(); }
    void SetVideoWaveFile(std::string_view v) { set<settings::VideoWaveFile>(v); }
    bool GetVideoOpenVideo() const { return get<settings::VideoOpenVideo>(); }
    void SetVideoOpenVideo(bool v) { set<settings::VideoOpenVideo>(v); }

    // [Echoscu]
    std::string GetEchoscuAet() const { return get<settings::EchoscuAet>(); }
    void SetEchoscuAet(std::string_view v) { set<settings::EchoscuAet>(v); }
    std::string GetEchoscuAec() const { return get<settings::EchoscuAec>(); }
    void SetEchoscuAec(std::string_view v) { set<settings::EchoscuAec>(v); }
    std::string GetEchoscuPeer() const { return get<settings::EchoscuPeer>(); }
    void SetEchoscuPeer(std::string_view v) { set<settings::EchoscuPeer>(v); }
    std::string GetEchoscuPortNumber() const { return get<settings::EchoscuPortNumber>(); }
    void SetEchoscuPortNumber(std::string_view v) { set<settings::EchoscuPortNumber>(v); }
    bool GetEchoscuDebugMode() const { return get<settings::EchoscuDebugMode>(); }
    void SetEchoscuDebugMode(bool v) { set<settings::EchoscuDebugMode>(v); }

    // [Storescu]
    std::string GetStorescuAet() const { return get<settings::StorescuAet>(); }
    void SetStorescuAet(std::string_view v) { set<settings::StorescuAet>(v); }
    std::string GetStorescuAec() const { return get<settings::StorescuAec>(); }
    void SetStorescuAec(std::string_view v) { set<settings::StorescuAec>(v); }
    std::string GetStorescuPeer() const { return get<settings::StorescuPeer>(); }
    void SetStorescuPeer(std::string_view v) { set<settings::StorescuPeer>(v); }
    std::string GetStorescuPortNumber() const { return get<settings::StorescuPortNumber>(); }
    void SetStorescuPortNumber(std::string_view v) { set<settings::StorescuPortNumber>(v); }
    bool GetStorescuAssociationNegotiationProfile() const { return get<settings::StorescuAssociationNegotiationProfile>(); }
    void SetStorescuAssociationNegotiationProfile(bool v) { set<settings::StorescuAssociationNegotiationProfile>(v); }
    bool GetStorescuProposeUncompr() const { return get<settings::StorescuProposeUncompr>(); }
    void SetStorescuProposeUncompr(bool v) { set<settings::StorescuProposeUncompr>(v); }
    bool GetStorescuProposeLittle() const { return get<settings::StorescuProposeLittle>(); }
    void SetStorescuProposeLittle(bool v) { set<settings::StorescuProposeLittle>(v); }
    bool GetStorescuProposeBig() const { return get<settings::StorescuProposeBig>(); }
    void SetStorescuProposeBig(bool v) { set<settings::StorescuProposeBig>(v); }
    bool GetStorescuProposeLossless() const { return get<settings::StorescuProposeLossless>(); }
    void SetStorescuProposeLossless(bool v) { set<settings::StorescuProposeLossless>(v); }
    bool GetStorescuProposeJpeg8() const { return get<settings::StorescuProposeJpeg8>(); }
    void SetStorescuProposeJpeg8(bool v) { set<settings::StorescuProposeJpeg8>(v); }
    bool GetStorescuProposeJpeg12() const { return get<settings::StorescuProposeJpeg12>(); }
    void SetStorescuProposeJpeg12(bool v) { set<settings::StorescuProposeJpeg12>(v); }
    bool GetStorescuProposeRle() const { return get<settings::StorescuProposeRle>(); }
    void SetStorescuProposeRle(bool v) { set<settings::StorescuProposeRle>(v); }
    bool GetStorescuProposeJ2kLossless() const { return get<settings::StorescuProposeJ2kLossless>(); }
    void SetStorescuProposeJ2kLossless(bool v) { set<settings::StorescuProposeJ2kLossless>(v); }
    bool GetStorescuProposeJ2kLossy() const { return get<settings::StorescuProposeJ2kLossy>(); }
    void SetStorescuProposeJ2kLossy(bool v) { set<settings::StorescuProposeJ2kLossy>(v); }
    bool GetStorescuProposeImplicit() const { return get<settings::StorescuProposeImplicit>(); }
    void SetStorescuProposeImplicit(bool v) { set<settings::StorescuProposeImplicit>(v); }
    std::string GetStorescuTimeout() const { return get<settings::StorescuTimeout>(); }
    void SetStorescuTimeout(std::string_view v) { set<settings::StorescuTimeout>(v); }
    std::string GetStorescuAcseTimeout() const { return get<settings::StorescuAcseTimeout>(); }
    void SetStorescuAcseTimeout(std::string_view v) { set<settings::StorescuAcseTimeout>(v); }
    std::string GetStorescuMaxSendPdu() const { return get<settings::StorescuMaxSendPdu>(); }
    void SetStorescuMaxSendPdu(std::string_view v) { set<settings::StorescuMaxSendPdu>(v); }
    std::string GetStorescuDimseTimeout() const { return get<settings::StorescuDimseTimeout>(); }
    void SetStorescuDimseTimeout(std::string_view v) { set<settings::StorescuDimseTimeout>(v); }
    std::string GetStorescuMaxPdu() const { return get<settings::StorescuMaxPdu>(); }
    void SetStorescuMaxPdu(std::string_view v) { set<settings::StorescuMaxPdu>(v); }
    std::string GetStorescuRepeat() const { return get<settings::StorescuRepeat>(); }
    void SetStorescuRepeat(std::string_view v) { set<settings::StorescuRepeat>(v); }
    bool GetStorescuUidPadding() const { return get<settings::StorescuUidPadding>(); }
    void SetStorescuUidPadding(bool v) { set<settings::StorescuUidPadding>(v); }
    bool GetStorescuNoHalt() const { return get<settings::StorescuNoHalt>(); }
    void SetStorescuNoHalt(bool v) { set<settings::StorescuNoHalt>(v); }
    bool GetStorescuAbort() const { return get<settings::StorescuAbort>(); }
    void SetStorescuAbort(bool v) { set<settings::StorescuAbort>(v); }
    bool GetStorescuInventInstance() const { return get<settings::StorescuInventInstance>(); }
    void SetStorescuInventInstance(bool v) { set<settings::StorescuInventInstance>(v); }
    std::string GetStorescuInventSeries() const { return get<settings::StorescuInventSeries>(); }
    void SetStorescuInventSeries(std::string_view v) { set<settings::StorescuInventSeries>(v); }
    std::string GetStorescuInventStudy() const { return get<settings::StorescuInventStudy>(); }
    void SetStorescuInventStudy(std::string_view v) { set<settings::StorescuInventStudy>(v); }
    std::string GetStorescuInventPatient() const { return get<settings::StorescuInventPatient>(); }
    void SetStorescuInventPatient(std::string_view v) { set<settings::StorescuInventPatient>(v); }
    bool GetStorescuDebugMode() const { return get<settings::StorescuDebugMode>(); }
    void SetStorescuDebugMode(bool v) { set<settings::StorescuDebugMode>(v); }

    // [Storescp]
    std::string GetStorescpAet() const { return get<settings::StorescpAet>(); }
    void SetStorescpAet(std::string_view v) { set<settings::StorescpAet>(v); }
    std::string GetStorescpOutputDirectory() const { return get<settings::StorescpOutputDirectory>(); }
    void SetStorescpOutputDirectory(std::string_view v) { set<settings::StorescpOutputDirectory>(v); }
    std::string GetStorescpPortNumber() const { return get<settings::StorescpPortNumber>(); }
    void SetStorescpPortNumber(std::string_view v) { set<settings::StorescpPortNumber>(v); }
    bool GetStorescpSortInSubdir() const { return get<settings::StorescpSortInSubdir>(); }
    void SetStorescpSortInSubdir(bool v) { set<settings::StorescpSortInSubdir>(v); }
    std::string GetStorescpSortInSubdirPrefix() const { return get<settings::StorescpSortInSubdirPrefix>(); }
    void SetStorescpSortInSubdirPrefix(std::string_view v) { set<settings::StorescpSortInSubdirPrefix>(v); }
    bool GetStorescpRenameOnEoStudy() const { return get<settings::StorescpRenameOnEoStudy>(); }
    void SetStorescpRenameOnEoStudy(bool v) { set<settings::StorescpRenameOnEoStudy>(v); }
    bool GetStorescpAssociationNegotiationProfile() const { return get<settings::StorescpAssociationNegotiationProfile>(); }
    void SetStorescpAssociationNegotiationProfile(bool v) { set<settings::StorescpAssociationNegotiationProfile>(v); }
    bool GetStorescpProposeUncompr() const { return get<settings::StorescpProposeUncompr>(); }
    void SetStorescpProposeUncompr(bool v) { set<settings::StorescpProposeUncompr>(v); }
    bool GetStorescpProposeLittle() const { return get<settings::StorescpProposeLittle>(); }
    void SetStorescpProposeLittle(bool v) { set<settings::StorescpProposeLittle>(v); }
    bool GetStorescpPreferBig() const { return get<settings::StorescpPreferBig>(); }
    void SetStorescpPreferBig(bool v) { set<settings::StorescpPreferBig>(v); }
    bool GetStorescpPreferLossless() const { return get<settings::StorescpPreferLossless>(); }
    void SetStorescpPreferLossless(bool v) { set<settings::StorescpPreferLossless>(v); }
    bool GetStorescpPreferJpeg8() const { return get<settings::StorescpPreferJpeg8>(); }
    void SetStorescpPreferJpeg8(bool v) { set<settings::StorescpPreferJpeg8>(v); }
    bool GetStorescpPreferJpeg12() const { return get<settings::StorescpPreferJpeg12>(); }
    void SetStorescpPreferJpeg12(bool v) { set<settings::StorescpPreferJpeg12>(v); }
    bool GetStorescpPreferRle() const { return get<settings::StorescpPreferRle>(); }
    void SetStorescpPreferRle(bool v) { set<settings::StorescpPreferRle>(v); }
    bool GetStorescpPreferJ2kLossless() const { return get<settings::StorescpPreferJ2kLossless>(); }
    void SetStorescpPreferJ2kLossless(bool v) { set<settings::StorescpPreferJ2kLossless>(v); }
    bool GetStorescpPreferJ2kLossy() const { return get<settings::StorescpPreferJ2kLossy>(); }
    void SetStorescpPreferJ2kLossy(bool v) { set<settings::StorescpPreferJ2kLossy>(v); }
    bool GetStorescpPreferDeflated() const { return get<settings::StorescpPreferDeflated>(); }
    void SetStorescpPreferDeflated(bool v) { set<settings::StorescpPreferDeflated>(v); }
    std::string GetStorescpPreferDeflatedCompressionLevel() const { return get<settings::StorescpPreferDeflatedCompressionLevel>(); }
    void SetStorescpPreferDeflatedCompressionLevel(std::string_view v) { set<settings::StorescpPreferDeflatedCompressionLevel>(v); }
    bool GetStorescpPreferImplicit() const { return get<settings::StorescpPreferImplicit>(); }
    void SetStorescpPreferImplicit(bool v) { set<settings::StorescpPreferImplicit>(v); }
    std::string GetStorescpDimseTimeout() const { return get<settings::StorescpDimseTimeout>(); }
    void SetStorescpDimseTimeout(std::string_view v) { set<settings::StorescpDimseTimeout>(v); }
    std::string GetStorescpAcseTimeout() const { return get<settings::StorescpAcseTimeout>(); }
    void SetStorescpAcseTimeout(std::string_view v) { set<settings::StorescpAcseTimeout>(v); }
    std::string GetStorescpMaxPdu() const { return get<settings::StorescpMaxPdu>(); }
    void SetStorescpMaxPdu(std::string_view v) { set<settings::StorescpMaxPdu>(v); }
    bool GetStorescpUidPadding() const { return get<settings::StorescpUidPadding>(); }
    void SetStorescpUidPadding(bool v) { set<settings::StorescpUidPadding>(v); }
    bool GetStorescpDebugMode() const { return get<settings::StorescpDebugMode>(); }
    void SetStorescpDebugMode(bool v) { set<settings::StorescpDebugMode>(v); }
    bool GetStorescpAddInPreview() const { return get<settings::StorescpAddInPreview>(); }
    void SetStorescpAddInPreview(bool v) { set<settings::StorescpAddInPreview>(v); }
    bool GetStorescpMakeIsoOnAssociation() const { return get<settings::StorescpMakeIsoOnAssociation>(); }
    void SetStorescpMakeIsoOnAssociation(bool v) { set<settings::StorescpMakeIsoOnAssociation>(v); }
    std::string GetStorescpMakeIsoOnAssociationThreshold() const { return get<settings::StorescpMakeIsoOnAssociationThreshold>(); }
    void SetStorescpMakeIsoOnAssociationThreshold(std::string_view v) { set<settings::StorescpMakeIsoOnAssociationThreshold>(v); }
    std::string GetStorescpMakeIsoOnAssociationFolder() const { return get<settings::StorescpMakeIsoOnAssociationFolder>(); }
    void SetStorescpMakeIsoOnAssociationFolder(std::string_view v) { set<settings::StorescpMakeIsoOnAssociationFolder>(v); }
    bool GetStorescpMakeIsoOnAssociationIncludeDicomdir() const { return get<settings::StorescpMakeIsoOnAssociationIncludeDicomdir>(); }
    void SetStorescpMakeIsoOnAssociationIncludeDicomdir(bool v) { set<settings::StorescpMakeIsoOnAssociationIncludeDicomdir>(v); }
    bool GetStorescpMakeIsoOnAssociationAutorun() const { return get<settings::StorescpMakeIsoOnAssociationAutorun>(); }
    void SetStorescpMakeIsoOnAssociationAutorun(bool v) { set<settings::StorescpMakeIsoOnAssociationAutorun>(v); }
    std::string GetStorescpMakeIsoOnAssociationLabel() const { return get<settings::StorescpMakeIsoOnAssociationLabel>(); }
    void SetStorescpMakeIsoOnAssociationLabel(std::string_view v) { set<settings::StorescpMakeIsoOnAssociationLabel>(v); }
    std::string GetStorescpMakeIsoOnAssociationIsoLevel() const { return get<settings::StorescpMakeIsoOnAssociationIsoLevel>(); }
    void SetStorescpMakeIsoOnAssociationIsoLevel(std::string_view v) { set<settings::StorescpMakeIsoOnAssociationIsoLevel>(v); }
    std::string GetStorescpMakeIsoOnAssociationIsoCharset() const { return get<settings::StorescpMakeIsoOnAssociationIsoCharset>(); }
    void SetStorescpMakeIsoOnAssociationIsoCharset(std::string_view v) { set<settings::StorescpMakeIsoOnAssociationIsoCharset>(v); }
    std::string GetStorescpMakeIsoOnAssociationIsoFormat() const { return get<settings::StorescpMakeIsoOnAssociationIsoFormat>(); }
    void SetStorescpMakeIsoOnAssociationIsoFormat(std::string_view v) { set<settings::StorescpMakeIsoOnAssociationIsoFormat>(v); }
    bool GetStorescpMakeIsoOnAssociationJoliet() const { return get<settings::StorescpMakeIsoOnAssociationJoliet>(); }
    void SetStorescpMakeIsoOnAssociationJoliet(bool v) { set<settings::StorescpMakeIsoOnAssociationJoliet>(v); }
    bool GetStorescpMakeIsoOnAssociationJolietLongNames() const { return get<settings::StorescpMakeIsoOnAssociationJolietLongNames>(); }
    void SetStorescpMakeIsoOnAssociationJolietLongNames(bool v) { set<settings::StorescpMakeIsoOnAssociationJolietLongNames>(v); }
    bool GetStorescpMakeIsoOnAssociationUdf() const { return get<settings::StorescpMakeIsoOnAssociationUdf>(); }
    void SetStorescpMakeIsoOnAssociationUdf(bool v) { set<settings::StorescpMakeIsoOnAssociationUdf>(v); }
    std::string GetStorescpMakeIsoOnAssociationPublisher() const { return get<settings::StorescpMakeIsoOnAssociationPublisher>(); }
    void SetStorescpMakeIsoOnAssociationPublisher(std::string_view v) { set<settings::StorescpMakeIsoOnAssociationPublisher>(v); }
    std::string GetStorescpMakeIsoOnAssociationPreparer() const { return get<settings::StorescpMakeIsoOnAssociationPreparer>(); }
    void SetStorescpMakeIsoOnAssociationPreparer(std::string_view v) { set<settings::StorescpMakeIsoOnAssociationPreparer>(v); }
    std::string GetStorescpMakeIsoOnAssociationSystem() const { return get<settings::StorescpMakeIsoOnAssociationSystem>(); }
    void SetStorescpMakeIsoOnAssociationSystem(std::string_view v) { set<settings::StorescpMakeIsoOnAssociationSystem>(v); }
    std::string GetStorescpMakeIsoOnAssociationVolumeSet() const { return get<settings::StorescpMakeIsoOnAssociationVolumeSet>(); }
    void SetStorescpMakeIsoOnAssociationVolumeSet(std::string_view v) { set<settings::StorescpMakeIsoOnAssociationVolumeSet>(v); }
    std::string GetStorescpMakeIsoOnAssociationCopyright() const { return get<settings::StorescpMakeIsoOnAssociationCopyright>(); }
    void SetStorescpMakeIsoOnAssociationCopyright(std::string_view v) { set<settings::StorescpMakeIsoOnAssociationCopyright>(v); }
    std::string GetStorescpMakeIsoOnAssociationAbstract() const { return get<settings::StorescpMakeIsoOnAssociationAbstract>(); }
    void SetStorescpMakeIsoOnAssociationAbstract(std::string_view v) { set<settings::StorescpMakeIsoOnAssociationAbstract>(v); }
    std::string GetStorescpMakeIsoOnAssociationBibliographic() const { return get<settings::StorescpMakeIsoOnAssociationBibliographic>(); }
    void SetStorescpMakeIsoOnAssociationBibliographic(std::string_view v) { set<settings::StorescpMakeIsoOnAssociationBibliographic>(v); }

    // [Movescu]
    std::string GetMovescuAet() const { return get<settings::MovescuAet>(); }
    void SetMovescuAet(std::string_view v) { set<settings::MovescuAet>(v); }
    std::string GetMovescuOutputDirectory() const { return get<settings::MovescuOutputDirectory>(); }
    void SetMovescuOutputDirectory(std::string_view v) { set<settings::MovescuOutputDirectory>(v); }
    std::string GetMovescuAec() const { return get<settings::MovescuAec>(); }
    void SetMovescuAec(std::string_view v) { set<settings::MovescuAec>(v); }
    std::string GetMovescuPeer() const { return get<settings::MovescuPeer>(); }
    void SetMovescuPeer(std::string_view v) { set<settings::MovescuPeer>(v); }
    std::string GetMovescuPortNumber() const { return get<settings::MovescuPortNumber>(); }
    void SetMovescuPortNumber(std::string_view v) { set<settings::MovescuPortNumber>(v); }
    bool GetMovescuAssociationNegotiationProfile() const { return get<settings::MovescuAssociationNegotiationProfile>(); }
    void SetMovescuAssociationNegotiationProfile(bool v) { set<settings::MovescuAssociationNegotiationProfile>(v); }
    bool GetMovescuPreferUncompr() const { return get<settings::MovescuPreferUncompr>(); }
    void SetMovescuPreferUncompr(bool v) { set<settings::MovescuPreferUncompr>(v); }
    bool GetMovescuPreferLittle() const { return get<settings::MovescuPreferLittle>(); }
    void SetMovescuPreferLittle(bool v) { set<settings::MovescuPreferLittle>(v); }
    bool GetMovescuPreferBig() const { return get<settings::MovescuPreferBig>(); }
    void SetMovescuPreferBig(bool v) { set<settings::MovescuPreferBig>(v); }
    bool GetMovescuPreferLossless() const { return get<settings::MovescuPreferLossless>(); }
    void SetMovescuPreferLossless(bool v) { set<settings::MovescuPreferLossless>(v); }
    bool GetMovescuPreferJpeg8() const { return get<settings::MovescuPreferJpeg8>(); }
    void SetMovescuPreferJpeg8(bool v) { set<settings::MovescuPreferJpeg8>(v); }
    bool GetMovescuPreferJpeg12() const { return get<settings::MovescuPreferJpeg12>(); }
    void SetMovescuPreferJpeg12(bool v) { set<settings::MovescuPreferJpeg12>(v); }
    bool GetMovescuPreferRle() const { return get<settings::MovescuPreferRle>(); }
    void SetMovescuPreferRle(bool v) { set<settings::MovescuPreferRle>(v); }
    bool GetMovescuPreferJ2kLossless() const { return get<settings::MovescuPreferJ2kLossless>(); }
    void SetMovescuPreferJ2kLossless(bool v) { set<settings::MovescuPreferJ2kLossless>(v); }
    bool GetMovescuPreferJ2kLossy() const { return get<settings::MovescuPreferJ2kLossy>(); }
    void SetMovescuPreferJ2kLossy(bool v) { set<settings::MovescuPreferJ2kLossy>(v); }
    bool GetMovescuPreferImplicit() const { return get<settings::MovescuPreferImplicit>(); }
    void SetMovescuPreferImplicit(bool v) { set<settings::MovescuPreferImplicit>(v); }
    std::string GetMovescuTimeout() const { return get<settings::MovescuTimeout>(); }
    void SetMovescuTimeout(std::string_view v) { set<settings::MovescuTimeout>(v); }
    std::string GetMovescuAcseTimeout() const { return get<settings::MovescuAcseTimeout>(); }
    void SetMovescuAcseTimeout(std::string_view v) { set<settings::MovescuAcseTimeout>(v); }
    std::string GetMovescuDimseTimeout() const { return get<settings::MovescuDimseTimeout>(); }
    void SetMovescuDimseTimeout(std::string_view v) { set<settings::MovescuDimseTimeout>(v); }
    std::string GetMovescuMaxPdu() const { return get<settings::MovescuMaxPdu>(); }
    void SetMovescuMaxPdu(std::string_view v) { set<settings::MovescuMaxPdu>(v); }
    std::string GetMovescuRepeat() const { return get<settings::MovescuRepeat>(); }
    void SetMovescuRepeat(std::string_view v) { set<settings::MovescuRepeat>(v); }
    bool GetMovescuUidPadding() const { return get<settings::MovescuUidPadding>(); }
    void SetMovescuUidPadding(bool v) { set<settings::MovescuUidPadding>(v); }
    bool GetMovescuAbort() const { return get<settings::MovescuAbort>(); }
    void SetMovescuAbort(bool v) { set<settings::MovescuAbort>(v); }
    bool GetMovescuDebugMode() const { return get<settings::MovescuDebugMode>(); }
    void SetMovescuDebugMode(bool v) { set<settings::MovescuDebugMode>(v); }
    std::string GetMovescuPort() const { return get<settings::MovescuPort>(); }
    void SetMovescuPort(std::string_view v) { set<settings::MovescuPort>(v); }

private:
    // The optional return type lets a missing key and a key stored as empty text come back as
    // different results.
    std::optional<std::string> readRaw(const settings::Key& key) const;
    // Takes section and key as plain text rather than a settings::Key, so it is not limited to
    // entries of the key table.
    void store(std::string_view section, std::string_view key, std::string_view value);
    void noteWrite(bool written);
    // Rewrites the [MRU] entries from m_mru; the flag is passed through unchanged by callers that
    // need the two different rewrites.
    void writeMru(bool replace);

    // Always ends in '/' after construction, which is what lets ToRelativePath strip it without
    // leaving a leading separator.
    std::string m_folder;
    // Declared after m_folder, so it is constructed after it. Any member initializer of m_ini that
    // reads m_folder relies on this order; swapping the two declarations would make that read use
    // an unconstructed string.
    IniFile m_ini;
    MessageSink* m_messages = nullptr;
    // Set once the not-writable notice has been given; SetMessageSink does not clear it.
    bool m_toldNotWritable = false;
    // The transparent std::less<> comparator allows find with a string_view key, which the
    // LangText(std::string_view) overload uses.
    std::map<std::string, std::string, std::less<>> m_texts;
    std::string m_language; // the section LoadLanguage read
    // A vector rather than a map keeps the file order and allows two entries with the same display
    // name, which is why LanguageIdOf has to pick the last one.
    std::vector<std::pair<std::string, std::string>> m_languages;
    // Index 0 is the newest entry; this is the list writeMru stores back to the file.
    std::vector<std::string> m_mru;
};

// Text id of the notice that conf.ini cannot be written.
inline constexpr std::string_view kTextSettingsNotSaved = "9100";
