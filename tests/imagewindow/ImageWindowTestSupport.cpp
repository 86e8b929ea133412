#include "tests/imagewindow/ImageWindowTestSupport.h"

#include "frame/core/uFunctions.h"
#include "imageview/ui/PanelStatusBar.h"
#include "platform/Numbers.h"

#include <QApplication>

#include <sstream>

namespace kxtest {

ProgramSettings::ProgramSettings()
{
    AppFolder = folder.folder();
    conf = std::make_unique<TConfFile>(AppFolder);
    ConfFile = conf.get();
    ConfFile->LoadLanguage();
}

ProgramSettings::~ProgramSettings()
{
    ConfFile = nullptr;
    AppFolder.clear();
}

MdiHost::MdiHost()
{
    area.resize(1400, 1000);
    area.show();
    area.activateWindow();
    QApplication::processEvents();
}

TDicomImage* MdiHost::open(const std::string& path)
{
    auto* image = new TDicomImage(messages);
    QMdiSubWindow* frame = area.addSubWindow(image);
    image->setWindowTitle(QString::fromStdString(path));
    frame->show();
    image->setDCMfilename(QString::fromStdString(path));
    QApplication::processEvents();
    return image;
}

QMdiSubWindow* MdiHost::frameOf(TDicomImage* image)
{
    return qobject_cast<QMdiSubWindow*>(image->parentWidget());
}

QString statusText(TDicomImage* image, int panel)
{
    return image->findChild<PanelStatusBar*>("StatusBar")->panelText(panel);
}

PnmSize pnmSize(const std::string& path)
{
    // Fields separated by blanks; '#' starts a comment up to the line's end.
    std::istringstream in(readFile(path));
    auto field = [&in] {
        std::string word;
        while (in >> word && word.starts_with('#'))
            in.ignore(1 << 20, '\n');
        return word;
    };
    const std::string magic = field();
    PnmSize size;
    if ((magic != "P5" && magic != "P6") || !TryParseInt32(field(), size.width) || !TryParseInt32(field(), size.height))
        return {};
    return size;
}

} // namespace kxtest
