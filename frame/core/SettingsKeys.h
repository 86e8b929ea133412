/*
 * Lists each conf.ini setting once, as a row of the KX_SETTINGS_KEYS X-macro giving accessor stem,
 * section, key, stored form, default and setter check. The list is expanded twice: into one inline
 * constexpr Key per row, named by its stem, and into kAllKeys, the addresses of those Keys in row
 * order, so code can either name a setting directly or walk all of them. Stored and Check tag each
 * row, and isBoolean, isText and ValueOf turn a Stored form into the type its setter takes. Rows
 * are grouped by section: INI, LocalDB, VIDEO, Echoscu, Storescu, Storescp, Movescu.
 */
#pragma once
// Every setting of conf.ini, once: its accessor stem, section, key, stored form, default and the check its
// setter makes. TConfFile's named getters and setters are one line each over these definitions.
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace settings {

// How a value is kept in the file.
enum class Stored {
    // Flag is one of the three forms isBoolean accepts, so ValueOf gives its setter a bool. It is
    // used by INI switches such as UseRelativePath, FileLog and the Load* keys, and by LocalDB's
    // two index-images keys; every Flag row has the default "1".
    Flag,    // text, true unless exactly "0"; a present empty value is true
    // Boolean is the form of most on/off switches: USRegionCalibrationOpen in INI, the VIDEO
    // toggles, the LocalDB backup options and the Echoscu, Storescu, Storescp and Movescu
    // switches, including every debug-mode key. Defaults are "0" or "1", and ValueOf gives the
    // setter a bool.
    Boolean, // integer (decimal or "0x" hexadecimal), true when not 0; missing or not a number: the default
    // OneOnly rows are the three LocalDB keys localdb-threshold-active,
    // localdb-threshold-active-iso and localdb-search-media, each with default "0", so a missing
    // value and the default agree. The setter still takes a bool, since isBoolean includes this
    // form.
    OneOnly, // integer, true only when exactly 1; missing or not a number: 0
    // Integer is the only form ValueOf maps to int32_t. Six VIDEO rows use it (flash-framerate,
    // flash-movie-width, flash-movie-height, frame-width, frame-height, frame-time), each with
    // check AboveZero and a positive default, "100" or "1000".
    Integer, // integer; missing or not a number: the default
    // Text covers most rows, numbers included: port numbers, timeouts, PDU sizes, thresholds and
    // quality values are kept as Text, so their setters take a string_view and the integer reading
    // rules of Boolean and Integer do not apply to them; "104" stays the text "104".
    Text,    // the stored text; the default only when the key is missing
    // Folder falls to string_view in ValueOf like Text. Six rows use it: TemporaryFolder ("temp"),
    // LocalDB's images and backup folders (the latter "backup"), Storescp's output-directory and
    // make-iso-on-association-folder ("iso"), and Movescu's output-directory.
    Folder,  // a text holding a folder in the form the path rules give it; a non-empty default is a folder
             // inside the program folder
};

// What the setter does before it writes.
enum class Check {
    // None: the setter writes the value as given. Most rows use it, including every Echoscu,
    // Storescu, Storescp and Movescu row.
    None,
    // Only HelpFile uses NoSetter, so it is the one row meant to be read but not written.
    NoSetter,      // read only
    // NotBlank is used only by the two LocalDB folders, localdb-images-folder and
    // localdb-backup-folder, so a blank entry leaves the stored folder as it was instead of
    // clearing it.
    NotBlank,      // writes nothing when the value is blank; otherwise writes it unchanged, blanks included
    // AboveZero pairs with the six Integer VIDEO rows; a 0 or negative size, rate or frame time
    // keeps the value already stored.
    AboveZero,     // writes nothing when the value is 0 or less
    // Only Timeout uses Minutes; it is kept as Text with default "0", which is also what the
    // preferences timeout control writes while its check box is unchecked, and 0 lies inside the
    // accepted range.
    Minutes,       // a decimal number from 0 to 60, else nothing; not a number: conversion error
    // Only localdb-max-dim uses PositiveSize; it is Text with an empty default, so "12.5" is
    // written while "0" or "-3" leaves the stored value unchanged.
    PositiveSize,  // a number above 0, decimals welcome, or blank (no value, the default); else nothing; not a
                   // number: conversion error
    PageLayout,    // "1", "2", "4" or "6"; any other value is written as "6" (the getter reads it so too)
};

// A Key is a constexpr record whose text members view string literals from KX_SETTINGS_KEYS, so
// they last for the whole run and kAllKeys can point at the Keys without owning them. Section and
// name together give the setting's place in conf.ini.
struct Key {
    // Made by stringizing the row's first argument (#stem in KX_SETTINGS_DEFINE), so it always
    // equals the Key's variable name, e.g. "StorescuPortNumber".
    std::string_view stem; // the accessor name without Get/Set
    // The section as written in the file: "INI", "LocalDB", "VIDEO", "Echoscu", "Storescu",
    // "Storescp" or "Movescu". The same key name recurs across sections (aet, port-number,
    // debug-mode), so a setting is found by section and name together, not by name alone.
    std::string_view section;
    // The key as written in the file; it is not derived from the stem, so JpegQuality is stored as
    // "jpeg-quality" and LocalDbMaxDim as "localdb-max-dim".
    std::string_view name;
    // Picks the value type the setter takes through ValueOf, and how the stored text is read back.
    Stored form;
    // Always text, whatever the form: Integer rows hold decimal text such as "100", boolean rows
    // "1" or "0", and Folder rows a folder name such as "temp".
    std::string_view fallback; // booleans as "1"/"0"
    // What the setter checks before writing; in the list each Check other than None appears with
    // one form only, e.g. AboveZero only with Integer, NotBlank only with Folder, Minutes and
    // PositiveSize only with Text.
    Check check;
};

// X(stem, section, key, form, default, check)
#define KX_SETTINGS_KEYS(X)                                                                                           \
    X(ImagesMru, "INI", "ImagesMru", Text, "0", None)                                                                  \
    X(UseRelativePath, "INI", "UseRelativePath", Flag, "1", None)                                                      \
    X(FileLog, "INI", "FileLog", Flag, "1", None)                                                                      \
    X(FileLogName, "INI", "FileLogName", Text, "FileLog.txt", None)                                                    \
    X(LoadPreview, "INI", "LoadPreview", Flag, "1", None)                                                              \
    X(LoadDrawingChronology, "INI", "LoadDrawingChronology", Flag, "1", None)                                          \
    X(LoadGraphicFilters, "INI", "LoadGraphicFilters", Flag, "1", None)                                                \
    X(LoadEchocardiographic, "INI", "LoadEchocardiographic", Flag, "1", None)                                          \
    X(LoadDataDictionary, "INI", "LoadDataDictionary", Flag, "1", None)                                                \
    X(LoadNetDicomService, "INI", "LoadNetDicomService", Flag, "1", None)                                              \
    X(LoadDatabase, "INI", "LoadDatabase", Flag, "1", None)                                                            \
    X(TemporaryFolder, "INI", "TemporaryFolder", Folder, "temp", None)                                                 \
    X(ImagesForPage, "INI", "ImagesForPage", Text, "6", PageLayout)                                                    \
    X(USRegionCalibrationOpen, "INI", "USRegionCalibrationOpen", Boolean, "0", None)                                   \
    X(Lang, "INI", "Lang", Text, "Lang01", None)                                                                       \
    X(Timeout, "INI", "Timeout", Text, "0", Minutes)                                                                   \
    X(HelpFile, "INI", "HelpFile", Text, "KX_Viewer-IT.chm", NoSetter)                                                 \
    X(JpegQuality, "INI", "jpeg-quality", Text, "80", None)                                                            \
    X(FlashCompQuality, "INI", "flash-comp-quality", Text, "80", None)                                                 \
    X(LoginPassPhrase, "INI", "LoginPassPhrase", Text, "", None) /* the value ships in conf.ini only */                \
                                                                                                                       \
    X(LocalDbImagesFolder, "LocalDB", "localdb-images-folder", Folder, "", NotBlank)                                   \
    X(LocalDbIndexImages, "LocalDB", "localdb-index-images", Flag, "1", None)                                          \
    X(LocalDbIndexImagesRemote, "LocalDB", "localdb-index-images-remote", Flag, "1", None)                             \
    X(LocalDbMaxDim, "LocalDB", "localdb-max-dim", Text, "", PositiveSize)                                            \
    X(LocalDbThreshold, "LocalDB", "localdb-threshold", Text, "700", None)                                             \
    X(LocalDbThresholdActive, "LocalDB", "localdb-threshold-active", OneOnly, "0", None)                               \
    X(LocalDbThresholdActiveIso, "LocalDB", "localdb-threshold-active-iso", OneOnly, "0", None)                        \
    X(LocalDbSearchMedia, "LocalDB", "localdb-search-media", OneOnly, "0", None)                                       \
    X(LocalDbBackupFolder, "LocalDB", "localdb-backup-folder", Folder, "backup", NotBlank)                                \
    X(LocalDbBackupIncludeDicomdir, "LocalDB", "localdb-backup-include-dicomdir", Boolean, "0", None)                  \
    X(LocalDbBackupAutorun, "LocalDB", "localdb-backup-autorun", Boolean, "0", None)                                   \
    X(LocalDbBackupLabel, "LocalDB", "localdb-backup-label", Text, "Backup", None)                                     \
    X(LocalDbBackupIsoLevel, "LocalDB", "localdb-backup-isolevel", Text, "0", None)                                    \
    X(LocalDbBackupIsoCharset, "LocalDB", "localdb-backup-isocharset", Text, "36", None)                               \
    X(LocalDbBackupIsoFormat, "LocalDB", "localdb-backup-isoformat", Text, "0", None)                                  \
    X(LocalDbBackupJoliet, "LocalDB", "localdb-backup-joliet", Boolean, "0", None)                                     \
    X(LocalDbBackupJolietLongNames, "LocalDB", "localdb-backup-jolietlongnames", Boolean, "0", None)                   \
    X(LocalDbBackupUdf, "LocalDB", "localdb-backup-udf", Boolean, "0", None)                                           \
    X(LocalDbBackupPublisher, "LocalDB", "localdb-backup-publisher", Text, "0", None)                                  \
    X(LocalDbBackupPreparer, "LocalDB", "localdb-backup-preparer", Text, "0", None)                                    \
    X(LocalDbBackupSystem, "LocalDB", "localdb-backup-system", Text, "0", None)                                        \
    X(LocalDbBackupVolumeSet, "LocalDB", "localdb-backup-volumeset", Text, "0", None)                                  \
    X(LocalDbBackupCopyright, "LocalDB", "localdb-backup-copyright", Text, "0", None)                                  \
    X(LocalDbBackupAbstract, "LocalDB", "localdb-backup-abstract", Text, "0", None)                                    \
    X(LocalDbBackupBibliographic, "LocalDB", "localdb-backup-bibliographic", Text, "0", None)                          \
                                                                                                                       \
    X(VideoFlashFrameRate, "VIDEO", "flash-framerate", Integer, "100", AboveZero)                                      \
    X(VideoFrameTimeDcm, "VIDEO", "frame-time-dcm", Boolean, "1", None)                                                \
    X(VideoFlashMovieWidth, "VIDEO", "flash-movie-width", Integer, "100", AboveZero)                                   \
    X(VideoFlashMovieHeight, "VIDEO", "flash-movie-height", Integer, "100", AboveZero)                                 \
    X(VideoFlashFitMovie, "VIDEO", "flash-fit-movie", Boolean, "1", None)                                              \
    X(VideoFlashVersion, "VIDEO", "flash-version", Text, "6", None)                                                    \
    X(VideoFlashOpenMovie, "VIDEO", "flash-open-movie", Boolean, "1", None)                                            \
    X(VideoFlashFrameRateDcm, "VIDEO", "flash-framerate-dcm", Boolean, "1", None)                                      \
    X(VideoFrameWidth, "VIDEO", "frame-width", Integer, "100", AboveZero)                                              \
    X(VideoFrameHeight, "VIDEO", "frame-height", Integer, "100", AboveZero)                                            \
    X(VideoFrameTime, "VIDEO", "frame-time", Integer, "1000", AboveZero)                                               \
    X(VideoPixelFormat, "VIDEO", "pixel-format", Text, "3", None)                                                      \
    X(VideoCompression, "VIDEO", "compression", Text, "No Compression", None)                                          \
    X(VideoCompQuality, "VIDEO", "comp-quality", Text, "High", None)                                                   \
    X(VideoOnFlyComp, "VIDEO", "on-fly-comp", Boolean, "1", None)                                                      \
    X(VideoStretch, "VIDEO", "stretch", Boolean, "1", None)                                                            \
    X(VideoWaveFile, "VIDEO", "wave-file", Text, "", None)                                                             \
    X(VideoOpenVideo, "VIDEO", "open-video", Boolean, "1", None)                                                       \
                                                                                                                       \
    X(EchoscuAet, "Echoscu", "aet", Text, "", None)                                                                    \
    X(EchoscuAec, "Echoscu", "aec", Text, "", None)                                                                    \
    X(EchoscuPeer, "Echoscu", "peer", Text, "", None)                                                                  \
    X(EchoscuPortNumber, "Echoscu", "port-number", Text, "104", None)                                                  \
    X(EchoscuDebugMode, "Echoscu", "debug-mode", Boolean, "1", None)                                                   \
                                                                                                                       \
    X(StorescuAet, "Storescu", "aet", Text, "", None)                                                                  \
    X(StorescuAec, "Storescu", "aec", Text, "", None)                                                                  \
    X(StorescuPeer, "Storescu", "peer", Text, "127.0.0.1", None)                                                       \
    X(StorescuPortNumber, "Storescu", "port-number", Text, "104", None)                                                \
    X(StorescuAssociationNegotiationProfile, "Storescu", "association-negotiation-profile", Boolean, "0", None)        \
    X(StorescuProposeUncompr, "Storescu", "propose-uncompr", Boolean, "0", None)                                       \
    X(StorescuProposeLittle, "Storescu", "propose-little", Boolean, "0", None)                                         \
    X(StorescuProposeBig, "Storescu", "propose-big", Boolean, "0", None)                                               \
    X(StorescuProposeLossless, "Storescu", "propose-lossless", Boolean, "0", None)                                     \
    X(StorescuProposeJpeg8, "Storescu", "propose-jpeg8", Boolean, "0", None)                                           \
    X(StorescuProposeJpeg12, "Storescu", "propose-jpeg12", Boolean, "0", None)                                         \
    X(StorescuProposeRle, "Storescu", "propose-rle", Boolean, "0", None)                                               \
    X(StorescuProposeJ2kLossless, "Storescu", "propose-j2k-lossless", Boolean, "0", None)                              \
    X(StorescuProposeJ2kLossy, "Storescu", "propose-j2k-lossy", Boolean, "0", None)                                    \
    X(StorescuProposeImplicit, "Storescu", "propose-implicit", Boolean, "0", None)                                     \
    X(StorescuTimeout, "Storescu", "timeout", Text, "0", None)                                                         \
    X(StorescuAcseTimeout, "Storescu", "acse-timeout", Text, "30", None)                                               \
    X(StorescuMaxSendPdu, "Storescu", "max-send-pdu", Text, "0", None)                                                 \
    X(StorescuDimseTimeout, "Storescu", "dimse-timeout", Text, "0", None)                                              \
    X(StorescuMaxPdu, "Storescu", "max-pdu", Text, "16384", None)                                                      \
    X(StorescuRepeat, "Storescu", "repeat", Text, "0", None)                                                           \
    X(StorescuUidPadding, "Storescu", "uid-padding", Boolean, "0", None)                                               \
    X(StorescuNoHalt, "Storescu", "no-halt", Boolean, "0", None)                                                       \
    X(StorescuAbort, "Storescu", "abort", Boolean, "0", None)                                                          \
    X(StorescuInventInstance, "Storescu", "invent-instance", Boolean, "0", None)                                       \
    X(StorescuInventSeries, "Storescu", "invent-series", Text, "100", None)                                            \
    X(StorescuInventStudy, "Storescu", "invent-study", Text, "50", None)                                               \
    X(StorescuInventPatient, "Storescu", "invent-patient", Text, "25", None)                                           \
    X(StorescuDebugMode, "Storescu", "debug-mode", Boolean, "0", None)                                                 \
                                                                                                                       \
    X(StorescpAet, "Storescp", "aet", Text, "", None)                                                                  \
    X(StorescpOutputDirectory, "Storescp", "output-directory", Folder, "", None)                                       \
    X(StorescpPortNumber, "Storescp", "port-number", Text, "104", None)                                                \
    X(StorescpSortInSubdir, "Storescp", "sort-in-subdir", Boolean, "0", None)                                          \
    X(StorescpSortInSubdirPrefix, "Storescp", "sort-in-subdir-prefix", Text, "", None)                                 \
    X(StorescpRenameOnEoStudy, "Storescp", "rename-on-eostudy", Boolean, "0", None)                                    \
    X(StorescpAssociationNegotiationProfile, "Storescp", "association-negotiation-profile", Boolean, "0", None)        \
    X(StorescpProposeUncompr, "Storescp", "propose-uncompr", Boolean, "0", None)                                       \
    X(StorescpProposeLittle, "Storescp", "propose-little", Boolean, "0", None)                                         \
    X(StorescpPreferBig, "Storescp", "prefer-big", Boolean, "0", None)                                                 \
    X(StorescpPreferLossless, "Storescp", "prefer-lossless", Boolean, "0", None)                                       \
    X(StorescpPreferJpeg8, "Storescp", "prefer-jpeg8", Boolean, "0", None)                                             \
    X(StorescpPreferJpeg12, "Storescp", "prefer-jpeg12", Boolean, "0", None)                                           \
    X(StorescpPreferRle, "Storescp", "prefer-rle", Boolean, "0", None)                                                 \
    X(StorescpPreferJ2kLossless, "Storescp", "prefer-j2k-lossless", Boolean, "0", None)                                \
    X(StorescpPreferJ2kLossy, "Storescp", "prefer-j2k-lossy", Boolean, "0", None)                                      \
    X(StorescpPreferDeflated, "Storescp", "prefer-deflated", Boolean, "0", None)                                       \
    X(StorescpPreferDeflatedCompressionLevel, "Storescp", "prefer-deflated-compression-level", Text, "6", None)        \
    X(StorescpPreferImplicit, "Storescp", "prefer-implicit", Boolean, "0", None)                                       \
    X(StorescpDimseTimeout, "Storescp", "dimse-timeout", Text, "0", None)                                              \
    X(StorescpAcseTimeout, "Storescp", "acse-timeout", Text, "30", None)                                               \
    X(StorescpMaxPdu, "Storescp", "max-pdu", Text, "16384", None)                                                      \
    X(StorescpUidPadding, "Storescp", "uid-padding", Boolean, "0", None)                                               \
    X(StorescpDebugMode, "Storescp", "debug-mode", Boolean, "0", None)                                                 \
    X(StorescpAddInPreview, "Storescp", "add-in-preview", Boolean, "0", None)                                          \
    X(StorescpMakeIsoOnAssociation, "Storescp", "make-iso-on-association", Boolean, "0", None)                         \
    X(StorescpMakeIsoOnAssociationThreshold, "Storescp", "make-iso-on-association-threshold", Text, "700", None)       \
    X(StorescpMakeIsoOnAssociationFolder, "Storescp", "make-iso-on-association-folder", Folder, "iso", None)           \
    X(StorescpMakeIsoOnAssociationIncludeDicomdir, "Storescp", "make-iso-on-association-include-dicomdir", Boolean,    \
      "0", None)                                                                                                       \
    X(StorescpMakeIsoOnAssociationAutorun, "Storescp", "make-iso-on-association-autorun", Boolean, "0", None)          \
    X(StorescpMakeIsoOnAssociationLabel, "Storescp", "make-iso-on-association-label", Text, "Ricevute", None)          \
    X(StorescpMakeIsoOnAssociationIsoLevel, "Storescp", "make-iso-on-association-isolevel", Text, "0", None)           \
    X(StorescpMakeIsoOnAssociationIsoCharset, "Storescp", "make-iso-on-association-isocharset", Text, "0", None)       \
    X(StorescpMakeIsoOnAssociationIsoFormat, "Storescp", "make-iso-on-association-isoformat", Text, "0", None)         \
    X(StorescpMakeIsoOnAssociationJoliet, "Storescp", "make-iso-on-association-joliet", Boolean, "0", None)            \
    X(StorescpMakeIsoOnAssociationJolietLongNames, "Storescp", "make-iso-on-association-jolietlongnames", Boolean,     \
      "0", None)                                                                                                       \
    X(StorescpMakeIsoOnAssociationUdf, "Storescp", "make-iso-on-association-udf", Boolean, "0", None)                  \
    X(StorescpMakeIsoOnAssociationPublisher, "Storescp", "make-iso-on-association-publisher", Text, "0", None)         \
    X(StorescpMakeIsoOnAssociationPreparer, "Storescp", "make-iso-on-association-preparer", Text, "0", None)           \
    X(StorescpMakeIsoOnAssociationSystem, "Storescp", "make-iso-on-association-system", Text, "0", None)               \
    X(StorescpMakeIsoOnAssociationVolumeSet, "Storescp", "make-iso-on-association-volumeset", Text, "0", None)         \
    X(StorescpMakeIsoOnAssociationCopyright, "Storescp", "make-iso-on-association-copyright", Text, "0", None)         \
    X(StorescpMakeIsoOnAssociationAbstract, "Storescp", "make-iso-on-association-abstract", Text, "0", None)           \
    X(StorescpMakeIsoOnAssociationBibliographic, "Storescp", "make-iso-on-association-bibliographic", Text, "0", None) \
                                                                                                                       \
    X(MovescuAet, "Movescu", "aet", Text, "", None)                                                                    \
    X(MovescuOutputDirectory, "Movescu", "output-directory", Folder, "", None)                                         \
    X(MovescuAec, "Movescu", "aec", Text, "", None)                                                                    \
    X(MovescuPeer, "Movescu", "peer", Text, "127.0.0.1", None)                                                         \
    X(MovescuPortNumber, "Movescu", "port-number", Text, "104", None)                                                  \
    X(MovescuAssociationNegotiationProfile, "Movescu", "association-negotiation-profile", Boolean, "0", None)          \
    X(MovescuPreferUncompr, "Movescu", "prefer-uncompr", Boolean, "0", None)                                           \
    X(MovescuPreferLittle, "Movescu", "prefer-little", Boolean, "0", None)                                             \
    X(MovescuPreferBig, "Movescu", "prefer-big", Boolean, "0", None)                                                   \
    X(MovescuPreferLossless, "Movescu", "prefer-lossless", Boolean, "0", None)                                         \
    X(MovescuPreferJpeg8, "Movescu", "prefer-jpeg8", Boolean, "0", None)                                               \
    X(MovescuPreferJpeg12, "Movescu", "prefer-jpeg12", Boolean, "0", None)                                             \
    X(MovescuPreferRle, "Movescu", "prefer-rle", Boolean, "0", None)                                                   \
    X(MovescuPreferJ2kLossless, "Movescu", "prefer-j2k-lossless", Boolean, "0", None)                                  \
    X(MovescuPreferJ2kLossy, "Movescu", "prefer-j2k-lossy", Boolean, "0", None)                                        \
    X(MovescuPreferImplicit, "Movescu", "prefer-implicit", Boolean, "0", None)                                         \
    X(MovescuTimeout, "Movescu", "timeout", Text, "0", None)                                                           \
    X(MovescuAcseTimeout, "Movescu", "acse-timeout", Text, "30", None)                                                 \
    X(MovescuDimseTimeout, "Movescu", "dimse-timeout", Text, "0", None)                                                \
    X(MovescuMaxPdu, "Movescu", "max-pdu", Text, "16384", None)                                                        \
    X(MovescuRepeat, "Movescu", "repeat", Text, "0", None)                                                             \
    X(MovescuUidPadding, "Movescu", "uid-padding", Boolean, "0", None)                                                 \
    X(MovescuAbort, "Movescu", "abort", Boolean, "0", None)                                                            \
    X(MovescuDebugMode, "Movescu", "debug-mode", Boolean, "0", None)                                                   \
    X(MovescuPort, "Movescu", "port", Text, "105", None)

// Turns one row into an inline constexpr Key named by the stem, e.g. X(Lang, "INI", "Lang", Text,
// "Lang01", None) becomes Lang{"Lang", "INI", "Lang", Stored::Text, "Lang01", Check::None}. form
// and check are pasted after Stored:: and Check::, so a row naming an enumerator that does not
// exist fails to compile. Being inline variables, the Keys are one object across every translation
// unit that includes the header, so their addresses compare equal everywhere.
#define KX_SETTINGS_DEFINE(stem, section, key, form, fallback, check)                                                 \
    inline constexpr Key stem{#stem, section, key, Stored::form, fallback, Check::check};
// Applies the definition to every row in list order; a repeated stem would be a redefinition and
// fail to build, whereas the same section and key under two stems would compile. The macro is
// undefined right after, so later code cannot expand it.
KX_SETTINGS_KEYS(KX_SETTINGS_DEFINE)
#undef KX_SETTINGS_DEFINE

#define KX_SETTINGS_ADDRESS(stem, ...) &stem,
inline constexpr const Key* kAllKeys[] = {KX_SETTINGS_KEYS(KX_SETTINGS_ADDRESS)};
#undef KX_SETTINGS_ADDRESS

// The value type of a form: bool for the three boolean forms, int32_t for integers, text otherwise.
constexpr bool isBoolean(Stored f)
{
    // Flag, Boolean and OneOnly all read as a bool; being constexpr, it can be evaluated inside
    // ValueOf's template arguments, so ValueOf<Stored::OneOnly> is bool.
    return f == Stored::Flag || f == Stored::Boolean || f == Stored::OneOnly;
}
// ValueOf does not call isText: any form that is neither boolean nor Integer falls to string_view,
// so a form added to Stored gets string_view unless ValueOf is changed, whatever isText returns
// for it.
constexpr bool isText(Stored f)
{
    return f == Stored::Text || f == Stored::Folder;
}

// What a setter of the form takes.
template <Stored F>
using ValueOf = std::conditional_t<isBoolean(F), bool, std::conditional_t<F == Stored::Integer, int32_t, std::string_view>>;

} // namespace settings
