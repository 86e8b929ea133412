/*
 * The preferences dialog: a tree on the left picks a page of a stacked widget, and the network
 * node holds its own stack of sub-pages. Each setting's control is made from the
 * preferences::Controls() table through bound() and filed by object name in m_controls, which is
 * how all later steps find it. Captions are only recorded while building and are set by
 * initLanguageControls, which runs again at each window activation. FillControls copies the
 * configuration into the controls, ConnectRules adds the enabling rules afterwards, and
 * btnApplyClick validates and writes every control back through WriteControl.
 */
#include "frame/ui/uPreference.h"

#include "archive/core/ArchiveSizeInfo.h"
#include "archive/core/MovieExport.h"
#include "archive/core/uMediaBurnConstant.h"
#include "frame/core/ConversionError.h"
#include "frame/core/SystemValues.h"
#include "frame/core/TemporaryFolder.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/qt/FileDialogs.h"
#include "frame/qt/LangText.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/PathString.h"
#include "frame/qt/ScreenFit.h"
#include "platform/AviWriter.h"
#include "platform/MessageSink.h"
#include "platform/NetworkAdapters.h"
#include "platform/Numbers.h"
#include "platform/UiText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>


using preferences::Kind;

namespace {

QString q(const std::string& s)
{
    // fromStdString reads the bytes as UTF-8; paths that may not be UTF-8 go through PathToQString
    // elsewhere instead.
    return QString::fromStdString(s);
}

// The caption of a key's control, from the text table: by its name without the section's prefix; the
// network sections' transfer-syntax keys read "Proponi ..." or "Preferisci ..." and the syntax.
QString keyCaption(const settings::Key& key)
{
    // Only the start of the name is tested: "localdb-backup-udf" becomes "udf" and reads text
    // 5027, while a name holding a prefix elsewhere is left as it is.
    std::string_view name = key.name;
    for (std::string_view prefix : {"localdb-backup-", "make-iso-on-association-"})
        if (name.starts_with(prefix))
            name.remove_prefix(prefix.size());
    struct Named {
        std::string_view key;
        int id;
        const char* english;
    };
    static const Named kNames[] = {
        {"abort", 9501, "Abort the association instead of releasing it"},
        {"acse-timeout", 9502, "Association timeout (s)"},
        {"association-negotiation-profile", 9503, "Use the \"Default\" profile of the .cfg file"},
        {"debug-mode", 9504, "Debug messages"},
        {"dimse-timeout", 9505, "Message timeout (s)"},
        {"max-pdu", 9506, "Largest PDU received"},
        {"max-send-pdu", 9507, "Largest PDU sent"},
        {"no-halt", 9508, "Go on after a failed send"},
        {"repeat", 9509, "Repetitions"},
        {"timeout", 9510, "Connection timeout (s)"},
        {"uid-padding", 9511, "Correct UIDs padded with blanks"},
        {"invent-instance", 9512, "Invent new instance UIDs"},
        {"invent-series", 9513, "Images per invented series"},
        {"invent-study", 9514, "Series per invented study"},
        {"invent-patient", 9515, "Studies per invented patient"},
        {"make-iso-on-association", 9529, "Make ISO images of the received files"},
        {"autorun", 5054, "Start the viewer automatically"},
        {"include-dicomdir", 5053, "Include the DICOMDIR"},
        {"joliet", 5025, "Joliet"},
        {"jolietlongnames", 5026, "Joliet long names"},
        {"udf", 5027, "UDF"},
        {"publisher", 5064, "Publisher:"},
        {"preparer", 5065, "Preparer:"},
        {"system", 5066, "System:"},
        {"volumeset", 5067, "Volume set:"},
        {"copyright", 5068, "Copyright:"},
        {"abstract", 5069, "Abstract:"},
        {"bibliographic", 5070, "Bibliography:"}};
    // An exact match on the stripped name wins before any transfer-syntax lookup.
    for (const Named& n : kNames)
        if (name == n.key)
            return LangQText(n.id, n.english);
    static const Named kSyntaxes[] = {
        {"uncompr", 9518, "the uncompressed syntaxes (local byte order first)"},
        {"little", 9519, "explicit little endian first"},
        {"big", 9520, "explicit big endian first"},
        {"lossless", 9521, "JPEG lossless"},
        {"jpeg8", 9522, "8-bit lossy JPEG"},
        {"jpeg12", 9523, "12-bit lossy JPEG"},
        {"rle", 9524, "RLE"},
        {"j2k-lossless", 9525, "JPEG 2000 lossless"},
        {"j2k-lossy", 9526, "JPEG 2000 lossy"},
        {"implicit", 9527, "implicit little endian only"},
        {"deflated", 9528, "deflated explicit little endian"}};
    static const Named kVerbs[] = {{"propose-", 9516, "Propose %1"}, {"prefer-", 9517, "Prefer %1"}};
    // A verb prefix followed by a known syntax builds the caption from two texts:
    // "propose-j2k-lossy" gives "Propose JPEG 2000 lossy".
    for (const Named& verb : kVerbs)
        if (name.starts_with(verb.key))
            for (const Named& syntax : kSyntaxes)
                if (name.substr(verb.key.size()) == syntax.key)
                    return LangQText(verb.id, verb.english).arg(LangQText(syntax.id, syntax.english));
    // A name matched by neither table is shown as the caption itself, prefix already removed.
    return q(std::string(name));
}

int textAsInt(const std::string& text, int fallback)
{
    int32_t n = 0;
    // Anything that does not parse as a 32-bit integer gives the fallback: "abc" with 80 gives 80.
    return TryParseInt32(text, n) ? n : fallback;
}

// A page in a scroll area, its rows in a form.
struct PageBuilder {
    // The widgets are made without a parent; done() hands `inner` to the scroll area, which then
    // owns it, and the area is owned by whatever page it is added to.
    QScrollArea* area = new QScrollArea;
    QWidget* inner = new QWidget;
    QVBoxLayout* column = new QVBoxLayout(inner);
    // With a resizable widget, the inner page stretches to the scroll area's width and only
    // scrolls vertically.
    PageBuilder() { area->setWidgetResizable(true); }
    QFormLayout* group(QGroupBox* box)
    {
        auto* form = new QFormLayout(box);
        column->addWidget(box);
        return form;
    }
    QFormLayout* plain()
    {
        auto* holder = new QWidget;
        auto* form = new QFormLayout(holder);
        form->setContentsMargins(0, 0, 0, 0);
        column->addWidget(holder);
        return form;
    }
    QWidget* done()
    {
        // The final stretch keeps the rows at the top of a tall page instead of spreading them
        // out.
        column->addStretch(1);
        area->setWidget(inner);
        return area;
    }
};

} // namespace

TPreference::TPreference(MessageSink& messages, QWidget* parent) : QDialog(parent, Qt::Dialog), m_messages(messages)
{
    setObjectName("Preference");
    // Step 2: the medium values, the chosen language.
    m_mediumValues = {UiText(1034, "700"), UiText(1035, "4470")};
    m_chosenLanguage = ConfFile->GetLang();
    // The order matters: the controls must exist before anything fills them, and the rules are
    // connected only after filling, so setting the stored values fires none of the enabling
    // handlers; FillControls sets the enabled states itself instead.
    BuildWindow(); // steps 3 and the controls
    FillLog();     // step 1
    FillControls(); // steps 2, 4, 5, 7, 8, 9
    FillNetwork();  // step 6
    ConnectRules();
    // Called after every control and caption entry exists; event() calls it again at each
    // activation.
    initLanguageControls();
    // 820 x 620 is the designed size; the Show handling in event() shrinks it to the screen when
    // needed.
    setFixedSize(820, 620);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TPreference::~TPreference()
{
    // The box loses its focus while the dialog goes: no size check then.
    if (QWidget* box = Control("txt_localdb_max_dim"))
        QObject::disconnect(box, nullptr, this, nullptr);
}

// ---- building ------------------------------------------------------------------------------------------------

template <class W>
W* TPreference::named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    // operator[] replaces any earlier entry, so the last widget given a name is the one Control()
    // returns.
    m_controls[name] = widget;
    return widget;
}

