#pragma once
// What the export window tests share: the main window over a scratch program folder with jpeg2swf of the build
// on the search path, save dialogs answered by the test, and the image window's picture of a frame.
#include "archive/ui/uVideoEditor.h"
#include "frame/qt/FileDialogs.h"
#include "imageview/ui/uDicomImage.h"
#include "tests/export/ExportTestSupport.h"
#include "tests/mainwindow/MainWindowTestSupport.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include <cstdlib>

struct ExportProgram : MainProgram {
    ExportProgram() : savedPath(std::getenv("PATH"))
    {
        setenv("PATH", (kxtest::binDir() + ":" + savedPath).c_str(), 1);
        SetFileDialogAnswer([this](const FileDialogRequest& request) {
            requests.push_back(request);
            return answer.isEmpty() ? QStringList() : QStringList{answer};
        });
    }
    ~ExportProgram()
    {
        SetFileDialogAnswer({});
        setenv("PATH", savedPath.c_str(), 1);
    }
    // A main window with the file open.
    std::unique_ptr<TMainForm> startWith(const std::string& file)
    {
        auto form = start();
        EXPECT_EQ(form->OpenImageFile(file), 0) << file;
        return form;
    }
    void answerWith(const std::string& path) { answer = QString::fromStdString(path); }

    std::string savedPath;
    QString answer;
    std::vector<FileDialogRequest> requests;
};

// The picture the image window shows for a frame, as red, green, blue bytes.
inline std::vector<uint8_t> shownFrame(TDicomImage& image, int slice)
{
    image.setDCMslice(slice);
    image.DCMcopyImage2Clipboard();
    const QImage picture = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB888);
    std::vector<uint8_t> rgb;
    for (int y = 0; y < picture.height(); ++y)
        rgb.insert(rgb.end(), picture.constScanLine(y), picture.constScanLine(y) + picture.width() * 3);
    return rgb;
}

inline TVideoEditor* videoEditorOf(TMainForm& form)
{
    return qobject_cast<TVideoEditor*>(form.FindToolWindow(TMainForm::ToolWindow::VideoEditor));
}
