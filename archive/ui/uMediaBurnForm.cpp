/*
 * Builds the disc authoring dialog's controls in code, fills them from the recorder scan and the
 * text table, and hands a TMediaBurn run the options it reads back from them. The constructor's
 * order matters: first the controls, then the medium types and their capacities, the device scan,
 * the drive grid and the recorder list, the ISO choices and the size, and only then the
 * TMediaBurn. The run reports through the TMediaBurnHost overrides (memoLine, progress,
 * writeTimer, runEnded), which write into the output page, the progress bar and Timer. Each
 * command copies the options into the run and locks the editing controls through SetRunning, and
 * runEnded unlocks them and emits runFinished. Captions are gathered once in m_captions and
 * reapplied from the text table each time the window is activated.
 */
#include "archive/ui/uMediaBurnForm.h"

#include "frame/core/uConfigFile.h"
#include "frame/qt/ColumnWidths.h"
#include "frame/core/uFunctions.h"
#include "frame/qt/FileDialogs.h"
#include "frame/qt/LangText.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/PathString.h"
#include "imageview/ui/uPreview.h"
#include "platform/MessageSink.h"
#include "platform/Numbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Looks up a text-table entry by id. With no config file loaded it returns an empty QString, so
// captions come out blank instead of failing.
QString text(int id)
{
    return QString::fromStdString(ConfFile ? ConfFile->LangText(id) : std::string());
}

// Replaces the combo's entries and stores each item's Value as its item data. Callers read that
// value back through currentData, so a selection yields the Value of the item at that position.
void fill(QComboBox* combo, const TListItems& items)
{
    combo->clear();
    for (const auto& item : items)
        combo->addItem(QString::fromStdString(item.Text), item.Value);
}

} // namespace