void TPreference::caption(QWidget* widget, int id, const char* english, const char* form)
{
    // Only the request is stored; the text is set when initLanguageControls runs, so the widget
    // may still be null for tree entries.
    m_captions.push_back({widget, id, english, form});
}

QLabel* TPreference::label(int id, const char* english, const char* form)
{
    // The label starts empty and gets its text with the other captions.
    auto* l = new QLabel;
    caption(l, id, english, form);
    return l;
}

// A fixed label takes no caption entry, so its text stays in the language of the moment the dialog
// was built.
QLabel* TPreference::fixedLabel(const QString& text)
{
    return new QLabel(text);
}

QWidget* TPreference::withButton(QWidget* box, QAbstractButton* button)
{
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    // The box takes all spare width and the button keeps its own size.
    row->addWidget(box, 1);
    row->addWidget(button);
    return holder;
}

QAbstractButton* TPreference::folderButton(QLineEdit* box, const QString& name)
{
    auto* button = named(new QToolButton, name);
    button->setText("...");
    // The lambda keeps the line edit it was made for, so each button fills only its own box.
    connectGuarded(m_messages, button, &QToolButton::clicked, this, {9953, "Choose a folder"}, [this, box] { ChooseFolder(box); });
    return button;
}

QWidget* TPreference::makeBound(const preferences::Control& c)
{
    const QString name = q(c.name);
    switch (c.kind) {
    case Kind::Check:
        // A check box gets its caption from keyCaption here, once, and it is not re-read when the
        // language changes.
        return named(new QCheckBox(keyCaption(*c.key)), name);
    case Kind::Text:
    case Kind::Folder:
        return named(new QLineEdit, name);
    case Kind::Spin:
    case Kind::Timeout: {
        auto* spin = named(new QSpinBox, name);
        // Timeout boxes cover 0 to 60 minutes and other spin boxes 0 to 100000; setValue clamps
        // anything outside to these bounds.
        spin->setRange(0, c.kind == Kind::Timeout ? 60 : 100000);
        return spin;
    }
    case Kind::Slider: {
        auto* slider = named(new QSlider(Qt::Horizontal), name);
        // The slider runs from 1 to 100, so a stored 0 or a value over 100 is clamped when it is
        // shown.
        slider->setRange(1, 100);
        return slider;
    }
    case Kind::ListText:
    case Kind::ListIndex:
    case Kind::MediumList:
    case Kind::Language:
        // The combo boxes start empty; the page builders and FillControls add their items.
        return named(new QComboBox, name);
    }
    return nullptr;
}

// The control of a key, made at its first use.
QWidget* TPreference::bound(const settings::Key& key)
{
    // The search is by the key's address, not its name, so only the very key objects of the table
    // match.
    for (const preferences::Control& c : preferences::Controls())
        if (c.key == &key) {
            auto it = m_controls.find(q(c.name));
            // An existing control is returned again, which is what makes the repeated bound(X)
            // calls on a page (one to add the row, one for the caption) refer to the same widget;
            // a key missing from the table gives null.
            return it != m_controls.end() ? it->second : makeBound(c);
        }
    return nullptr;
}

