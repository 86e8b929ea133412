/*
 * Builds the organizer's naming panel. It holds check boxes for the header values that make up
 * folder names, the separator, missing-value and substitute texts, and the overwrite-or-keep
 * choice. The initial states come from a default-built OrganizeTemplate. Template and SetTemplate
 * move values between the panel and a template by walking OrganizeOptions: Box maps each option's
 * name to its check box, and the option's member pointer selects the template field.
 * SetNamingLocked disables the naming controls as a whole, and NamingLocked reads that state back
 * from the patient group alone.
 */
#include "archive/ui/OrganizePanel.h"

#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "imageview/qt/ConnectGuarded.h"
#include "frame/qt/LangText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Group boxes carry eight blanks before their text.
QString groupCaption(const QString& text)
{
    return QString(8, ' ') + text;
}

QCheckBox* makeBox(QGroupBox* group, const char* name, bool on)
{
    // The box is added to the group's existing layout, so the group must come from makeGroup,
    // which gives it one.
    auto* box = new QCheckBox(group);
    box->setObjectName(name);
    box->setChecked(on);
    group->layout()->addWidget(box);
    return box;
}

QGroupBox* makeGroup(QWidget* parent, const char* name)
{
    auto* group = new QGroupBox(parent);
    group->setObjectName(name);
    // Constructing the layout on the group installs it as the group's layout, which makeBox then
    // fills.
    new QVBoxLayout(group);
    return group;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, const char* text)
{
    // The default texts are read as UTF-8, and Template converts the edits back to UTF-8.
    auto* edit = new QLineEdit(QString::fromUtf8(text), parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

TOrganizePanel::TOrganizePanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("PanelOrganize");
    // A default-built template supplies every initial state of the boxes and edits.
    const OrganizeTemplate initial;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tagHeader = new QLabel(this);
    m_tagHeader->setObjectName("lblTagHeader");
    layout->addWidget(m_tagHeader);

    auto* groups = new QHBoxLayout;
    GroupPatient = makeGroup(this, "GroupBoxPatient");
    gbPatientName = makeBox(GroupPatient, "gbPatientName", initial.PatientName);
    gbPatientID = makeBox(GroupPatient, "gbPatientID", initial.PatientID);
    GroupStudy = makeGroup(this, "GroupBoxStudy");
    gbStudyUID = makeBox(GroupStudy, "gbStudyUID", initial.StudyUID);
    gbStudyDescription = makeBox(GroupStudy, "gbStudyDescription", initial.StudyDescription);
    gbStudyDate = makeBox(GroupStudy, "gbStudyDate", initial.StudyDate);
    gbStudyTime = makeBox(GroupStudy, "gbStudyTime", initial.StudyTime);
    GroupSeries = makeGroup(this, "GroupBoxSeries");
    gbSeriesUID = makeBox(GroupSeries, "gbSeriesUID", initial.SeriesUID);
    gbSeriesModality = makeBox(GroupSeries, "gbSeriesModality", initial.SeriesModality);
    gbSeriesNumber = makeBox(GroupSeries, "gbSeriesNumber", initial.SeriesNumber);
    GroupImages = makeGroup(this, "GroupBoxImages");
    gbImagesUID = makeBox(GroupImages, "gbImagesUID", initial.ImagesUID);
    gbImagesName = makeBox(GroupImages, "gbImagesName", initial.ImagesName);
    for (QGroupBox* group : {GroupPatient, GroupStudy, GroupSeries, GroupImages}) {
        // The stretch after the boxes keeps them at the top of a group that is taller than its
        // content.
        static_cast<QVBoxLayout*>(group->layout())->addStretch();
        groups->addWidget(group);
    }
    layout->addLayout(groups);

    auto* texts = new QGridLayout;
    m_sepLabel = new QLabel(this);
    m_unknownLabel = new QLabel(this);
    m_substituteLabel = new QLabel(this);
    txtSep = makeEdit(this, "txtSep", initial.TagSeparator.c_str());
    txtUnknown = makeEdit(this, "txtUnknown", initial.Unknown.c_str());
    txtSubstitute = makeEdit(this, "txtSubstitute", initial.Substitute.c_str());
    texts->addWidget(m_sepLabel, 0, 0);
    texts->addWidget(txtSep, 1, 0);
    texts->addWidget(m_unknownLabel, 0, 1);
    texts->addWidget(txtUnknown, 1, 1);
    texts->addWidget(m_substituteLabel, 0, 2);
    texts->addWidget(txtSubstitute, 1, 2);

    GroupExisting = new QGroupBox(this);
    GroupExisting->setObjectName("GroupBoxExisting");
    auto* existing = new QHBoxLayout(GroupExisting);
    cbOverwriteYes = new QRadioButton(GroupExisting);
    cbOverwriteYes->setObjectName("cbOverwriteYes");
    // Overwrite is the starting choice. The two radios share GroupExisting as their parent, so
    // they exclude each other and KeepExisting is just the Keep button's state.
    cbOverwriteYes->setChecked(true);
    cbOverwriteNo = new QRadioButton(GroupExisting);
    cbOverwriteNo->setObjectName("cbOverwriteNo");
    existing->addWidget(cbOverwriteYes);
    existing->addWidget(cbOverwriteNo);
    // The existing-files group spans both rows of the fourth column, beside the three text fields.
    texts->addWidget(GroupExisting, 0, 3, 2, 1);
    layout->addLayout(texts);

    // At least one of the image boxes stays on.
    connectGuarded(gbImagesName, &QCheckBox::toggled, this, gbImagesName, [this](bool on) {
        // Unchecking one image box checks the other. For example, unchecking Name while UID is off
        // turns UID back on; when UID is already on, nothing changes.
        if (!on)
            gbImagesUID->setChecked(true);
    });
    connectGuarded(gbImagesUID, &QCheckBox::toggled, this, gbImagesUID, [this](bool on) {
        if (!on)
            gbImagesName->setChecked(true);
    });
    initLanguageControls();
}

void TOrganizePanel::initLanguageControls()
{
    m_tagHeader->setText(LangQText(5506, "Folder names from the header data"));
    GroupPatient->setTitle(groupCaption(LangQText(5507, "Patient")));
    GroupStudy->setTitle(groupCaption(LangQText(5510, "Study")));
    GroupSeries->setTitle(groupCaption(LangQText(5515, "Series")));
    GroupImages->setTitle(groupCaption(LangQText(5519, "Image")));
    // The table pairs each box with its text number and English, which LangQText is given for the
    // caption.
    const struct {
        QCheckBox* box;
        int id;
        const char* english;
    } boxes[] = {{gbPatientName, 5508, "Patient name"}, {gbPatientID, 5509, "Patient ID"},
        {gbStudyUID, 5511, "Study UID"}, {gbStudyDescription, 5512, "Study description"},
        {gbStudyDate, 5513, "Study date"}, {gbStudyTime, 5514, "Study time"}, {gbSeriesUID, 5516, "Series UID"},
        {gbSeriesModality, 5517, "Series modality"}, {gbSeriesNumber, 5518, "Series number"},
        {gbImagesUID, 5520, "SOP Instance UID"}, {gbImagesName, 5521, "Name of the source file"}};
    for (const auto& [box, id, english] : boxes)
        box->setText(LangQText(id, english));
    m_sepLabel->setText(LangQText(5522, "Separator"));
    m_unknownLabel->setText(LangQText(5523, "Missing value"));
    m_substituteLabel->setText(LangQText(5524, "Substitute for \"/\""));
    GroupExisting->setTitle(LangQText(5527, "Files already there"));
    cbOverwriteYes->setText(LangQText(5528, "Overwrite"));
    cbOverwriteNo->setText(LangQText(5529, "Keep"));
}

QCheckBox* TOrganizePanel::Box(const char* option) const
{
    // These names must cover every name in OrganizeOptions: an unknown name returns nullptr, and
    // Template and SetTemplate use the result directly.
    const std::pair<const char*, QCheckBox*> boxes[] = {
        {"PatientName", gbPatientName}, {"PatientID", gbPatientID}, {"StudyUID", gbStudyUID},
        {"StudyDescription", gbStudyDescription}, {"StudyDate", gbStudyDate}, {"StudyTime", gbStudyTime},
        {"SeriesUID", gbSeriesUID}, {"SeriesModality", gbSeriesModality}, {"SeriesNumber", gbSeriesNumber},
        {"ImagesUID", gbImagesUID}, {"ImagesName", gbImagesName}};
    for (const auto& [name, box] : boxes)
        if (std::strcmp(name, option) == 0)
            return box;
    return nullptr;
}

OrganizeTemplate TOrganizePanel::Template() const
{
    OrganizeTemplate naming;
    for (const OrganizeOption& option : OrganizeOptions())
        naming.*option.box = Box(option.name)->isChecked();
    naming.TagSeparator = txtSep->text().toStdString();
    naming.Unknown = txtUnknown->text().toStdString();
    // The texts are taken as they stand, with no trimming.
    naming.Substitute = txtSubstitute->text().toStdString();
    return naming;
}

void TOrganizePanel::SetTemplate(const OrganizeTemplate& naming)
{
    // Both image boxes first on, so that the rule that keeps one of them on does not fight the template.
    gbImagesName->setChecked(true);
    gbImagesUID->setChecked(true);
    for (const OrganizeOption& option : OrganizeOptions())
        Box(option.name)->setChecked(naming.*option.box);
    txtSep->setText(QString::fromStdString(naming.TagSeparator));
    txtUnknown->setText(QString::fromStdString(naming.Unknown));
    txtSubstitute->setText(QString::fromStdString(naming.Substitute));
}

void TOrganizePanel::SetNamingLocked(bool locked)
{
    // Locking covers the four groups and the three text edits but not the overwrite choice, which
    // stays free even when a catalogue's template is loaded.
    for (QWidget* w : std::initializer_list<QWidget*>{GroupPatient, GroupStudy, GroupSeries, GroupImages, txtSep,
                                                      txtUnknown, txtSubstitute})
        w->setEnabled(!locked);
}

void TOrganizePanel::EnableNamingGroups()
{
    // Only the groups are re-enabled; text edits locked by SetNamingLocked stay disabled.
    // NamingLocked reports false from here on, since it reads only the patient group.
    for (QWidget* w : {GroupPatient, GroupStudy, GroupSeries, GroupImages})
        w->setEnabled(true);
}

bool TOrganizePanel::NamingLocked() const
{
    return !GroupPatient->isEnabled();
}

bool TOrganizePanel::KeepExisting() const
{
    return cbOverwriteNo->isChecked();
}
