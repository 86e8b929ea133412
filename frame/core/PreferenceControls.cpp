/*
 * Builds the list of preference controls from one table. Each row ties a settings key to the kind
 * of control that shows it and the page it sits on. A row names its control either explicitly or
 * by the rule in RuleName(). Controls() turns the table into Control values once, on its first
 * call, and FindControl() searches that list by name. The controls keep the table's order, and
 * each Control points at the key its row refers to.
 */
#include "frame/core/PreferenceControls.h"

#include <algorithm>
#include <cctype>

namespace preferences {

namespace {

// Lowercases byte by byte. The cast to unsigned char keeps bytes above 127 from reaching
// std::tolower as negative values; what those bytes become depends on the current C locale.
std::string lower(std::string_view text)
{
    std::string s(text);
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// One row: the key, how it is shown, and the control's own name when the rule does not give it.
struct Row {
    // A reference to the key itself, not a copy, so a Control built from the row can point at that
    // same key.
    const settings::Key& key;
    Kind kind;
    Page page;
    // nullptr means RuleName() makes the name; a row that gives a name keeps it exactly, capitals
    // included.
    const char* name = nullptr;
};

using namespace settings;
// Short aliases for the kinds, and below for the pages, so each row of the table stays short.
constexpr Kind CheckBox = Kind::Check, TextBox = Kind::Text, FolderBox = Kind::Folder, SpinBox = Kind::Spin,
               SliderBar = Kind::Slider, ByText = Kind::ListText, ByIndex = Kind::ListIndex, Medium = Kind::MediumList,
               LanguageList = Kind::Language, TimeoutBox = Kind::Timeout;
// Pages in one letter each, which the third column of the table uses.
constexpr Page G = Page::General, A = Page::Archive, V = Page::Video, E = Page::Echo, S = Page::Sending,
               R = Page::Receiving, M = Page::Retrieving;

// clang-format off
const Row kRows[] = {
    {Lang, LanguageList, G, "cmbLang"},
    {UseRelativePath, CheckBox, G, "cbUseRelativePath"},
    {FileLog, CheckBox, G, "cbLogFile"},
    {FileLogName, TextBox, G, "txtFileLog"},
    {TemporaryFolder, FolderBox, G, "txtTemporaryFolder"},
    {ImagesForPage, ByText, G, "txtImagesForPage"},
    {USRegionCalibrationOpen, CheckBox, G, "chkUSRegionCalibrationOpen"},
    {ImagesMru, SpinBox, G, "txtImagesMru"},
    {settings::Timeout, TimeoutBox, G, "txtTimeout"},

    {LocalDbImagesFolder, FolderBox, A},
    {LocalDbIndexImages, CheckBox, A},
    {LocalDbIndexImagesRemote, CheckBox, A},
    {LocalDbMaxDim, TextBox, A},
    {LocalDbThreshold, Medium, A},
    {LocalDbThresholdActive, CheckBox, A},
    {LocalDbThresholdActiveIso, CheckBox, A},
    {LocalDbSearchMedia, CheckBox, A},
    {LocalDbBackupFolder, FolderBox, A},
    {LocalDbBackupLabel, TextBox, A},
    {LocalDbBackupIncludeDicomdir, CheckBox, A},
    {LocalDbBackupAutorun, CheckBox, A, "chk_localdb_backup_iso_autorun"},
    {LocalDbBackupIsoLevel, ByIndex, A},
    {LocalDbBackupIsoCharset, ByIndex, A},
    {LocalDbBackupIsoFormat, ByIndex, A},
    {LocalDbBackupJoliet, CheckBox, A, "chk_localdb_backup_iso_joliet"},
    {LocalDbBackupJolietLongNames, CheckBox, A, "chk_localdb_backup_iso_jolietlongnames"},
    {LocalDbBackupUdf, CheckBox, A, "chk_localdb_backup_iso_udf"},
    {LocalDbBackupPublisher, TextBox, A, "txt_localdb_backup_iso_publisher"},
    {LocalDbBackupPreparer, TextBox, A, "txt_localdb_backup_iso_preparer"},
    {LocalDbBackupSystem, TextBox, A, "txt_localdb_backup_iso_system"},
    {LocalDbBackupVolumeSet, TextBox, A, "txt_localdb_backup_iso_volumeset"},
    {LocalDbBackupCopyright, TextBox, A, "txt_localdb_backup_iso_copyright"},
    {LocalDbBackupAbstract, TextBox, A, "txt_localdb_backup_iso_abstract"},
    {LocalDbBackupBibliographic, TextBox, A, "txt_localdb_backup_iso_bibliographic"},

    {JpegQuality, SliderBar, V, "sldJpegQuality"},
    {VideoFrameWidth, SpinBox, V, "txtFrameWidth"},
    {VideoFrameHeight, SpinBox, V, "txtFrameHeight"},
    {VideoFrameTime, SpinBox, V, "txtFrameTime"},
    {VideoFrameTimeDcm, CheckBox, V, "chkFrameTime"},
    {VideoPixelFormat, ByIndex, V, "cbPixelFormat"},
    {VideoCompression, ByText, V, "cbCompression"},
    {VideoCompQuality, ByText, V, "cbCompQuality"},
    {VideoOnFlyComp, CheckBox, V, "chkOnFlyComp"},
    {VideoStretch, CheckBox, V, "chkStretch"},
    {VideoWaveFile, TextBox, V, "txtWaveFile"},
    {VideoOpenVideo, CheckBox, V, "cbOpenVideo"},
    {FlashCompQuality, SliderBar, V, "sldFlashCompQuality"},
    {VideoFlashFrameRate, SpinBox, V, "txtFlashFramerate"},
    {VideoFlashFrameRateDcm, CheckBox, V, "chkFlashFramerateDcm"},
    {VideoFlashMovieWidth, SpinBox, V, "txtFlashMovieWidth"},
    {VideoFlashMovieHeight, SpinBox, V, "txtFlashMovieHeight"},
    {VideoFlashFitMovie, CheckBox, V, "chkFlashFitMovie"},
    {VideoFlashVersion, ByText, V, "cmbFlashVersion"},
    {VideoFlashOpenMovie, CheckBox, V, "cmbOpenFlashMovie"},

    {EchoscuAet, TextBox, E},
    {EchoscuAec, TextBox, E},
    {EchoscuPeer, TextBox, E},
    {EchoscuPortNumber, TextBox, E},
    {EchoscuDebugMode, CheckBox, E},

    {StorescuAet, TextBox, S},
    {StorescuAec, TextBox, S},
    {StorescuPeer, TextBox, S, "txt_storescu_hostname"},
    {StorescuPortNumber, TextBox, S, "txt_storescu_hostname_port_number"},
    {StorescuAssociationNegotiationProfile, CheckBox, S},
    {StorescuProposeUncompr, CheckBox, S},
    {StorescuProposeLittle, CheckBox, S},
    {StorescuProposeBig, CheckBox, S},
    {StorescuProposeLossless, CheckBox, S},
    {StorescuProposeJpeg8, CheckBox, S},
    {StorescuProposeJpeg12, CheckBox, S},
    {StorescuProposeRle, CheckBox, S},
    {StorescuProposeJ2kLossless, CheckBox, S},
    {StorescuProposeJ2kLossy, CheckBox, S},
    {StorescuProposeImplicit, CheckBox, S},
    {StorescuTimeout, TextBox, S},
    {StorescuAcseTimeout, TextBox, S},
    {StorescuMaxSendPdu, TextBox, S},
    {StorescuDimseTimeout, TextBox, S},
    {StorescuMaxPdu, TextBox, S},
    {StorescuRepeat, TextBox, S},
    {StorescuUidPadding, CheckBox, S},
    {StorescuNoHalt, CheckBox, S},
    {StorescuAbort, CheckBox, S},
    {StorescuInventInstance, CheckBox, S},
    {StorescuInventSeries, TextBox, S},
    {StorescuInventStudy, TextBox, S},
    {StorescuInventPatient, TextBox, S},
    {StorescuDebugMode, CheckBox, S},

    {StorescpAet, TextBox, R},
    {StorescpOutputDirectory, FolderBox, R},
    {StorescpPortNumber, TextBox, R},
    {StorescpSortInSubdir, CheckBox, R, "chk_storescp_ss"},
    {StorescpSortInSubdirPrefix, TextBox, R, "txt_storescp_ss_prefix"},
    {StorescpRenameOnEoStudy, CheckBox, R, "chk_storescp_rns"},
    {StorescpAssociationNegotiationProfile, CheckBox, R},
    {StorescpProposeUncompr, CheckBox, R, "chk_storescp_prefer_uncompr"},
    {StorescpProposeLittle, CheckBox, R, "chk_storescp_prefer_little"},
    {StorescpPreferBig, CheckBox, R},
    {StorescpPreferLossless, CheckBox, R},
    {StorescpPreferJpeg8, CheckBox, R},
    {StorescpPreferJpeg12, CheckBox, R},
    {StorescpPreferRle, CheckBox, R},
    {StorescpPreferJ2kLossless, CheckBox, R},
    {StorescpPreferJ2kLossy, CheckBox, R},
    {StorescpPreferDeflated, CheckBox, R},
    {StorescpPreferDeflatedCompressionLevel, ByText, R, "txt_storescp_deflate_compression_level"},
    {StorescpPreferImplicit, CheckBox, R},
    {StorescpDimseTimeout, TextBox, R},
    {StorescpAcseTimeout, TextBox, R},
    {StorescpMaxPdu, TextBox, R},
    {StorescpUidPadding, CheckBox, R},
    {StorescpDebugMode, CheckBox, R},
    {StorescpAddInPreview, CheckBox, R},
    {StorescpMakeIsoOnAssociation, CheckBox, R},
    {StorescpMakeIsoOnAssociationThreshold, Medium, R, "txt_storescp_make_iso_media_support"},
    {StorescpMakeIsoOnAssociationFolder, FolderBox, R, "txt_storescp_make_iso_folder"},
    {StorescpMakeIsoOnAssociationIncludeDicomdir, CheckBox, R, "chk_storescp_make_iso_include_dicomdir"},
    {StorescpMakeIsoOnAssociationAutorun, CheckBox, R, "chk_storescp_make_iso_autorun"},
    {StorescpMakeIsoOnAssociationLabel, TextBox, R, "txt_storescp_make_iso_label"},
    {StorescpMakeIsoOnAssociationIsoLevel, ByIndex, R, "txt_storescp_make_iso_isolevel"},
    {StorescpMakeIsoOnAssociationIsoCharset, ByIndex, R, "txt_storescp_make_iso_isocharset"},
    {StorescpMakeIsoOnAssociationIsoFormat, ByIndex, R, "txt_storescp_make_iso_isoformat"},
    {StorescpMakeIsoOnAssociationJoliet, CheckBox, R, "chk_storescp_make_iso_joliet"},
    {StorescpMakeIsoOnAssociationJolietLongNames, CheckBox, R, "chk_storescp_make_iso_jolietlongnames"},
    {StorescpMakeIsoOnAssociationUdf, CheckBox, R, "chk_storescp_make_iso_udf"},
    {StorescpMakeIsoOnAssociationPublisher, TextBox, R, "txt_storescp_make_iso_publisher"},
    {StorescpMakeIsoOnAssociationPreparer, TextBox, R, "txt_storescp_make_iso_preparer"},
    {StorescpMakeIsoOnAssociationSystem, TextBox, R, "txt_storescp_make_iso_system"},
    {StorescpMakeIsoOnAssociationVolumeSet, TextBox, R, "txt_storescp_make_iso_volumeset"},
    {StorescpMakeIsoOnAssociationCopyright, TextBox, R, "txt_storescp_make_iso_copyright"},
    {StorescpMakeIsoOnAssociationAbstract, TextBox, R, "txt_storescp_make_iso_abstract"},
    {StorescpMakeIsoOnAssociationBibliographic, TextBox, R, "txt_storescp_make_iso_bibliographic"},

    {MovescuAet, TextBox, M},
    {MovescuOutputDirectory, FolderBox, M},
    {MovescuAec, TextBox, M},
    {MovescuPeer, TextBox, M, "txt_movescu_hostname"},
    {MovescuPortNumber, TextBox, M, "txt_movescu_hostname_port_number"},
    {MovescuAssociationNegotiationProfile, CheckBox, M},
    {MovescuPreferUncompr, CheckBox, M},
    {MovescuPreferLittle, CheckBox, M},
    {MovescuPreferBig, CheckBox, M},
    {MovescuPreferLossless, CheckBox, M},
    {MovescuPreferJpeg8, CheckBox, M},
    {MovescuPreferJpeg12, CheckBox, M},
    {MovescuPreferRle, CheckBox, M},
    {MovescuPreferJ2kLossless, CheckBox, M},
    {MovescuPreferJ2kLossy, CheckBox, M},
    {MovescuPreferImplicit, CheckBox, M},
    {MovescuTimeout, TextBox, M},
    {MovescuAcseTimeout, TextBox, M},
    {MovescuDimseTimeout, TextBox, M},
    {MovescuMaxPdu, TextBox, M},
    {MovescuRepeat, TextBox, M},
    {MovescuUidPadding, CheckBox, M},
    {MovescuAbort, CheckBox, M},
    {MovescuDebugMode, CheckBox, M},
    {MovescuPort, TextBox, M, "txt_movescu_port_incoming"},
};
// clang-format on

} // namespace

// The name a control gets from its key: section and name lowercased, the section's own prefix
// dropped from the name, hyphens made underscores, and "chk_" or "txt_" in front. For example,
// section "Abc" with name "Abc-Def-Ghi" gives "txt_abc_def_ghi" for a text box and
// "chk_abc_def_ghi" for a check box. Name "Xyz-Q" in the same section keeps all its words and
// gives "txt_abc_xyz_q".
std::string RuleName(const settings::Key& key, bool checkBox)
{
    // The section is lowercased once and used both to strip the prefix and in the result.
    const std::string section = lower(key.section);
    std::string name = lower(key.name);
    // rfind from position 0 only tests whether the name starts with the section and a hyphen. Both
    // are lowercased first, so the prefix goes whatever its case was in the key.
    if (name.rfind(section + "-", 0) == 0)
        name.erase(0, section.size() + 1);
    // Hyphens become underscores only after the prefix check, which needs the hyphen to find the
    // prefix.
    std::replace(name.begin(), name.end(), '-', '_');
    // Only the check-box flag picks the prefix: folders, lists, spin boxes and all the others get
    // "txt_" when their row names no control.
    return (checkBox ? "chk_" : "txt_") + section + "_" + name;
}

const std::vector<Control>& Controls()
{
    // Built once by a lambda, the first time any caller asks. The language makes that first build
    // happen on one thread even when several threads call at once, and later calls return the same
    // vector.
    static const std::vector<Control> controls = [] {
        std::vector<Control> list;
        for (const Row& r : kRows)
            list.push_back({r.name ? std::string(r.name) : RuleName(r.key, r.kind == Kind::Check), r.kind, &r.key, r.page});
        return list;
    }();
    // The list is never rebuilt or changed after the first call, so FindControl() can hand out
    // pointers into it.
    return controls;
}

const Control* FindControl(std::string_view name)
{
    // A straight scan in table order with an exact, case-sensitive compare. A rule name must be
    // asked for in lowercase, and if two rows ever produced the same name, the first one would be
    // found.
    for (const Control& c : Controls())
        if (c.name == name)
            return &c;
    // nullptr when no control carries the name; callers must check for it.
    return nullptr;
}

} // namespace preferences
