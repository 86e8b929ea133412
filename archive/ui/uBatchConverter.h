#pragma once
// TBatchConverter: the batch converter ("Batch Converter"). It converts every image file below a source folder
// into an AVI or Flash movie or one JPEG, JPEG 2000 or bitmap picture per frame in a destination folder; with
// the organize option the outputs go into the patient, study and series folders of the file organizer's
// rules. Each file is loaded by the preview basket's engine (a hidden one when the program has no basket),
// which shows and saves every frame, and a hidden header editor answers the header values.
//
// The program makes one converter at start, which the main window shows modally and which lives for the whole
// run.
#include "archive/ui/BatchWindow.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;

class TBatchConverter final : public TBatchWindow {
    Q_OBJECT
public:
    explicit TBatchConverter(MessageSink& messages, QWidget* parent = nullptr);
    ~TBatchConverter() override;

    // The format of the list, as it names it ("AVI" ...).
    const std::string& ExportFormatName() const { return m_exportFormat; }
    void cmbExportFormatChange();
    // Shows the organize panel when checked (opening the destination's catalogue and loading and locking its
    // template when it has one) and hides it otherwise.
    void chkOrganizeFilesClick();
    // With the organize option on, also opens the destination's catalogue as chkOrganizeFilesClick does.
    void ChooseDestination(const std::string& folder) override;

    // One file: loaded, its header read, converted into the destination.
    BatchFileResult ConvertOneFile(const std::string& path);
    BatchFileResult ProcessOneFile(const std::string& path) override { return ConvertOneFile(path); }

    QCheckBox* chkSubdirectory = nullptr;
    QComboBox* cmbExportFormat = nullptr;
    QCheckBox* chkOrganizeFiles = nullptr;

protected:
    bool Organizing() const override;
    bool IncludeSubfolders() const override;
    void PrepareRun() override;

private:
    void initLanguageControls();

    QLabel* m_formatLabel = nullptr;
    std::string m_exportFormat = "AVI";
};

// The program's converter: the one made last that still exists; none before.
TBatchConverter* BatchConverter();