// The device manager is built from the given recorder runner. The window keeps MessageSink by
// reference, so the sink must outlive the window.
TMediaBurnForm::TMediaBurnForm(MessageSink& messages, const TPreview* basket, QWidget* parent,
    TRecorderRunner devices)
    : QDialog(parent)
    , m_messages(messages)
    , m_basket(basket)
    , m_devices(nullptr, std::move(devices))
{
    setObjectName("MediaBurn");
    setWindowTitle("CD/DVD Authoring");
    // This must run first, because every later step writes into controls that it creates.
    buildControls();
    // The medium types and their capacities (MiB) from the text table.
    for (auto [name, capacity] : {std::pair{1032, 1034}, std::pair{1033, 1035}}) {
        // Each pair holds a medium's name text id and the id of its capacity text.
        int64_t mib = 0;
        // A missing config, unparsable text or a value of zero or less falls back to a fixed size.
        // The first type gets 700 MiB and the second gets 4470.
        if (!TryParseInt64(ConfFile ? ConfFile->LangText(capacity) : "", mib) || mib <= 0)
            mib = capacity == 1034 ? 700 : 4470;
        // Capacities are pushed in the same order as the combo items, so a combo index is also an
        // index into m_capacities (see SelectedCapacityMiB).
        m_capacities.push_back(mib);
        m_MediaSupport->addItem(text(name));
    }
    m_MediaSupport->setCurrentIndex(0);
    // The scan has to come before FillDeviceGrid and FillRecorders, because both read m_devices. A
    // warning found here is only stored and is told later by showEvent.
    ScanDevices();
    FillDeviceGrid();
    FillRecorders();
    // Four consecutive text ids become the level items. ProjectOptions passes the selected
    // position on as IsoLevelIndex, so the item order is the index order the run sees.
    for (int id = 5028; id <= 5031; ++id)
        m_iISOLevel->addItem(text(id));
    m_iISOLevel->setCurrentIndex(0);
    TListItems charsets;
    // FillCharsetCombo fills the list and returns the position to select, and the constructor uses
    // that position as is.
    int system = FillCharsetCombo(charsets);
    fill(m_iISOCharSet, charsets);
    m_iISOCharSet->setCurrentIndex(system);
    m_iISOFormat->addItem(text(5032));
    m_iISOFormat->addItem(text(5033));
    m_iISOFormat->setCurrentIndex(0);
    // This runs after index 0 is selected, so SelectedCapacityMiB reads the first medium's
    // capacity.
    CalculateSize();
    m_szLabel->setText("New");
    // FillRecorders selected its first item before the currentIndexChanged connection below
    // existed. Without this direct call the speed and write-mode combos would stay empty until the
    // user picked another recorder.
    if (m_RecorderCombo->count() > 0)
        m_RecorderComboChange();
    // The run is created only after every control is filled, and it gets this window as its host.
    // Timer's handler below dereferences m_run, so it must exist before any tick can arrive.
    m_run = std::make_unique<TMediaBurn>(static_cast<TMediaBurnHost&>(*this), m_messages, m_devices);
    initLanguageControls();

    // The connections are made after the initial fill, so filling the combos in the constructor
    // does not fire these handlers. connectGuarded takes m_messages for each handler.
    connectGuarded(m_messages, m_MediaSupport, &QComboBox::currentIndexChanged, this, {9955, "Kind of disc"},
        [this] { CalculateSize(); });
    connectGuarded(m_messages, m_RecorderCombo, &QComboBox::currentIndexChanged, this, {5049, "Recorder:"},
        [this] { m_RecorderComboChange(); });
    connectGuarded(m_messages, actBurnDisk, &QAction::triggered, this, actBurnDisk, [this] { actBurnDiskExecute(); });
    connectGuarded(m_messages, actCreateIso, &QAction::triggered, this, actCreateIso, [this] { actCreateIsoExecute(); });
    // Cancel only closes the dialog. It stays enabled during a run, because SetRunning never
    // touches it.
    connectGuarded(m_messages, btnCancel, &QPushButton::clicked, this, btnCancel, &QDialog::close);
    // The run starts and stops Timer through writeTimer, and each tick is forwarded to the run.
    connectGuarded(m_messages, Timer, &QTimer::timeout, this, this, [this] { m_run->TimerTick(); });
    // A zero-interval single-shot timer fires on a later pass of the event loop, after showEvent
    // has returned and the layout has sized the window.
    m_scanNotice = new QTimer(this);
    m_scanNotice->setSingleShot(true);
    m_scanNotice->setInterval(0);
    connectGuarded(m_messages, m_scanNotice, &QTimer::timeout, this, this, [this] {
        // std::exchange clears m_scanWarning before the warning is shown. If the window is shown
        // again, showEvent finds 0 and does not start the timer, so the notice appears at most
        // once.
        if (int id = std::exchange(m_scanWarning, 0))
            m_messages.warning(text(id).toStdString());
    });
}

// Timer is stopped before the run is destroyed, because its timeout handler calls
// m_run->TimerTick(). A tick after the reset would go through a null pointer.
TMediaBurnForm::~TMediaBurnForm()
{
    Timer->stop();
    m_run.reset();
}