void TPreference::BuildWindow()
{
    m_tree = new QTreeWidget;
    m_tree->setObjectName("tvPreference");
    m_tree->setHeaderHidden(true);
    m_tree->setFixedWidth(190);
    m_pages = new QStackedWidget;
    // The stack indices are fixed: 0 general, 1 archive, 2 video and 3 the network panel, which
    // tvPreferenceChange relies on.
    m_pages->addWidget(BuildGeneralPage());
    m_pages->addWidget(BuildArchivePage());
    m_pages->addWidget(BuildVideoPage());
    m_networkPanel = BuildNetworkPanel();
    m_pages->addWidget(m_networkPanel);

    // Step 3: the tree.
    const struct {
        int id;
        const char* english;
    } nodes[] = {{1002, "General"}, {1008, "Archive"}, {1038, "Video and Flash"}, {500, "Network"},
        {515, "Verification (echo)"}, {521, "Send"}, {520, "Receive"}, {653, "Query and retrieve"}};
    QTreeWidgetItem* network = nullptr;
    for (int node = 0; node < 8; ++node) {
        // Nodes 0 to 3 are top level; nodes 4 to 7 become children of the network node, which
        // `network` already holds by then because node 3 is made first.
        auto* item = node < 4 ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(network);
        // The node number stored here is what tvPreferenceChange reads to choose the page.
        item->setData(0, Qt::UserRole, node);
        caption(nullptr, nodes[node].id, nodes[node].english); // the tree's captions are set with the others (below)
        // The id is turned negative and shifted by one, so that even id 0 would come out negative:
        // 500 is stored as -501 and initLanguageControls gets 500 back as -(-501) - 1.
        m_captions.back().id = -nodes[node].id - 1; // marks a tree caption: see initLanguageControls
        if (node == 3)
            network = item;
    }
    m_tree->expandAll();
    connectGuarded(m_messages, m_tree, &QTreeWidget::currentItemChanged, this, this, [this](QTreeWidgetItem* item) { tvPreferenceChange(item); });

    auto* ok = named(new QPushButton, "btnOK");
    auto* apply = named(new QPushButton, "btnApply");
    auto* close = named(new QPushButton, "btnClose");
    caption(ok, 1004, "OK");
    caption(apply, 1005, "Apply");
    caption(close, 1006, "Close");
    connectGuarded(m_messages, ok, &QPushButton::clicked, this, ok, [this] { btnOKClick(); });
    connectGuarded(m_messages, apply, &QPushButton::clicked, this, apply, [this] { btnApplyClick(); });
    connectGuarded(m_messages, close, &QPushButton::clicked, this, close, [this] { btnCloseClick(); });

    auto* top = new QHBoxLayout;
    top->addWidget(m_tree);
    top->addWidget(m_pages, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(apply);
    buttons->addWidget(close);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addLayout(buttons);
    // Runs after the tree's signal is connected, so the change handler shows the general page at
    // once.
    m_tree->setCurrentItem(m_tree->topLevelItem(0));
}

QWidget* TPreference::BuildGeneralPage()
{
    using namespace settings;
    PageBuilder page;
    QFormLayout* f = page.plain();
    // The "+" form puts one space before the caption text when it is set.
    f->addRow(label(1003, "Language", "+"), bound(Lang));
    f->addRow(bound(UseRelativePath));
    caption(bound(UseRelativePath), 1048, "Use relative paths");
    f->addRow(bound(FileLog));
    caption(bound(FileLog), 1011, "Log file");
    auto* del = named(new QPushButton, "btnDelLog"); // it deletes nothing
    caption(del, 1013, "Delete");
    f->addRow(withButton(bound(FileLogName), del));
    // These casts rely on the table giving the key a line-edit kind (Text or Folder); a different
    // kind would give a different widget.
    auto* temp = static_cast<QLineEdit*>(bound(TemporaryFolder));
    f->addRow(label(1018, "Temporary folder", "+"), withButton(temp, folderButton(temp, "btnTemporaryFolder")));
    auto* pages = static_cast<QComboBox*>(bound(ImagesForPage));
    // The stored value is matched by index through GetImagesForPageIndex in FillControls, not by
    // these texts.
    pages->addItems({"1", "2", "4", "6"});
    f->addRow(label(1450, "Images per page"), pages);
    f->addRow(bound(USRegionCalibrationOpen));
    caption(bound(USRegionCalibrationOpen), 1109, "Open the calibration of the ultrasound regions");
    f->addRow(label(1068, "Recent images", "+"), bound(ImagesMru));
    m_chkTimeout = named(new QCheckBox, "chkTimeout");
    caption(m_chkTimeout, 1062, "Close the session after a period of inactivity");
    auto* timeoutRow = new QWidget;
    auto* tr = new QHBoxLayout(timeoutRow);
    tr->setContentsMargins(0, 0, 0, 0);
    tr->addWidget(m_chkTimeout);
    // The spin box of the timeout sits beside the check box that switches it on; the check box is
    // no table control, and WriteControl reads it for the Timeout key.
    tr->addWidget(bound(settings::Timeout));
    tr->addWidget(label(1063, "minutes"));
    tr->addStretch(1);
    f->addRow(timeoutRow);

    auto* login = named(new QGroupBox, "grpLogin");
    QFormLayout* lf = page.group(login);
    m_chkLogin = named(new QCheckBox, "chkLogin");
    caption(m_chkLogin, 1054, "Ask for login with user name and password");
    lf->addRow(m_chkLogin);
    m_loginValues = named(new QGroupBox, "grpLoginValues");
    // The user and password boxes are named but not bound: btnPwdClick and btnApplyClick write
    // them to the system values, not through the table.
    auto* vf = new QFormLayout(m_loginValues);
    m_txtUser = named(new QLineEdit, "txtUser");
    m_txtOldPwd = named(new QLineEdit, "txtOldPwd");
    m_txtNewPwd = named(new QLineEdit, "txtNewPwd");
    m_txtOldPwd->setEchoMode(QLineEdit::Password);
    m_txtNewPwd->setEchoMode(QLineEdit::Password);
    vf->addRow(label(1055, "User"), m_txtUser);
    vf->addRow(label(1056, "Old password"), m_txtOldPwd);
    vf->addRow(label(1057, "New password"), m_txtNewPwd);
    auto* pwd = named(new QPushButton, "btnPwd");
    caption(pwd, 1058, "Change password");
    connectGuarded(m_messages, pwd, &QPushButton::clicked, this, pwd, [this] { btnPwdClick(); });
    vf->addRow(pwd);
    lf->addRow(m_loginValues);

    auto* logGroup = named(new QGroupBox, "grpLog");
    caption(logGroup, 1064, "Access log");
    auto* ll = new QVBoxLayout(logGroup);
    m_log = named(new QTableWidget(0, 3), "grdLog");
    m_log->setHorizontalHeaderLabels({"id", "Login", "Logout"});
    // The hidden column keeps the row's id; LogRows and the visible columns only use the login and
    // logout times.
    m_log->setColumnHidden(0, true);
    m_log->setColumnWidth(1, 142);
    m_log->setColumnWidth(2, 144);
    m_log->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_log->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_log->verticalHeader()->hide();
    m_log->setMinimumHeight(160);
    ll->addWidget(m_log);
    page.column->addWidget(logGroup);
    return page.done();
}

QWidget* TPreference::BuildArchivePage()
{
    using namespace settings;
    PageBuilder page;
    QFormLayout* f = page.plain();
    auto* images = static_cast<QLineEdit*>(bound(LocalDbImagesFolder));
    f->addRow(label(1021, "Images folder", "+"), withButton(images, folderButton(images, "btnImagesFolder")));
    f->addRow(bound(LocalDbIndexImages));
    caption(bound(LocalDbIndexImages), 1022, "Index the received images");
    f->addRow(bound(LocalDbIndexImagesRemote));
    caption(bound(LocalDbIndexImagesRemote), 1028, "Index the retrieved images");
    m_freeSpace = named(new QLabel, "lblFreeSpace");
    // The free-space label shares a row with the maximum size; its text is built in
    // initLanguageControls from m_freeMiB.
    auto* maxDim = static_cast<QLineEdit*>(bound(LocalDbMaxDim));
    auto* maxRow = new QWidget;
    auto* mr = new QHBoxLayout(maxRow);
    mr->setContentsMargins(0, 0, 0, 0);
    mr->addWidget(maxDim);
    mr->addWidget(m_freeSpace);
    f->addRow(label(1023, "Maximum size (MiB)", "+"), maxRow);
    // Named but not bound, so the current size is shown only and never written.
    auto* size = named(new QLineEdit, "txt_localdb_current_dim");
    size->setReadOnly(true);
    f->addRow(label(1024, "Current size (MiB)", "+"), size);

    auto* backup = named(new QGroupBox, "grpBackup");
    // The "++" form puts one space on each side of a group box title.
    caption(backup, 1053, "Backup", "++");
    QFormLayout* b = page.group(backup);
    b->addRow(label(1025, "Medium", "+"), bound(LocalDbThreshold));
    b->addRow(bound(LocalDbThresholdActive));
    caption(bound(LocalDbThresholdActive), 1026, "Backup on CD/DVD");
    b->addRow(bound(LocalDbThresholdActiveIso));
    caption(bound(LocalDbThresholdActiveIso), 1049, "Backup on ISO images");
    b->addRow(bound(LocalDbSearchMedia));
    caption(bound(LocalDbSearchMedia), 1027, "Search the media");
    auto* folder = static_cast<QLineEdit*>(bound(LocalDbBackupFolder));
    b->addRow(label(1050, "Backup folder", "+"), withButton(folder, folderButton(folder, "btnBackupFolder")));
    b->addRow(label(5056, "Label:"), bound(LocalDbBackupLabel));
    b->addRow(bound(LocalDbBackupIncludeDicomdir));
    b->addRow(bound(LocalDbBackupAutorun));
    b->addRow(label(5060, "ISO level:"), bound(LocalDbBackupIsoLevel));
    b->addRow(label(5061, "Name characters:"), bound(LocalDbBackupIsoCharset));
    b->addRow(label(5062, "Format:"), bound(LocalDbBackupIsoFormat));
    for (const Key* k : {&LocalDbBackupJoliet, &LocalDbBackupJolietLongNames, &LocalDbBackupUdf})
        b->addRow(bound(*k));
    for (const Key* k : {&LocalDbBackupPublisher, &LocalDbBackupPreparer, &LocalDbBackupSystem, &LocalDbBackupVolumeSet,
                         &LocalDbBackupCopyright, &LocalDbBackupAbstract, &LocalDbBackupBibliographic})
        b->addRow(fixedLabel(keyCaption(*k)), bound(*k));
    return page.done();
}

QWidget* TPreference::BuildVideoPage()
{
    using namespace settings;
    PageBuilder page;
    m_jpegGroup = named(new QGroupBox, "grpJpegQuality");
    // The group's title carries the slider's value; ShowSliderCaption sets it, first from
    // initLanguageControls and then at every change.
    page.group(m_jpegGroup)->addRow(bound(JpegQuality));

    auto* avi = named(new QGroupBox, "grpAvi");
    caption(avi, 1150, "AVI video");
    QFormLayout* a = page.group(avi);
    a->addRow(label(1039, "Frame width"), bound(VideoFrameWidth));
    a->addRow(label(1040, "Frame height"), bound(VideoFrameHeight));
    a->addRow(label(1041, "Frame duration (ms)"), bound(VideoFrameTime));
    a->addRow(bound(VideoFrameTimeDcm));
    caption(bound(VideoFrameTimeDcm), 1160, "Use the frame rate of the DICOM file");
    auto* pixel = static_cast<QComboBox*>(bound(VideoPixelFormat));
    // The pixel formats are fixed entries; this combo is skipped by the filling loop because it
    // already holds items.
    pixel->addItems({"1 Bit", "4 Bit", "8 Bit", "24 Bit", "32 Bit"});
    a->addRow(label(1042, "Pixel format"), pixel);
    a->addRow(label(1043, "Compression"), bound(VideoCompression));
    auto* quality = static_cast<QComboBox*>(bound(VideoCompQuality));
    for (const std::string& name : AviQualityNames())
        quality->addItem(q(name));
    a->addRow(label(1044, "Quality"), quality);
    a->addRow(bound(VideoOnFlyComp));
    caption(bound(VideoOnFlyComp), 1045, "Compression while recording");
    a->addRow(bound(VideoStretch));
    caption(bound(VideoStretch), 1046, "Fit to size");
    auto* wave = named(new QToolButton, "btnWaveFile");
    wave->setText("...");
    connectGuarded(m_messages, wave, &QToolButton::clicked, this, {281, "WAV file"}, [this] { ChooseWaveFile(); });
    // The WAV box has no folder button; its "..." button picks a file through ChooseWaveFile.
    a->addRow(label(281, "WAV file"), withButton(bound(VideoWaveFile), wave));
    a->addRow(bound(VideoOpenVideo));
    caption(bound(VideoOpenVideo), 1070, "Open the video made");

    auto* flash = named(new QGroupBox, "grpFlash");
    caption(flash, 1151, "Flash movie");
    QFormLayout* fl = page.group(flash);
    m_flashGroup = named(new QGroupBox, "grpFlashQuality");
    auto* fq = new QVBoxLayout(m_flashGroup);
    fq->addWidget(bound(FlashCompQuality));
    fl->addRow(m_flashGroup);
    fl->addRow(label(1153, "Frames per second"), bound(VideoFlashFrameRate));
    fl->addRow(bound(VideoFlashFrameRateDcm));
    caption(bound(VideoFlashFrameRateDcm), 1159, "Use the frames per second of the DICOM file");
    fl->addRow(label(1154, "Movie width"), bound(VideoFlashMovieWidth));
    fl->addRow(label(1155, "Movie height"), bound(VideoFlashMovieHeight));
    fl->addRow(bound(VideoFlashFitMovie));
    caption(bound(VideoFlashFitMovie), 1156, "Fit the images to the movie");
    auto* version = static_cast<QComboBox*>(bound(VideoFlashVersion));
    version->addItems({"4", "5", "6", "7", "8"});
    fl->addRow(label(1157, "Flash version"), version);
    fl->addRow(bound(VideoFlashOpenMovie));
    caption(bound(VideoFlashOpenMovie), 1158, "Open the movie made");
    return page.done();
}

QWidget* TPreference::BuildNetworkPanel()
{
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto* peer = named(new QGroupBox, "grpLocalPeer");
    caption(peer, 516, "Local node", "++");
    auto* pf = new QFormLayout(peer);
    m_hostName = named(new QLineEdit, "txtHostName");
    m_hostName->setReadOnly(true);
    m_addresses = named(new QListWidget, "lstAddresses");
    m_addresses->setMaximumHeight(70);
    pf->addRow(label(508, "Host name"), m_hostName);
    pf->addRow(label(509, "IP addresses"), m_addresses);
    column->addWidget(peer);
    m_networkPages = new QStackedWidget;
    // Sub-page 0 is an empty widget: the network node itself shows only the local node box above
    // the stack.
    m_networkPages->addWidget(new QWidget); // the local peer alone
    m_networkPages->addWidget(BuildEchoPage());
    m_networkPages->addWidget(BuildSendPage());
    m_networkPages->addWidget(BuildReceivePage());
    m_networkPages->addWidget(BuildRetrievePage());
    column->addWidget(m_networkPages, 1);
    return panel;
}

QWidget* TPreference::BuildEchoPage()
{
    using namespace settings;
    PageBuilder page;
    QFormLayout* f = page.plain();
    f->addRow(label(9532, "Calling AE title"), bound(EchoscuAet));
    f->addRow(label(9531, "Called AE title"), bound(EchoscuAec));
    f->addRow(label(9533, "Node address"), bound(EchoscuPeer));
    f->addRow(label(510, "Port"), bound(EchoscuPortNumber));
    f->addRow(bound(EchoscuDebugMode));
    return page.done();
}

QWidget* TPreference::BuildSendPage()
{
    using namespace settings;
    PageBuilder page;
    auto* local = named(new QGroupBox, "grpStorescuLocal");
    caption(local, 523, "Local", "+");
    page.group(local)->addRow(label(9530, "AE title"), bound(StorescuAet));
    auto* remote = named(new QGroupBox, "grpStorescuRemote");
    caption(remote, 524, "Remote", "+");
    QFormLayout* r = page.group(remote);
    r->addRow(label(9531, "Called AE title"), bound(StorescuAec));
    r->addRow(label(9533, "Node address"), bound(StorescuPeer));
    r->addRow(label(510, "Port"), bound(StorescuPortNumber));
    QFormLayout* f = page.plain();
    // The send page proposes syntaxes, and the receive and retrieve pages below state preferences,
    // so keyCaption gives them "Propose" and "Prefer" captions.
    for (const Key* k : {&StorescuAssociationNegotiationProfile, &StorescuProposeUncompr, &StorescuProposeLittle,
                         &StorescuProposeBig, &StorescuProposeLossless, &StorescuProposeJpeg8, &StorescuProposeJpeg12,
                         &StorescuProposeRle, &StorescuProposeJ2kLossless, &StorescuProposeJ2kLossy,
                         &StorescuProposeImplicit})
        f->addRow(bound(*k));
    for (const Key* k : {&StorescuTimeout, &StorescuAcseTimeout, &StorescuMaxSendPdu, &StorescuDimseTimeout,
                         &StorescuMaxPdu, &StorescuRepeat})
        f->addRow(fixedLabel(keyCaption(*k)), bound(*k));
    for (const Key* k : {&StorescuUidPadding, &StorescuNoHalt, &StorescuAbort, &StorescuInventInstance})
        f->addRow(bound(*k));
    for (const Key* k : {&StorescuInventSeries, &StorescuInventStudy, &StorescuInventPatient})
        f->addRow(fixedLabel(keyCaption(*k)), bound(*k));
    f->addRow(bound(StorescuDebugMode));
    return page.done();
}

QWidget* TPreference::BuildReceivePage()
{
    using namespace settings;
    PageBuilder page;
    auto* local = named(new QGroupBox, "grpStorescpLocal");
    caption(local, 523, "Local", "+");
    QFormLayout* l = page.group(local);
    l->addRow(label(9530, "AE title"), bound(StorescpAet));
    l->addRow(label(510, "Port"), bound(StorescpPortNumber));
    auto* out = static_cast<QLineEdit*>(bound(StorescpOutputDirectory));
    l->addRow(label(525, "Destination folder"), withButton(out, folderButton(out, "btnStorescpOutputDirectory")));
    l->addRow(bound(StorescpSortInSubdir));
    caption(bound(StorescpSortInSubdir), 526, "Sort into subfolders");
    l->addRow(label(527, "Prefix"), bound(StorescpSortInSubdirPrefix));
    l->addRow(bound(StorescpRenameOnEoStudy));
    caption(bound(StorescpRenameOnEoStudy), 529, "Rename the received studies");
    l->addRow(bound(StorescpAddInPreview));
    caption(bound(StorescpAddInPreview), 528, "Add the received images to the preview basket");
    QFormLayout* f = page.plain();
    for (const Key* k : {&StorescpAssociationNegotiationProfile, &StorescpProposeUncompr, &StorescpProposeLittle,
                         &StorescpPreferBig, &StorescpPreferLossless, &StorescpPreferJpeg8, &StorescpPreferJpeg12,
                         &StorescpPreferRle, &StorescpPreferJ2kLossless, &StorescpPreferJ2kLossy,
                         &StorescpPreferDeflated})
        f->addRow(bound(*k));
    auto* level = static_cast<QComboBox*>(bound(StorescpPreferDeflatedCompressionLevel));
    // Levels 0 to 9 as text, so with ListText or ListIndex the stored value and the item's index
    // come to the same number.
    for (int i = 0; i <= 9; ++i)
        level->addItem(QString::number(i));
    f->addRow(label(9535, "Compression level"), level);
    f->addRow(bound(StorescpPreferImplicit));
    for (const Key* k : {&StorescpDimseTimeout, &StorescpAcseTimeout, &StorescpMaxPdu})
        f->addRow(fixedLabel(keyCaption(*k)), bound(*k));
    for (const Key* k : {&StorescpUidPadding, &StorescpDebugMode})
        f->addRow(bound(*k));

    auto* iso = named(new QGroupBox, "grpStorescpMakeIso");
    QFormLayout* i = page.group(iso);
    // The check box and the fields of the ISO group share the captions of the backup group through
    // keyCaption's prefix stripping.
    i->addRow(bound(StorescpMakeIsoOnAssociation));
    i->addRow(label(1025, "Medium"), bound(StorescpMakeIsoOnAssociationThreshold));
    auto* isoFolder = static_cast<QLineEdit*>(bound(StorescpMakeIsoOnAssociationFolder));
    i->addRow(label(9534, "ISO images folder"), withButton(isoFolder, folderButton(isoFolder, "btnStorescpIsoFolder")));
    i->addRow(bound(StorescpMakeIsoOnAssociationIncludeDicomdir));
    i->addRow(bound(StorescpMakeIsoOnAssociationAutorun));
    i->addRow(label(5056, "Label:"), bound(StorescpMakeIsoOnAssociationLabel));
    i->addRow(label(5060, "ISO level:"), bound(StorescpMakeIsoOnAssociationIsoLevel));
    i->addRow(label(5061, "Name characters:"), bound(StorescpMakeIsoOnAssociationIsoCharset));
    i->addRow(label(5062, "Format:"), bound(StorescpMakeIsoOnAssociationIsoFormat));
    for (const Key* k : {&StorescpMakeIsoOnAssociationJoliet, &StorescpMakeIsoOnAssociationJolietLongNames,
                         &StorescpMakeIsoOnAssociationUdf})
        i->addRow(bound(*k));
    for (const Key* k : {&StorescpMakeIsoOnAssociationPublisher, &StorescpMakeIsoOnAssociationPreparer,
                         &StorescpMakeIsoOnAssociationSystem, &StorescpMakeIsoOnAssociationVolumeSet,
                         &StorescpMakeIsoOnAssociationCopyright, &StorescpMakeIsoOnAssociationAbstract,
                         &StorescpMakeIsoOnAssociationBibliographic})
        i->addRow(fixedLabel(keyCaption(*k)), bound(*k));
    return page.done();
}

QWidget* TPreference::BuildRetrievePage()
{
    using namespace settings;
    PageBuilder page;
    auto* local = named(new QGroupBox, "grpMovescuLocal");
    caption(local, 523, "Local", "+");
    QFormLayout* l = page.group(local);
    l->addRow(label(9530, "AE title"), bound(MovescuAet));
    l->addRow(label(510, "Port"), bound(MovescuPort));
    auto* out = static_cast<QLineEdit*>(bound(MovescuOutputDirectory));
    l->addRow(label(525, "Destination folder"), withButton(out, folderButton(out, "btnMovescuOutputDirectory")));
    auto* remote = named(new QGroupBox, "grpMovescuRemote");
    caption(remote, 524, "Remote", "+");
    QFormLayout* r = page.group(remote);
    r->addRow(label(9531, "Called AE title"), bound(MovescuAec));
    r->addRow(label(9533, "Node address"), bound(MovescuPeer));
    r->addRow(label(510, "Port"), bound(MovescuPortNumber));
    QFormLayout* f = page.plain();
    for (const Key* k : {&MovescuAssociationNegotiationProfile, &MovescuPreferUncompr, &MovescuPreferLittle,
                         &MovescuPreferBig, &MovescuPreferLossless, &MovescuPreferJpeg8, &MovescuPreferJpeg12,
                         &MovescuPreferRle, &MovescuPreferJ2kLossless, &MovescuPreferJ2kLossy, &MovescuPreferImplicit})
        f->addRow(bound(*k));
    for (const Key* k : {&MovescuTimeout, &MovescuAcseTimeout, &MovescuDimseTimeout, &MovescuMaxPdu, &MovescuRepeat})
        f->addRow(fixedLabel(keyCaption(*k)), bound(*k));
    for (const Key* k : {&MovescuUidPadding, &MovescuAbort, &MovescuDebugMode})
        f->addRow(bound(*k));
    return page.done();
}

// ---- filling -------------------------------------------------------------------------------------------------

void TPreference::FillLog()
{
    try {
        // Read before the table changes, so a failing read leaves the table empty and only reports
        // the error.
        const std::vector<SessionLogRow> rows = ReadSessionLog();
        m_log->setRowCount(static_cast<int>(rows.size()));
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            const SessionLogRow& row = rows[static_cast<size_t>(r)];
            m_log->setItem(r, 0, new QTableWidgetItem(QString::number(row.id)));
            m_log->setItem(r, 1, new QTableWidgetItem(q(row.opentime)));
            m_log->setItem(r, 2, new QTableWidgetItem(q(row.closetime)));
        }
    } catch (const std::exception& e) {
        m_messages.error(e.what());
    }
}

