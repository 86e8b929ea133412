#pragma once
// TOrganize: the file organizer ("Organizza file"). It copies the files below a source folder into patient,
// study and series folders of a destination, named from header values by the naming controls, and records
// each copy in the destination's catalogue (TOrganizeDB), whose template then names every later run into that
// destination the same way. At the end it can build a DICOMDIR over the destination and open it in a
// DICOMDIR browser (WM_OPEN_DICOMDIR). The main window shows it modally.
#include "archive/core/uDicomdir.h"
#include "archive/ui/BatchWindow.h"

class QCheckBox;

class TOrganize final : public TBatchWindow {
    Q_OBJECT
public:
    explicit TOrganize(MessageSink& messages, QWidget* parent = nullptr);
    ~TOrganize() override;

    // Also opens the destination's catalogue and loads and locks its template when it has one.
    void ChooseDestination(const std::string& folder) override;

    // One file: read by a hidden header editor, copied into its folder and recorded.
    BatchFileResult OrganizeOneFile(const std::string& path);
    BatchFileResult ProcessOneFile(const std::string& path) override { return OrganizeOneFile(path); }

    // The DICOMDIR of the last run: whether it was made, its path, and the copies it left out with why.
    struct DicomdirResult {
        bool built = false;
        std::string path;
        std::vector<DicomdirLeftOut> leftOut;
    };
    const DicomdirResult& LastDicomdir() const { return m_dicomdir; }

    QCheckBox* cbDicomdir = nullptr;
    QCheckBox* cbDicomdirOpen = nullptr;

protected:
    bool Organizing() const override { return true; }
    void PrepareRun() override;
    // Builds the DICOMDIR over the copies in the destination when asked to (TDicomdir::MakeDicomdirOver: names
    // that are no file IDs through links) and asks the main window to open it. A DICOMDIR not made is told with
    // text 118, one that leaves copies out with text 131; either naming the copies left out and why.
    void RunFinished() override;

private:
    void initLanguageControls();

    DicomdirResult m_dicomdir;
};