// The project tabs go on the left and the configuration tabs on the right, with the progress bar
// and the buttons below. Every caption is left empty here and filled by initLanguageControls from
// m_captions.
void TMediaBurnForm::buildControls()
{
    auto* top = new QVBoxLayout(this);
    auto* tabs = new QHBoxLayout;
    top->addLayout(tabs);

    // The project: label, medium type, size; the ISO options; the volume texts.
    tabProject = new QTabWidget(this);
    tabProject->setObjectName("tabProject");
    auto* project = new QWidget;
    auto* projectForm = new QFormLayout(project);
    m_szLabel = new QLineEdit;
    m_szLabel->setObjectName("m_szLabel");
    // The longest volume label ISO 9660 has room for is 32 bytes, whatever the characters.
    connectGuarded(m_messages, m_szLabel, &QLineEdit::textChanged, this, this, [this](const QString& label) {
        std::string cut = TMediaBurn::VolumeLabel(label.toStdString(), -1);
        if (cut != label.toStdString())
            m_szLabel->setText(QString::fromStdString(cut));
    });
    m_MediaSupport = new QComboBox;
    m_MediaSupport->setObjectName("m_MediaSupport");
    lblProjectSizeValue = new QLabel;
    lblProjectContentValue = new QLabel;
    lbl_MediaRequired = new QLabel;
    lbl_MediaRequired->setObjectName("lbl_MediaRequired");
    auto* l_szLabel = new QLabel;
    auto* lblProjectSize = new QLabel;
    auto* lblProjectContent = new QLabel;
    lblMediaRequiredCaption = new QLabel;
    projectForm->addRow(l_szLabel, m_szLabel);
    // The medium combo has no caption of its own in the form.
    projectForm->addRow(QString(), m_MediaSupport);
    projectForm->addRow(lblProjectSize, lblProjectSizeValue);
    projectForm->addRow(lblProjectContent, lblProjectContentValue);
    projectForm->addRow(lblMediaRequiredCaption, lbl_MediaRequired);
    tabProject->addTab(project, QString());

    auto* iso = new QWidget;
    auto* isoForm = new QFormLayout(iso);
    m_iISOLevel = new QComboBox;
    m_iISOLevel->setObjectName("m_iISOLevel");
    m_iISOCharSet = new QComboBox;
    m_iISOCharSet->setObjectName("m_iISOCharSet");
    m_iISOFormat = new QComboBox;
    m_iISOFormat->setObjectName("m_iISOFormat");
    m_bJoliet = new QCheckBox;
    m_bJoliet->setObjectName("m_bJoliet");
    m_bJolietLongNames = new QCheckBox;
    m_bJolietLongNames->setObjectName("m_bJolietLongNames");
    m_bUDF = new QCheckBox;
    m_bUDF->setObjectName("m_bUDF");
    auto* l_iISOLevel = new QLabel;
    auto* l_iISOCharSet = new QLabel;
    auto* l_iISOFormat = new QLabel;
    isoForm->addRow(l_iISOLevel, m_iISOLevel);
    isoForm->addRow(l_iISOCharSet, m_iISOCharSet);
    isoForm->addRow(l_iISOFormat, m_iISOFormat);
    isoForm->addRow(m_bJoliet);
    isoForm->addRow(m_bJolietLongNames);
    isoForm->addRow(m_bUDF);
    tabProject->addTab(iso, QString());

    auto* header = new QWidget;
    auto* headerForm = new QFormLayout(header);
    std::vector<std::pair<QLabel*, int>> headerCaptions;
    // Seven volume-text edits are built from one table. Each edit's label and text id go into
    // headerCaptions, which is appended to m_captions at the end.
    for (auto [edit, name, id] : {std::tuple{&m_szPublisher, "m_szPublisher", 5064},
             std::tuple{&m_szPreparer, "m_szPreparer", 5065}, std::tuple{&m_szSystem, "m_szSystem", 5066},
             std::tuple{&m_szVolumeSet, "m_szVolumeSet", 5067}, std::tuple{&m_szCopyright, "m_szCopyright", 5068},
             std::tuple{&m_szAbstract, "m_szAbstract", 5069},
             std::tuple{&m_szBibliographic, "m_szBibliographic", 5070}}) {
        *edit = new QLineEdit;
        (*edit)->setObjectName(name);
        auto* label = new QLabel;
        headerForm->addRow(label, *edit);
        headerCaptions.emplace_back(label, id);
    }
    tabProject->addTab(header, QString());
    tabs->addWidget(tabProject);

    // The recorder, the write options, the drives, the output.
    tabConf = new QTabWidget(this);
    tabConf->setObjectName("tabConf");
    auto* recorder = new QWidget;
    auto* recorderForm = new QFormLayout(recorder);
    m_RecorderCombo = new QComboBox;
    m_RecorderCombo->setObjectName("m_RecorderCombo");
    m_WriteSpeedCombo = new QComboBox;
    m_WriteSpeedCombo->setObjectName("m_WriteSpeedCombo");
    m_WriteMethodCombo = new QComboBox;
    m_WriteMethodCombo->setObjectName("m_WriteMethodCombo");
    auto* l_RecorderCombo = new QLabel;
    auto* l_WriteSpeedCombo = new QLabel;
    auto* l_WriteMethodCombo = new QLabel;
    recorderForm->addRow(l_RecorderCombo, m_RecorderCombo);
    recorderForm->addRow(l_WriteSpeedCombo, m_WriteSpeedCombo);
    recorderForm->addRow(l_WriteMethodCombo, m_WriteMethodCombo);
    tabConf->addTab(recorder, QString());

    auto* options = new QWidget;
    auto* optionsLayout = new QVBoxLayout(options);
    // The check boxes are created with their starting states. Only Simulate starts unchecked.
    for (auto [box, name, on] : {std::tuple{&m_bEject, "m_bEject", true}, std::tuple{&m_bSimulate, "m_bSimulate", false},
             std::tuple{&m_bBUP, "m_bBUP", true}, std::tuple{&m_bPadTracks, "m_bPadTracks", true},
             std::tuple{&m_bFixate, "m_bFixate", true}, std::tuple{&chkIncludeDicomdir, "chkIncludeDicomdir", true},
             std::tuple{&chkAutorun, "chkAutorun", true}}) {
        *box = new QCheckBox;
        (*box)->setObjectName(name);
        (*box)->setChecked(on);
        optionsLayout->addWidget(*box);
    }
    // The Joliet boxes belong to the ISO tab, but their default state is set here along with the
    // other defaults.
    m_bJoliet->setChecked(true);
    m_bJolietLongNames->setChecked(true);
    auto* frameBufferFIFO = new QGroupBox;
    auto* fifoForm = new QFormLayout(frameBufferFIFO);
    // The FIFO size is free text starting at "4". WriteOptions passes it on as a string.
    m_iFIFOSize = new QLineEdit("4");
    m_iFIFOSize->setObjectName("m_iFIFOSize");
    auto* l_BufferFIFO = new QLabel;
    fifoForm->addRow(l_BufferFIFO, m_iFIFOSize);
    optionsLayout->addWidget(frameBufferFIFO);
    optionsLayout->addStretch();
    tabConf->addTab(options, QString());

    // The table has five columns. The fifth is hidden and has width 0; FillDeviceGrid stores the
    // device's index there, because a row number is not a device index.
    grdDevicesList = new QTableWidget(0, 5);
    grdDevicesList->setObjectName("grdDevicesList");
    grdDevicesList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdDevicesList->verticalHeader()->hide();
    int widths[] = {40, 196, 246, 148, 0};
    for (int c = 0; c < 5; ++c)
        grdDevicesList->setColumnWidth(c, widths[c]);
    grdDevicesList->setColumnHidden(4, true);
    tabConf->addTab(grdDevicesList, QString());

    auto* output = new QWidget;
    auto* outputLayout = new QVBoxLayout(output);
    txtOutput = new QPlainTextEdit;
    txtOutput->setObjectName("txtOutput");
    txtOutput->setReadOnly(true);
    outputLayout->addWidget(txtOutput);
    tabConf->addTab(output, QString());
    tabs->addWidget(tabConf);

    // Range 0..100. progress() writes the run's values into the bar as they come.
    ProgressBar = new QProgressBar;
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    top->addWidget(ProgressBar);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnActions = new QToolButton;
    btnActions->setObjectName("btnActions");
    // With InstantPopup, a click opens the menu of the two commands. The button has no action of
    // its own.
    btnActions->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(btnActions);
    actBurnDisk = menu->addAction(QString());
    actBurnDisk->setObjectName("actBurnDisk");
    actCreateIso = menu->addAction(QString());
    actCreateIso->setObjectName("actCreateIso");
    btnActions->setMenu(menu);
    btnCancel = new QPushButton;
    btnCancel->setObjectName("btnCancel");
    buttons->addWidget(btnActions);
    buttons->addWidget(btnCancel);
    top->addLayout(buttons);

    // Timer is created idle and only runs between writeTimer(true, ...) and writeTimer(false,
    // ...).
    Timer = new QTimer(this);

    // Each entry holds a control and a text id. Tab widget entries also give the page, and the
    // other entries keep page -1.
    m_captions = {{tabConf, 5045, 0}, {tabConf, 5046, 1}, {tabConf, 5047, 2}, {tabConf, 5048, 3},
        {btnActions, 5036}, {btnCancel, 5052}, {l_RecorderCombo, 5049}, {l_WriteSpeedCombo, 5050},
        {l_WriteMethodCombo, 5051}, {m_bEject, 5018}, {m_bSimulate, 5019}, {m_bBUP, 5020}, {m_bPadTracks, 5021},
        {m_bFixate, 5022}, {chkIncludeDicomdir, 5053}, {chkAutorun, 5054}, {frameBufferFIFO, 5023},
        {l_BufferFIFO, 5024}, {tabProject, 5055, 0}, {tabProject, 5059, 1}, {tabProject, 5063, 2},
        {l_szLabel, 5056}, {lblProjectSize, 5057}, {lblProjectContent, 5058}, {l_iISOLevel, 5060},
        {l_iISOCharSet, 5061}, {l_iISOFormat, 5062}, {m_bJoliet, 5025}, {m_bJolietLongNames, 5026},
        {m_bUDF, 5027}, {actBurnDisk, 5037}, {actCreateIso, 5038}};
    for (auto [label, id] : headerCaptions)
        m_captions.push_back({label, id});
}