void TPreference::FillControls()
{
    // The lists whose entries come from elsewhere.
    auto* lang = static_cast<QComboBox*>(Control("cmbLang"));
    for (int i = 0; i < ConfFile->LanguageCount(); ++i)
        lang->addItem(q(ConfFile->LanguageName(i)));
    // The index comes from the language kept in m_chosenLanguage, not from the box's text.
    lang->setCurrentIndex(ConfFile->LanguageIndexOf(m_chosenLanguage));
    TListItems charsets;
    FillCharsetCombo(charsets);
    QStringList levels, formats, media;
    levels << LangQText(5028, "Level 1") << LangQText(5029, "Level 2") << LangQText(5030, "Level 3")
           << LangQText(5031, "Level 4");
    formats << LangQText(5032, "Data") << LangQText(5033, "Multisession");
    media << LangQText(1032, "CD (700 MiB)") << LangQText(1033, "DVD (4.7 GB)");
    for (const preferences::Control& c : preferences::Controls()) {
        auto* box = qobject_cast<QComboBox*>(Control(q(c.name)));
        // Boxes filled while building the pages already have items and are skipped, so no list is
        // filled twice.
        if (!box || box->count() > 0)
            continue;
        // The suffix tests only run when the kind is not MediumList; a name ending in one of the
        // ISO suffixes picks its list whatever its kind.
        if (c.kind == Kind::MediumList)
            box->addItems(media);
        else if (c.name.ends_with("isolevel"))
            box->addItems(levels);
        else if (c.name.ends_with("isoformat"))
            box->addItems(formats);
        else if (c.name.ends_with("isocharset"))
            for (const TListItem& item : charsets)
                box->addItem(q(item.Text));
        else if (c.key == &settings::VideoCompression)
            for (const std::string& codec : AviWriter::CodecList()) // FillCompressorList
                box->addItem(q(codec));
    }

    // Step 4: every control from its setting.
    for (const preferences::Control& c : preferences::Controls()) {
        QWidget* w = Control(q(c.name));
        const settings::Key& key = *c.key;
        switch (c.kind) {
        case Kind::Check:
            // The casts rely on makeBound having made the widget type that matches each kind.
            static_cast<QCheckBox*>(w)->setChecked(ConfFile->ReadBool(key));
            break;
        case Kind::Text:
        case Kind::Folder: // the text's bytes come back as they were unless the user changes it (a path may be no UTF-8)
            static_cast<QLineEdit*>(w)->setText(PathToQString(ConfFile->ReadText(key)));
            break;
        case Kind::Spin:
            static_cast<QSpinBox*>(w)->setValue(key.form == settings::Stored::Integer
                                                    ? ConfFile->ReadInteger(key)
                                                    : textAsInt(ConfFile->ReadText(key), 0));
            break;
        case Kind::Slider:
            // A missing or broken slider value shows as 80.
            static_cast<QSlider*>(w)->setValue(textAsInt(ConfFile->ReadText(key), 80));
            break;
        case Kind::ListText: {
            auto* box = static_cast<QComboBox*>(w);
            if (&key == &settings::ImagesForPage)
                box->setCurrentIndex(ConfFile->GetImagesForPageIndex());
            else
                box->setCurrentIndex(box->findText(q(ConfFile->ReadText(key)), Qt::MatchExactly | Qt::MatchCaseSensitive));
            break;
        }
        case Kind::ListIndex: {
            auto* box = static_cast<QComboBox*>(w);
            const int index = textAsInt(ConfFile->ReadText(key), -1);
            // An index outside the list gives no selection, e.g. "7" in a box of 5 items.
            box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
            break;
        }
        case Kind::MediumList: {
            const std::string stored = ConfFile->ReadText(key);
            auto it = std::find(m_mediumValues.begin(), m_mediumValues.end(), stored);
            // The stored text is matched against m_mediumValues, so the box shows the medium whose
            // stored value it is.
            static_cast<QComboBox*>(w)->setCurrentIndex(it == m_mediumValues.end() ? -1 : int(it - m_mediumValues.begin()));
            break;
        }
        case Kind::Language:
            break; // filled above
        case Kind::Timeout: {
            // Step 7. A stored value the box cannot show is named, with what the box shows instead.
            const int t = textAsInt(ConfFile->GetTimeout(), 0);
            if (t > 60)
                m_messages.warning(UiText(9644, "%1: the stored value %2 is outside 0 to 60 minutes; the dialog shows %3, which Apply stores.",
                                          {TrimText(UiText(1062, "Close the session after a period of inactivity")), ConfFile->GetTimeout(), "60"}));
            auto* spin = static_cast<QSpinBox*>(w);
            // From 1 minute up the check box is on and the spin box starts at 1; a stored 90
            // warns, then setValue clamps it to 60, which Apply would then write.
            m_chkTimeout->setChecked(t >= 1);
            spin->setMinimum(t >= 1 ? 1 : 0);
            spin->setValue(t >= 1 ? t : 0);
            spin->setEnabled(t >= 1);
            break;
        }
        }
    }

    // Step 5: the archive's figures.
    const std::string imagesFolder = ImagesFolderPath(ConfFile->GetLocalDbImagesFolder());
    static_cast<QLineEdit*>(Control("txt_localdb_current_dim"))->setText(QString::number(ArchiveSizeMiB(imagesFolder)));
    const int64_t free = GetDiskFreeOfPath(AppFolder);
    // The free space is taken on the program's folder and floored to whole MiB: 5368709120 bytes
    // give 5120; a negative result from the disk query shows as 0.
    m_freeMiB = free < 0 ? 0 : free / 1048576;

    // Step 8: the login values.
    try {
        m_chkLogin->setChecked(LoginSwitchedOn());
        m_txtUser->setText(q(ReadSystemValue(SystemColumn::fld02)));
    } catch (const std::exception& e) {
        m_messages.error(e.what());
    }
    // Set here because the toggled connection is only made later, in ConnectRules.
    m_loginValues->setEnabled(m_chkLogin->isChecked());

    // Step 9 and the other enabling rules, as the values stand.
    const auto checked = [this](const char* name) { return static_cast<QCheckBox*>(Control(name))->isChecked(); };
    // Series, study and patient counts matter only when instance UIDs are invented.
    for (const char* name : {"txt_storescu_invent_series", "txt_storescu_invent_study", "txt_storescu_invent_patient"})
        Control(name)->setEnabled(checked("chk_storescu_invent_instance"));
    Control("txtFileLog")->setEnabled(checked("cbLogFile"));
    Control("btnDelLog")->setEnabled(checked("cbLogFile"));
    // The frame duration and the Flash frame rate are disabled while the DICOM file's own rate is
    // used.
    Control("txtFrameTime")->setEnabled(!checked("chkFrameTime"));
    Control("txtFlashFramerate")->setEnabled(!checked("chkFlashFramerateDcm"));
    Control("txt_storescp_deflate_compression_level")->setEnabled(checked("chk_storescp_prefer_deflated"));
}

