#include "tests/mainwindow/MainWindowTestSupport.h"

#include "frame/core/LogFile.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"

#include <filesystem>

namespace fs = std::filesystem;

MainProgram::MainProgram()
{
    AppFolder = pf.folder();
    AppClosing = false;
    conf = std::make_unique<TConfFile>(AppFolder);
    ConfFile = conf.get();
    while (ConfFile->MruCount() > 0)
        ConfFile->RemoveMru(ConfFile->MruFile(0));
    for (auto set : {&TConfFile::SetLoadPreview, &TConfFile::SetLoadDatabase, &TConfFile::SetLoadDataDictionary,
             &TConfFile::SetLoadNetDicomService, &TConfFile::SetLoadGraphicFilters,
             &TConfFile::SetLoadEchocardiographic, &TConfFile::SetLoadDrawingChronology})
        (ConfFile->*set)(false);
    ConfFile->LoadLanguage();
}

MainProgram::~MainProgram()
{
    for (int k = 0; k < static_cast<int>(TMainForm::ToolWindow::Count); ++k)
        TMainForm::SetToolWindowFactory(static_cast<TMainForm::ToolWindow>(k), {});
    LogFile::instance().stop();
    ConfFile = nullptr;
    AppFolder.clear();
}

std::unique_ptr<TMainForm> MainProgram::start()
{
    auto form = std::make_unique<TMainForm>(nullptr, &messages);
    form->SetUrlOpener([this](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    return form;
}