// Reapplies every caption from the text table. It runs once in the constructor and again on each
// WindowActivate, so text-table changes show up the next time the window is activated.
void TMediaBurnForm::initLanguageControls()
{
    for (const Caption& c : m_captions) {
        QString t = text(c.id);
        // A tab widget is only matched when a page is given. QCheckBox is tested before the more
        // general QAbstractButton, which then covers the tool button and the push button. QAction
        // is not a widget and is handled last.
        if (auto* tabs = qobject_cast<QTabWidget*>(c.control); tabs && c.page >= 0)
            tabs->setTabText(c.page, t);
        else if (auto* label = qobject_cast<QLabel*>(c.control))
            label->setText(t);
        else if (auto* box = qobject_cast<QCheckBox*>(c.control))
            box->setText(t);
        else if (auto* group = qobject_cast<QGroupBox*>(c.control))
            group->setTitle(t);
        else if (auto* button = qobject_cast<QAbstractButton*>(c.control))
            button->setText(t);
        else if (auto* action = qobject_cast<QAction*>(c.control))
            action->setText(t);
    }
    // This caption uses LangQText with an English fallback instead of text(), so it is not blank
    // when the text table lacks the entry.
    lblMediaRequiredCaption->setText(LangQText(10156, "Media needed:"));
    // The fifth header is left empty because that column is hidden.
    grdDevicesList->setHorizontalHeaderLabels({text(5004), text(5005), text(5006), text(5007), QString()});
    // This is called after the titles are set, so it works with the current language's texts.
    FitColumnsToTitles(*grdDevicesList->horizontalHeader());
}