void TPreference::FillNetwork()
{
    TIPInfo info;
    // Each error is reported, and the dialog still shows whatever host name and addresses were
    // read.
    for (const std::string& error : info.Errors())
        m_messages.error(error);
    m_hostName->setText(q(info.HostName()));
    for (int a = 0; a < info.AdapterCount(); ++a) {
        const TAdapter* adapter = info.Adapter(a);
        for (int i = 0; i < adapter->AddressCount(); ++i) {
            const std::string address = adapter->Address(i).IpAddress();
            // The unassigned address is left out of the list.
            if (address != "0.0.0.0")
                m_addresses->addItem(q(address));
        }
    }
}

// The enabling rules and the slider captions.
void TPreference::ConnectRules()
{
    const auto box = [this](const char* name) { return static_cast<QCheckBox*>(Control(name)); };
    const auto enables = [this, box](const char* check, std::initializer_list<const char*> names, bool inverse) {
        // The names are copied into a vector because an initializer_list's items only live until
        // the end of the call that received them, and the lambda runs much later.
        connectGuarded(m_messages, box(check), &QCheckBox::toggled, this, box(check), [this, names = std::vector<const char*>(names), inverse](bool on) {
            // The control is enabled when the box's state differs from `inverse`: with
            // chkFrameTime checked and inverse true, txtFrameTime is disabled.
            for (const char* name : names)
                Control(name)->setEnabled(on != inverse);
        });
    };
    enables("cbLogFile", {"txtFileLog", "btnDelLog"}, false);
    enables("chkTimeout", {"txtTimeout"}, false);
    enables("chkFrameTime", {"txtFrameTime"}, true);
    enables("chkFlashFramerateDcm", {"txtFlashFramerate"}, true);
    enables("chk_storescp_prefer_deflated", {"txt_storescp_deflate_compression_level"}, false);
    enables("chk_storescu_invent_instance",
            {"txt_storescu_invent_series", "txt_storescu_invent_study", "txt_storescu_invent_patient"}, false);
    connectGuarded(m_messages, m_chkLogin, &QCheckBox::toggled, m_loginValues, m_chkLogin, &QWidget::setEnabled);
    connectGuarded(m_messages, m_chkTimeout, &QCheckBox::toggled, this, m_chkTimeout, [this](bool on) {
        auto* spin = static_cast<QSpinBox*>(Control("txtTimeout"));
        // Turning the timeout on raises the minimum to 1, so a value of 0 in the spin box becomes
        // 1; turning it off lowers the minimum to 0 again.
        spin->setMinimum(on ? 1 : 0);
    });
    // The two backup boxes follow each other.
    QCheckBox* cd = box("chk_localdb_threshold_active");
    QCheckBox* iso = box("chk_localdb_threshold_active_iso");
    // The two backup boxes end up in the same state; the chain stops because setChecked with the
    // state a box already has emits no further toggled signal.
    connectGuarded(m_messages, cd, &QCheckBox::toggled, iso, cd, &QCheckBox::setChecked);
    connectGuarded(m_messages, iso, &QCheckBox::toggled, cd, iso, &QCheckBox::setChecked);
    connectGuarded(m_messages, static_cast<QSlider*>(Control("sldJpegQuality")), &QSlider::valueChanged, this,
            {1071, "JPEG quality"}, [this](int v) { ShowSliderCaption(m_jpegGroup, v); });
    connectGuarded(m_messages, static_cast<QSlider*>(Control("sldFlashCompQuality")), &QSlider::valueChanged, this,
            {1152, "Flash quality"}, [this](int v) { ShowSliderCaption(m_flashGroup, v); });
    connectGuarded(m_messages, static_cast<QComboBox*>(Control("cmbLang")), &QComboBox::currentIndexChanged, this,
            {1003, "Language"}, [this] { cmbLangChange(); });
    connectGuarded(m_messages, static_cast<QLineEdit*>(Control("txt_localdb_max_dim")), &QLineEdit::editingFinished,
            this, {9954, "Largest archive size"}, [this] { txt_localdb_max_dimExit(); });
}

