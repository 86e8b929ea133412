#pragma once
// The naming controls of the file organizer, which the batch converter shows too for its organize option: the
// naming boxes in four groups (patient, study, series, image), the separator, unknown and substitute texts and
// the choice for files that exist already. The image group keeps at least one of its two boxes on. A
// destination's template, once loaded, locks the groups and the three texts.
#include "archive/core/OrganizeRules.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class TOrganizePanel final : public QWidget {
    Q_OBJECT
public:
    explicit TOrganizePanel(QWidget* parent = nullptr);

    // The boxes and texts as a template, and back.
    OrganizeTemplate Template() const;
    void SetTemplate(const OrganizeTemplate& naming);
    // The four groups and the three texts off (a destination's template) or on.
    void SetNamingLocked(bool locked);
    // The four groups on again (the three texts stay as they are).
    void EnableNamingGroups();
    bool NamingLocked() const;
    // `cbOverwriteNo` is chosen.
    bool KeepExisting() const;

    // The box of a template option ("PatientName" ...); none for another name.
    QCheckBox* Box(const char* option) const;

    QGroupBox* GroupPatient = nullptr;
    QGroupBox* GroupStudy = nullptr;
    QGroupBox* GroupSeries = nullptr;
    QGroupBox* GroupImages = nullptr;
    QCheckBox* gbPatientName = nullptr;
    QCheckBox* gbPatientID = nullptr;
    QCheckBox* gbStudyUID = nullptr;
    QCheckBox* gbStudyDescription = nullptr;
    QCheckBox* gbStudyDate = nullptr;
    QCheckBox* gbStudyTime = nullptr;
    QCheckBox* gbSeriesUID = nullptr;
    QCheckBox* gbSeriesModality = nullptr;
    QCheckBox* gbSeriesNumber = nullptr;
    QCheckBox* gbImagesUID = nullptr;
    QCheckBox* gbImagesName = nullptr;
    QLineEdit* txtSep = nullptr;
    QLineEdit* txtUnknown = nullptr;
    QLineEdit* txtSubstitute = nullptr;
    QGroupBox* GroupExisting = nullptr;
    QRadioButton* cbOverwriteYes = nullptr;
    QRadioButton* cbOverwriteNo = nullptr;

private:
    void initLanguageControls();

    QLabel* m_tagHeader = nullptr;
    QLabel* m_sepLabel = nullptr;
    QLabel* m_unknownLabel = nullptr;
    QLabel* m_substituteLabel = nullptr;
};