// Every event still reaches QDialog::event. The switch only adds caption refreshes and activity
// notices.
bool TMediaBurnForm::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::WindowActivate:
        initLanguageControls();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
        // A press on the window itself (not on one of its controls) is user activity.
        SendMessageToMain(WM_USER_ACTIVITY);
        break;
    default:
        break;
    }
    return QDialog::event(e);
}

// ---- Devices ---------------------------------------------------------------------------------------------

// A failed scan is told when the window shows: an automatic run that writes no disc has no use for a recorder,
// and one that does says so itself when it cannot start.
void TMediaBurnForm::ScanDevices()
{
    // The call is qualified with :: to reach the free function, not this member of the same name.
    // Only the warning's text id is kept, and 0 means there is nothing to tell.
    TDeviceScan scan = ::ScanDevices(m_devices);
    m_scanWarning = scan.WarningText;
}

// The notice waits until the window is on the screen: a box run while it is being shown would leave it at the size
// it had before its layout sized it (a blank strip).
void TMediaBurnForm::showEvent(QShowEvent* e)
{
    // The base class shows the window first. The notice is then queued on m_scanNotice, not run
    // inside this call.
    QDialog::showEvent(e);
    if (m_scanWarning != 0)
        m_scanNotice->start();
}

void TMediaBurnForm::FillDeviceGrid()
{
    // Clearing the rows first means a second fill replaces the grid instead of appending
    // duplicates.
    grdDevicesList->setRowCount(0);
    for (int i = 0; i < m_devices.DeviceCount(); ++i) {
        // Only CD-ROM devices are listed, so row numbers and device indices can differ. For
        // example, if device 0 is not a CD-ROM and device 1 is, row 0 holds "1" in the hidden
        // column.
        if (!m_devices.IsCdRom(i))
            continue;
        int row = grdDevicesList->rowCount();
        grdDevicesList->insertRow(row);
        // The first cell reads "[bus,target,lun]", for example "[1,0,0]".
        QStringList cells = {QString::fromStdString("[" + m_devices.GetBus(i) + "," + m_devices.GetTarget(i) + "," +
                                 m_devices.GetLun(i) + "]"),
            QString::fromStdString(m_devices.GetVendor(i)), QString::fromStdString(m_devices.GetProduct(i)),
            QString::fromStdString(m_devices.GetRevision(i)), QString::number(i)};
        for (int c = 0; c < cells.size(); ++c)
            grdDevicesList->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
}

void TMediaBurnForm::FillRecorders()
{
    m_RecorderCombo->clear();
    // Only writers are listed, and each item's data is the device index. m_RecorderComboChange and
    // WriteOptions read that index, not the combo position.
    for (int i = 0; i < m_devices.DeviceCount(); ++i)
        if (m_devices.IsWriter(i))
            m_RecorderCombo->addItem(QString::fromStdString(m_devices.DeviceName(i)), i);
    // With no writers, nothing is selected and the index is -1.
    m_RecorderCombo->setCurrentIndex(m_RecorderCombo->count() > 0 ? 0 : -1);
    // Without a recorder only ISO images can be made.
    actBurnDisk->setEnabled(m_RecorderCombo->count() > 0);
}

void TMediaBurnForm::m_RecorderComboChange()
{
    // An empty recorder list yields index -1, and then the speed and mode combos are left as they
    // are.
    if (m_RecorderCombo->currentIndex() < 0)
        return;
    int device = m_RecorderCombo->currentData().toInt();
    TListItems speeds;
    // The device passed here is the scanned index taken from the item data.
    m_devices.FillWriteSpeeds(device, speeds, true);
    fill(m_WriteSpeedCombo, speeds);
    // If no speeds were found, the combo stays empty and its index stays -1. WriteOptions then
    // leaves Speed unset.
    m_WriteSpeedCombo->setCurrentIndex(0);
    FillWriteModes(device);
}

void TMediaBurnForm::FillWriteModes(int device)
{
    // The write modes come from the modes this device supports. Their item data is the mode code
    // that WriteOptions reads back.
    fill(m_WriteMethodCombo, TMediaBurn::WriteModes(m_devices.GetSupportedModes(device)));
    m_WriteMethodCombo->setCurrentIndex(m_WriteMethodCombo->count() > 0 ? 0 : -1);
}

// ---- The project -----------------------------------------------------------------------------------------

std::vector<std::string> TMediaBurnForm::BasketFiles() const
{
    // With no basket, as in an automatic run, the list is empty.
    return m_basket ? m_basket->FileList() : std::vector<std::string>{};
}

int64_t TMediaBurnForm::SelectedCapacityMiB() const
{
    int i = m_MediaSupport->currentIndex();
    // An index of -1 or one beyond m_capacities falls back to 700 MiB.
    return i >= 0 && i < static_cast<int>(m_capacities.size()) ? m_capacities[static_cast<size_t>(i)] : 700;
}

void TMediaBurnForm::CalculateSize()
{
    // With no basket, the project has 0 bytes and 0 files.
    int64_t bytes = m_basket ? m_basket->GetTotalSize() : 0;
    int files = m_basket ? m_basket->GetCount() : 0;
    // The size texts and the number of media come from TMediaBurn::CalculateSize, given the byte
    // total, the file count and the selected capacity.
    TProjectSize size = TMediaBurn::CalculateSize(bytes, files, SelectedCapacityMiB());
    lblProjectSizeValue->setText(QString::fromStdString(size.SizeText));
    lblProjectContentValue->setText(QString::fromStdString(size.ContentText));
    lbl_MediaRequired->setText(QString::number(size.MediaNeeded));
    // Several discs leave the drive one after the other.
    if (size.MediaNeeded >= 2)
        m_bEject->setChecked(true);
    // Two or more media force Eject on and lock it. For example, 3 media leave it checked and
    // disabled. Going back to 1 re-enables it but keeps it checked.
    m_bEject->setEnabled(size.MediaNeeded < 2);
}

// The ISO level, character set and format go out as combo positions, not texts, so the run reads
// them by the order the constructor filled in.
TMediaBurnOptions TMediaBurnForm::ProjectOptions() const
{
    TMediaBurnOptions o;
    o.CapacityMiB = SelectedCapacityMiB();
    o.Label = m_szLabel->text().toStdString();
    o.IncludeDicomdir = chkIncludeDicomdir->isChecked();
    o.Autorun = chkAutorun->isChecked();
    o.IsoLevelIndex = m_iISOLevel->currentIndex();
    o.CharsetIndex = m_iISOCharSet->currentIndex();
    o.IsoFormatIndex = m_iISOFormat->currentIndex();
    o.Joliet = m_bJoliet->isChecked();
    o.JolietLongNames = m_bJolietLongNames->isChecked();
    o.Udf = m_bUDF->isChecked();
    o.Publisher = m_szPublisher->text().toStdString();
    o.Preparer = m_szPreparer->text().toStdString();
    o.System = m_szSystem->text().toStdString();
    o.VolumeSet = m_szVolumeSet->text().toStdString();
    o.Copyright = m_szCopyright->text().toStdString();
    o.Abstract = m_szAbstract->text().toStdString();
    o.Bibliographic = m_szBibliographic->text().toStdString();
    return o;
}

// CapacityMiB is not applied here, so the medium combo keeps its selection.
void TMediaBurnForm::SetProjectOptions(const TMediaBurnOptions& o)
{
    m_szLabel->setText(QString::fromStdString(o.Label));
    chkIncludeDicomdir->setChecked(o.IncludeDicomdir);
    chkAutorun->setChecked(o.Autorun);
    m_iISOLevel->setCurrentIndex(o.IsoLevelIndex);
    // The charset index is applied only when it falls inside the list. Otherwise the current
    // selection stays.
    if (o.CharsetIndex >= 0 && o.CharsetIndex < m_iISOCharSet->count())
        m_iISOCharSet->setCurrentIndex(o.CharsetIndex);
    m_iISOFormat->setCurrentIndex(o.IsoFormatIndex);
    m_bJoliet->setChecked(o.Joliet);
    m_bJolietLongNames->setChecked(o.JolietLongNames);
    m_bUDF->setChecked(o.Udf);
    m_szPublisher->setText(QString::fromStdString(o.Publisher));
    m_szPreparer->setText(QString::fromStdString(o.Preparer));
    m_szSystem->setText(QString::fromStdString(o.System));
    m_szVolumeSet->setText(QString::fromStdString(o.VolumeSet));
    m_szCopyright->setText(QString::fromStdString(o.Copyright));
    m_szAbstract->setText(QString::fromStdString(o.Abstract));
    m_szBibliographic->setText(QString::fromStdString(o.Bibliographic));
}

// A recorder or write mode that is not selected becomes -1. Speed is set only when a speed is
// selected, and then it pairs the shown text with its data.
TWriteOptions TMediaBurnForm::WriteOptions() const
{
    TWriteOptions w;
    w.RecorderDevice = m_RecorderCombo->currentIndex() >= 0 ? m_RecorderCombo->currentData().toInt() : -1;
    if (m_WriteSpeedCombo->currentIndex() >= 0)
        w.Speed = {m_WriteSpeedCombo->currentText().toStdString(), m_WriteSpeedCombo->currentData().toInt()};
    w.WriteModeCode = m_WriteMethodCombo->currentIndex() >= 0 ? m_WriteMethodCombo->currentData().toInt() : -1;
    w.Eject = m_bEject->isChecked();
    w.Simulate = m_bSimulate->isChecked();
    w.BufferProtection = m_bBUP->isChecked();
    w.PadTracks = m_bPadTracks->isChecked();
    w.Fixate = m_bFixate->isChecked();
    w.FifoSizeMiB = m_iFIFOSize->text().toStdString();
    return w;
}

// ---- The commands ----------------------------------------------------------------------------------------

void TMediaBurnForm::SetRunning(bool running)
{
    // Locks the commands, the project tabs and the first two configuration pages (recorder and
    // options). The drive grid and output pages stay usable, and so does Cancel.
    btnActions->setEnabled(!running);
    tabProject->setEnabled(!running);
    for (int page : {0, 1})
        tabConf->widget(page)->setEnabled(!running);
    if (running) {
        // When a run starts, the output page is brought forward and emptied, so the log shows only
        // this run's lines.
        tabConf->setCurrentIndex(3);
        txtOutput->clear();
    }
}

void TMediaBurnForm::actBurnDiskExecute()
{
    // The run works from these copies, not from the live controls.
    m_run->Options = ProjectOptions();
    m_run->Write = WriteOptions();
    SetRunning(true);
    m_run->BurnDisks(BasketFiles());
}

void TMediaBurnForm::actCreateIsoExecute()
{
    // The first time, in the program folder.
    QString folder = AskForFolder(this, "iso-folder", PathToQString(AppFolder));
    // If no folder is given, nothing starts and the controls stay unlocked.
    if (!folder.isEmpty())
        CreateIsoImagesIn(folder.toStdString());
}

void TMediaBurnForm::CreateIsoImagesIn(const std::string& folder)
{
    m_run->Options = ProjectOptions();
    m_run->Write = WriteOptions();
    SetRunning(true);
    m_run->CreateIsoImages(BasketFiles(), folder);
}

bool TMediaBurnForm::StartAutomaticRun(const TAutomaticRun& run, const std::string& baseFolder,
    const std::vector<std::string>& names)
{
    // Only the write options are read back from the controls. The project options reach the run
    // through `run` itself, and the controls just show them.
    SetProjectOptions(run.Options);
    m_run->Write = WriteOptions();
    SetRunning(true);
    return m_run->StartAutomaticRun(run, baseFolder, names);
}

// ---- What the run reports --------------------------------------------------------------------------------

void TMediaBurnForm::memoLine(const std::string& line)
{
    txtOutput->appendPlainText(QString::fromStdString(line));
}

void TMediaBurnForm::progress(int position)
{
    ProgressBar->setValue(position);
}

void TMediaBurnForm::writeTimer(bool on, int intervalMs)
{
    if (on)
        Timer->start(std::max(intervalMs, 1));
    else
        Timer->stop();
}

void TMediaBurnForm::runEnded(bool succeeded, const std::string& message)
{
    // The window is unlocked before the signal, so receivers find it idle.
    SetRunning(false);
    emit runFinished(succeeded, QString::fromStdString(message));
}