void TPreference::ShowSliderCaption(QGroupBox* group, int value)
{
    // Any group other than the JPEG one is taken as the Flash group.
    const QString name = group == m_jpegGroup ? LangQText(1071, "JPEG quality") : LangQText(1152, "Flash quality");
    // The value is appended to the title: 75 gives "JPEG quality 75".
    group->setTitle(name + " " + QString::number(value));
}

// ---- captions ------------------------------------------------------------------------------------------------

void TPreference::initLanguageControls()
{
    // The menu text loses its mnemonic sign and any trailing ellipsis: "&Preferences..." becomes
    // "Preferences".
    QString title = LangQText(1001, "&Preferences...").remove('&');
    if (title.endsWith("..."))
        title.chop(3);
    setWindowTitle(title);
    int node = 0;
    for (const Caption& c : m_captions) {
        if (c.id < 0) { // a tree node's caption
            QTreeWidgetItem* item = nullptr;
            QTreeWidgetItemIterator it(m_tree);
            // The iterator walks the tree depth first, which is the order the nodes were created
            // in, so the n-th tree caption names the n-th item: the four top nodes, then the
            // network node's four children.
            for (int i = 0; *it && i <= node; ++it, ++i)
                item = *it;
            if (item)
                item->setText(0, LangQText(-c.id - 1, c.english));
            ++node;
            continue;
        }
        const QString form = c.form;
        // Each caption is read from the text table now, so a language set by Apply shows here at
        // once.
        QString text = LangQText(c.id, c.english);
        if (form == "+")
            text = " " + text;
        else if (form == "++")
            text = " " + text + " ";
        if (auto* l = qobject_cast<QLabel*>(c.widget))
            l->setText(text);
        else if (auto* b = qobject_cast<QAbstractButton*>(c.widget))
            b->setText(text);
        else if (auto* g = qobject_cast<QGroupBox*>(c.widget))
            g->setTitle(text);
    }
    ShowSliderCaption(m_jpegGroup, static_cast<QSlider*>(Control("sldJpegQuality"))->value());
    ShowSliderCaption(m_flashGroup, static_cast<QSlider*>(Control("sldFlashCompQuality"))->value());
    // The free space stays the figure computed when the dialog was built; only its words change
    // with the language.
    m_freeSpace->setText("(" + LangQText(1036, "free space") + " " + QString::number(m_freeMiB) + " MiB)");
}

