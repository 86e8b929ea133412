/*
 * Before each test, empties the shared configuration's recent-file list and turns off the listed
 * optional start-up loads; afterwards it gives every tool window kind an empty factory. Each
 * started window records the addresses it is asked to open instead of opening them.
 */
#include "tests/mainwindow/MainWindowTestSupport.h"

#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"

MainProgram::MainProgram()
{
    // Removes by the name of the current first entry until the count reaches zero.
    while (ConfFile->MruCount() > 0)
        ConfFile->RemoveMru(ConfFile->MruFile(0));
    for (auto set : {&TConfFile::SetLoadPreview, &TConfFile::SetLoadDatabase, &TConfFile::SetLoadDataDictionary,
             &TConfFile::SetLoadNetDicomService, &TConfFile::SetLoadGraphicFilters,
             &TConfFile::SetLoadEchocardiographic, &TConfFile::SetLoadDrawingChronology})
        (ConfFile->*set)(false);
}

MainProgram::~MainProgram()
{
    for (int k = 0; k < static_cast<int>(TMainForm::ToolWindow::Count); ++k)
        TMainForm::SetToolWindowFactory(static_cast<TMainForm::ToolWindow>(k), {});
}

std::unique_ptr<TMainForm> MainProgram::start()
{
    auto form = std::make_unique<TMainForm>(nullptr, &messages);
    // Answers true so the window sees each address as opened.
    form->SetUrlOpener([this](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    return form;
}
