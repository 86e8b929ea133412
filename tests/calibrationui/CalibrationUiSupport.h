#pragma once
// What the calibration window tests share: a main window over a scratch program folder (its archive
// included), shown, that opens the ultrasound test files.
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "imageview/ui/CustomRuler.h"
#include "imageview/qt/ImageControl.h"
#include "imageview/ui/uDicomImage.h"
#include "tests/common/GuiTestSupport.h"
#include "tests/mainwindow/MainWindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>

struct CalibrationProgram : MainProgram {
    std::unique_ptr<TMainForm> form;
    // `regionsAtOpen`: the USRegionCalibrationOpen setting.
    explicit CalibrationProgram(bool regionsAtOpen = true)
    {
        ConfFile->SetUSRegionCalibrationOpen(regionsAtOpen);
        form = start();
        form->show();
    }
    static std::string us(const std::string& name) { return kxtest::fixture("calibration/" + name); }
    // Opens a file as File > Open does: its window, active.
    TDicomImage* open(const std::string& path)
    {
        EXPECT_EQ(form->OpenImageFile(path), 0) << path;
        return form->ActiveImage();
    }
    void run(const char* action) { form->Action(action)->trigger(); }
    std::vector<std::string> errors() const
    {
        std::vector<std::string> out;
        for (const auto& m : messages.messages)
            out.push_back(m.text);
        return out;
    }
    static const QImage& layer(TDicomImage* image)
    {
        return image->findChild<ImageControl*>("ImageDrawing")->picture();
    }
};