bool TPreference::event(QEvent* e)
{
    // Handled before the base class, so the captions follow any language change made while the
    // dialog was in the background.
    if (e->type() == QEvent::WindowActivate)
        initLanguageControls();
    const bool handled = QDialog::event(e);
    if (e->type() == QEvent::Show) // 820 x 620, or the screen's room where that is less: the pages scroll
        KeepInsideScreen(*this);
    return handled;
}

// ---- the user's actions ----------------------------------------------------------------------------------------

QWidget* TPreference::Control(const QString& name) const
{
    auto it = m_controls.find(name);
    // A name that is not registered gives null; the callers that cast and use the result rely on
    // every name they pass being a control made by the builders.
    return it == m_controls.end() ? nullptr : it->second;
}

QString TPreference::ControlText(const preferences::Control& c) const
{
    QWidget* w = Control(q(c.name));
    if (auto* b = qobject_cast<QCheckBox*>(w))
        return b->isChecked() ? "1" : "0";
    if (auto* t = qobject_cast<QLineEdit*>(w))
        return t->text();
    if (auto* s = qobject_cast<QSpinBox*>(w))
        return QString::number(s->value());
    if (auto* s = qobject_cast<QSlider*>(w))
        return QString::number(s->value());
    if (auto* l = qobject_cast<QComboBox*>(w))
        return l->currentIndex() < 0 ? QString() : l->currentText();
    return {};
}

bool TPreference::SetControlText(const preferences::Control& c, const QString& value)
{
    QWidget* w = Control(q(c.name));
    if (auto* b = qobject_cast<QCheckBox*>(w)) {
        if (value != "1" && value != "0")
            return false;
        // click() is used instead of setChecked so the change goes through the user's path and the
        // connected enabling rules run too.
        if (b->isChecked() != (value == "1"))
            b->click();
        return true;
    }
    if (auto* t = qobject_cast<QLineEdit*>(w)) {
        t->setText(value);
        // The signal is sent by hand so the checks tied to leaving a box, such as the maximum-size
        // check, run as if the user had left it.
        emit t->editingFinished();
        return true;
    }
    bool ok = false;
    const int n = value.toInt(&ok);
    if (auto* s = qobject_cast<QSpinBox*>(w)) {
        // Values outside the control's range are refused with false, not clamped.
        if (!ok || n < s->minimum() || n > s->maximum())
            return false;
        s->setValue(n);
        return true;
    }
    if (auto* s = qobject_cast<QSlider*>(w)) {
        if (!ok || n < s->minimum() || n > s->maximum())
            return false;
        s->setValue(n);
        return true;
    }
    if (auto* l = qobject_cast<QComboBox*>(w)) {
        // Only an exact, case-sensitive item text selects; anything else leaves the selection as
        // it was and gives false.
        const int index = l->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0)
            return false;
        l->setCurrentIndex(index);
        return true;
    }
    return false;
}

void TPreference::tvPreferenceChange(QTreeWidgetItem* node)
{
    if (!node)
        return;
    const int n = node->data(0, Qt::UserRole).toInt();
    // Nodes 0 to 2 are the first pages; 3 to 7 show the network panel with sub-page n - 3, so the
    // network node itself shows the empty sub-page 0 and node 4 the echo page.
    if (n < 3) {
        m_pages->setCurrentIndex(n);
    } else {
        m_pages->setCurrentWidget(m_networkPanel);
        m_networkPages->setCurrentIndex(n - 3);
    }
}

void TPreference::cmbLangChange()
{
    auto* lang = static_cast<QComboBox*>(Control("cmbLang"));
    // With no selection the chosen language stays as it was.
    if (lang->currentIndex() >= 0)
        m_chosenLanguage = ConfFile->LanguageIdOf(lang->currentText().toStdString());
}

// A size that is no number is told when the focus goes on to another of the dialog's controls. The focus that goes
// to another window (a message box, another program) ends no edit; and a size left with Enter (the default button)
// or for Apply or OK is refused by Apply itself: one Apply says it once.
void TPreference::txt_localdb_max_dimExit()
{
    const QWidget* next = QApplication::focusWidget();
    // The flag stops a second check from starting while a message box or setFocus ends the edit
    // again; focus moving to another window ends nothing.
    if (m_checkingMaxDim || (next && next->window() != window()))
        return;
    m_checkingMaxDim = true;
    auto* box = static_cast<QLineEdit*>(Control("txt_localdb_max_dim"));
    // Focus staying in the box or moving to Apply or OK means Apply will refuse the value and name
    // it, so the warning is not shown twice.
    const bool applying = next && (next == box || next == Control("btnApply") || next == Control("btnOK"));
    const std::string text = box->text().toStdString();
    double maximum = 0;
    if (!MaximumSizeAccepted(text)) {
        if (!applying) {
            m_messages.warning(MaximumSizeRefused(text));
            box->setFocus();
        }
    } else if (!TrimText(text).empty() && TryParseDouble(TrimText(text), maximum)) {
        const std::string images = ImagesFolderPath(ConfFile->GetLocalDbImagesFolder());
        const int64_t free = GetDiskFreeOfPath(images);
        // The free space is taken on the images folder and floored to MiB: with 2048 MiB free, a
        // maximum of 3000 brings up the notice and the focus goes back to the box.
        if (free >= 0 && maximum > free / 1048576) {
            m_messages.show(MessageKind::Information, UiText(1037, "The maximum size exceeds the free space of the disk."), QApplication::applicationName().toStdString());
            box->setFocus();
        }
    }
    m_checkingMaxDim = false;
}

void TPreference::btnPwdClick()
{
    try {
        const std::string newPassword = m_txtNewPwd->text().toStdString();
        // A password of blanks only counts as empty.
        if (TrimText(newPassword).empty()) {
            m_messages.warning(UiText(1060, "The password cannot be empty."));
            m_txtOldPwd->setFocus();
            return;
        }
        // The old password must equal the stored value exactly, with no trimming.
        if (m_txtOldPwd->text().toStdString() != ReadSystemValue(SystemColumn::fld03)) {
            m_messages.warning(UiText(1059, "The old password is not correct."));
            return;
        }
        WriteSystemValue(SystemColumn::fld03, newPassword);
        // Both boxes are cleared only after the new password is written.
        m_txtOldPwd->clear();
        m_txtNewPwd->clear();
    } catch (const std::exception& e) {
        m_messages.error(e.what());
    }
}

void TPreference::ChooseFolder(QLineEdit* box)
{
    // The dialog's remembered place is keyed on the box's name, so each folder box remembers its
    // own.
    const QString chosen = AskForFolder(this, "preferences-" + box->objectName());
    // An empty answer means the user cancelled, and the box keeps its text.
    if (chosen.isEmpty())
        return;
    // The folder gets a trailing separator and is made relative to the program where the settings
    // ask for it, before it is shown.
    box->setText(PathToQString(ConfFile->ToRelativePath(AddTrailingBackslash(QStringToPath(chosen)))));
}

void TPreference::ChooseWaveFile()
{
    // The WAV path is made relative the same way, but gets no trailing separator.
    const QString chosen = AskForFile(this, {FileFilter("Wave Files", "*.wav")}, "preferences-wave-file");
    if (!chosen.isEmpty())
        static_cast<QLineEdit*>(Control("txtWaveFile"))->setText(PathToQString(ConfFile->ToRelativePath(QStringToPath(chosen))));
}

