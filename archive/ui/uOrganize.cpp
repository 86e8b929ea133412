/*
 * Builds the file organizer on the shared batch window and adds two check boxes: one makes a
 * DICOMDIR over the destination after a run, the other opens it. The two boxes' toggled handlers
 * keep them consistent, so opening is never asked for without making. PrepareRun clears the last
 * DICOMDIR result and prepares the catalogue. OrganizeOneFile, reached through ProcessOneFile,
 * copies one file using that catalogue, the panel's template, the destination folder and the
 * panel's keep-existing choice. RunFinished builds the DICOMDIR, warns about it when needed, and
 * may ask the main window to open it.
 */
#include "archive/ui/uOrganize.h"

#include "archive/core/uDicomdir.h"
#include "archive/core/uOrganizeDB.h"
#include "archive/core/EditorHeader.h"
#include "archive/ui/OrganizePanel.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/core/uMessages.h"
#include "imageview/qt/ConnectGuarded.h"
#include "imageview/qt/WaitCursor.h"
#include "platform/MessageSink.h"
#include "frame/qt/LangText.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

TOrganize::TOrganize(MessageSink& messages, QWidget* parent) : TBatchWindow(messages, {5501, "Copied:"}, parent)
{
    setObjectName("Organize");
    setWindowTitle("Organizza file");
    auto* dicomdir = new QHBoxLayout;
    cbDicomdir = new QCheckBox(this);
    cbDicomdir->setObjectName("cbDicomdir");
    cbDicomdir->setChecked(true);
    cbDicomdirOpen = new QCheckBox(this);
    cbDicomdirOpen->setObjectName("cbDicomdirOpen");
    cbDicomdirOpen->setChecked(true);
    dicomdir->addWidget(cbDicomdir);
    dicomdir->addWidget(cbDicomdirOpen);
    dicomdir->addStretch();
    MiddleLayout()->addLayout(dicomdir);
    // Opening a DICOMDIR needs one made.
    connectGuarded(Messages(), cbDicomdir, &QCheckBox::toggled, this, cbDicomdir, [this](bool on) {
        if (!on)
            cbDicomdirOpen->setChecked(false);
    });
    connectGuarded(Messages(), cbDicomdirOpen, &QCheckBox::toggled, this, cbDicomdirOpen, [this](bool on) {
        if (on)
            cbDicomdir->setChecked(true);
    });
    initLanguageControls();
}

TOrganize::~TOrganize() = default;

void TOrganize::initLanguageControls()
{
    setWindowTitle(LangQText(5500, "Organize files"));
    initSharedCaptions({5530, "Copied files"});
    cbDicomdir->setText(LangQText(5525, "Make the DICOMDIR"));
    cbDicomdirOpen->setText(LangQText(5526, "Open the DICOMDIR"));
}

void TOrganize::ChooseDestination(const std::string& folder)
{
    TBatchWindow::ChooseDestination(folder);
    LoadDestinationTemplate();
}

BatchFileResult TOrganize::OrganizeOneFile(const std::string& path)
{
    TOrganizeDB* catalogue = OrganizeDB();
    // PrepareRun prepares the catalogue, so a file handled outside a prepared run fails here with
    // a logic_error instead of copying without a record.
    if (!catalogue)
        throw std::logic_error("The organizer has no catalogue open.");
    EditorHeader header(Messages());
    return OrganizeFile(path, header, {Panel->Template(), DestinationFolder(), Panel->KeepExisting()}, *catalogue);
}

void TOrganize::PrepareRun()
{
    // Clearing the result first means LastDicomdir reports only this run, even when no DICOMDIR is
    // asked for and RunFinished returns early.
    m_dicomdir = {};
    PrepareCatalogue();
}

void TOrganize::RunFinished()
{
    if (!cbDicomdir->isChecked())
        return;
    const std::string destination = DestinationFolder();
    // The name is joined straight onto the destination, so DestinationFolder is expected to end in
    // a separator.
    DicomdirPath = destination + "DICOMDIR";
    TDicomdir::MakeResult made;
    {
        WaitCursor busy;
        // Copies whose folder and file names are no file IDs go in through links beside the DICOMDIR.
        made = TDicomdir().MakeDicomdirOver(TDicomdir::DicomFilesBelow(destination), DicomdirPath);
    }
    m_dicomdir.path = DicomdirPath;
    m_dicomdir.leftOut = made.LeftOut;
    // A DICOMDIR that was there before and stays is not made by this run.
    m_dicomdir.built = made.ExitCode == 0;
    // Made or not, as it is; and which copies it does not hold, and why.
    if (!m_dicomdir.built || !made.LeftOut.empty()) {
        // There are two cases. Built with copies left out gives text 131; not built gives text
        // 118. In both cases the left-out copies are named after it.
        std::string text = m_dicomdir.built ? UiText(131, "DICOMDIR created.") : UiText(118, "The DICOMDIR was not created.");
        if (!made.LeftOut.empty())
            text += " " + DicomdirLeftOutText(made.LeftOut);
        Messages().warning(text);
    }
    // A DICOMDIR is opened only when this run built it. A ticked open box alone does nothing.
    if (cbDicomdirOpen->isChecked() && m_dicomdir.built) {
        DicomdirBaseFolder = destination;
        SendMessageToMain(WM_OPEN_DICOMDIR);
    }
}