void TPreference::WriteControl(const preferences::Control& c)
{
    QWidget* w = Control(q(c.name));
    const settings::Key& key = *c.key;
    switch (c.kind) {
    case Kind::Check:
        ConfFile->WriteBool(key, static_cast<QCheckBox*>(w)->isChecked());
        break;
    case Kind::Text:
    case Kind::Folder: {
        // The text goes back through QStringToPath, so bytes that were not UTF-8 and were left
        // untouched are stored as they were read.
        const std::string text = QStringToPath(static_cast<QLineEdit*>(w)->text());
        ConfFile->WriteText(key, text); // an empty maximum size is stored empty again: no maximum
        break;
    }
    case Kind::Spin: {
        const int value = static_cast<QSpinBox*>(w)->value();
        if (key.form == settings::Stored::Integer)
            ConfFile->WriteInteger(key, value);
        else
            ConfFile->WriteText(key, std::to_string(value));
        break;
    }
    case Kind::Slider:
        ConfFile->WriteText(key, std::to_string(static_cast<QSlider*>(w)->value()));
        break;
    case Kind::ListText: {
        auto* box = static_cast<QComboBox*>(w);
        // With no selection nothing is written and the stored value stays.
        if (box->currentIndex() >= 0)
            ConfFile->WriteText(key, box->currentText().toStdString());
        break;
    }
    case Kind::ListIndex: {
        auto* box = static_cast<QComboBox*>(w);
        if (box->currentIndex() >= 0)
            ConfFile->WriteText(key, std::to_string(box->currentIndex()));
        break;
    }
    case Kind::MediumList: {
        const int index = static_cast<QComboBox*>(w)->currentIndex();
        if (index >= 0 && index < static_cast<int>(m_mediumValues.size()))
            ConfFile->WriteText(key, m_mediumValues[static_cast<size_t>(index)]);
        break;
    }
    case Kind::Language:
        break; // written first
    case Kind::Timeout:
        // With the check box off, 0 is stored whatever the spin box holds.
        ConfFile->WriteText(key, m_chkTimeout->isChecked() ? std::to_string(static_cast<QSpinBox*>(w)->value()) : "0");
        break;
    }
}

// The maximum size as its readers take it: a number above 0, decimals welcome, or nothing (no maximum).
bool TPreference::MaximumSizeAccepted(const std::string& text)
{
    double size = 0;
    const std::string_view t = TrimText(text);
    // Blanks around the number are ignored: " 10 " and "12.5" pass, while "0", "-3" and "abc" do
    // not; an empty or blank text passes as no maximum.
    return t.empty() || (TryParseDouble(t, size) && size > 0);
}

std::string TPreference::MaximumSizeRefused(const std::string& text)
{
    // The caption of the maximum size is trimmed before it is put into the message.
    return UiText(9643, "%1: \"%2\" is not accepted. Write a number above 0 (decimals are welcome), or nothing for no maximum.",
                  {TrimText(UiText(1023, "Maximum size (MiB)")), text});
}

// Every value the dialog accepts is written; a maximum size its readers would not take, and the login without
// a password (nobody could log in at the next start), are left as stored and named to the user: false then,
// and the dialog stays open.
bool TPreference::btnApplyClick()
{
    try {
        auto* maxDim = static_cast<QLineEdit*>(Control("txt_localdb_max_dim"));
        const std::string maxText = maxDim->text().toStdString();
        // Both refusals are decided before anything is written, so the writes below cannot change
        // which of them applies.
        const bool maxAccepted = MaximumSizeAccepted(maxText);
        const bool loginRefused = m_chkLogin->isChecked() && ReadSystemValue(SystemColumn::fld03).empty();
        // Step 1: the language.
        ConfFile->SetLang(m_chosenLanguage);
        // The captions are refreshed at once, so the messages shown below already appear in the
        // chosen language.
        initLanguageControls();
        // Step 2: the temporary folder must not be one the program keeps.
        const std::string temp = AddTrailingBackslash(
            ConfFile->ToAbsolutePath(QStringToPath(static_cast<QLineEdit*>(Control("txtTemporaryFolder"))->text())));
        if (temp == AppFolder || IsGuardedFolder(temp)) {
            m_messages.warning(UiText(1052, "The temporary folder cannot be the program folder or one of its folders."));
            return true;
        }
        // An accepted folder is made and marked by AcceptTemporaryFolder before any control is
        // written; a refused one stops Apply before anything else is stored.
        if (!AcceptTemporaryFolder(temp)) { // the dialog stays, for another folder
            m_pages->setCurrentIndex(0);
            Control("txtTemporaryFolder")->setFocus();
            return false;
        }
        // Step 3: every control, page by page; the login values after the general page.
        bool loginWritten = false;
        for (const preferences::Control& c : preferences::Controls()) {
            // Runs once, at the first control that is not on the general page, so the login values
            // are written between the general page's controls and the rest.
            if (c.page != preferences::Page::General && !loginWritten) {
                loginWritten = true;
                // With the login refused, the stored login switch keeps its old value while every
                // other value is still written.
                if (!loginRefused)
                    WriteSystemValue(SystemColumn::fld01, m_chkLogin->isChecked() ? "1" : "0");
                const std::string user(TrimText(m_txtUser->text().toStdString()));
                // An empty or blank user name leaves the stored name as it is.
                if (!user.empty())
                    WriteSystemValue(SystemColumn::fld02, user);
            }
            // A refused maximum size is left as stored; every other control is still written.
            if (c.key == &settings::LocalDbMaxDim && !maxAccepted)
                continue;
            WriteControl(c);
        }
        // When both checks fail, only the login is named and shown on this Apply; the size is
        // named on the next one.
        if (loginRefused) {
            m_messages.warning(UiText(9645, "The login cannot be switched on before a password is set: set one with \"%1\" first.",
                                      {QString(LangQText(1058, "Change password")).remove('&').toStdString()}));
            m_pages->setCurrentIndex(0);
            m_txtNewPwd->setFocus();
            return false;
        }
        if (!maxAccepted) {
            m_messages.warning(MaximumSizeRefused(maxText));
            m_pages->setCurrentIndex(1);
            maxDim->setFocus();
            return false;
        }
    } catch (const std::exception& e) {
        m_messages.error(e.what());
        return false;
    }
    return true;
}

// The program empties its temporary folder at every start, so a new one must be new or empty: it is made (when
// missing) and marked as the program's at once. A folder holding other files is refused, naming it, unless it is
// the one set already.
bool TPreference::AcceptTemporaryFolder(const std::string& folder)
{
    // The current folder is made absolute with a trailing separator, the same form as `folder`, so
    // the two compare as equal when they name the same folder.
    const std::string current = AddTrailingBackslash(ConfFile->ToAbsolutePath(ConfFile->GetTemporaryFolder()));
    const TemporaryFolderState state = TemporaryFolderStateOf(folder);
    if (state == TemporaryFolderState::NotOurs) {
        // A folder holding other files passes only when it is already the temporary folder; then
        // it is accepted and not claimed again.
        if (folder == current)
            return true;
        m_messages.warning(UiText(9201, "The folder %1 is not empty and is not the temporary folder of KX_Viewer. The program empties its temporary folder at every start and would delete the files it holds: choose a new or empty folder.", {folder}));
        return false;
    }
    std::string error;
    // The claim makes a missing folder and marks it as the program's; its error text is put into
    // the warning.
    if (!ClaimTemporaryFolder(folder, error)) {
        m_messages.warning(UiText(9202, "The temporary folder %1 cannot be prepared: %2", {folder, error}));
        return false;
    }
    return true;
}

void TPreference::btnOKClick()
{
    // The dialog closes only when Apply wrote everything; on false it stays open on the value that
    // was refused.
    if (btnApplyClick())
        close();
}

void TPreference::btnCloseClick()
{
    // Nothing is written here; values from an earlier Apply stay stored.
    close();
}

QString TPreference::HostName() const
{
    return m_hostName->text();
}

QStringList TPreference::Addresses() const
{
    QStringList list;
    // Returns the addresses in the order FillNetwork added them.
    for (int i = 0; i < m_addresses->count(); ++i)
        list << m_addresses->item(i)->text();
    return list;
}

std::vector<std::pair<QString, QString>> TPreference::LogRows() const
{
    std::vector<std::pair<QString, QString>> rows;
    for (int r = 0; r < m_log->rowCount(); ++r)
        rows.emplace_back(m_log->item(r, 1)->text(), m_log->item(r, 2)->text());
    return rows;
}
