// bench_export_steps FOLDER FILE
// Times the steps of the movie exports of the real main window over the program folder FOLDER, with FILE open:
// the frame series written by the image window, the AVI movie of those frames as uncompressed bitmaps and as
// Motion JPEG, and the Flash movie by jpeg2swf. Prints one line per step: "NAME MILLISECONDS".
#include "archive/core/MovieExport.h"
#include "archive/core/uFlashMovie.h"
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "frame/ui/MAIN.h"
#include "imageview/ui/uDicomImage.h"
#include "platform/MessageSink.h"

#include <QApplication>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>

namespace {

class WindowFrames final : public FrameSource {
public:
    explicit WindowFrames(TDicomImage& image) : m_image(image) {}
    int FrameCount() const override { return m_image.DCMimageSlices(); }
    bool SaveFrame(int frame, const std::string& path) override
    {
        m_image.setDCMslice(frame);
        m_image.Set_DCMsaveToFile(QString::fromStdString(path));
        return std::filesystem::exists(path);
    }

private:
    TDicomImage& m_image;
};

template <class F> double timed(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    AppFolder = AddTrailingBackslash(std::filesystem::absolute(argv[1]).string());
    TConfFile conf(AppFolder);
    ConfFile = &conf;
    conf.LoadLanguage();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    StderrMessageSink messages;
    int status = 0;
    {
        TMainForm form(nullptr, &messages);
        const std::string file = std::filesystem::absolute(argv[2]).string();
        if (form.OpenImageFile(file) != 0)
            return 1;
        TDicomImage& image = *form.ActiveImage();
        const std::string work = MovieWorkFolder(file);
        RecreateFolder(work);
        WindowFrames source(image);
        std::vector<std::string> frames;
        std::printf("series %.1f\n", timed([&] { WriteFrameSeries(source, work, file, frames); }));
        for (const char* codec : {"", "MJPG"}) {
            AviSettings s = AviSettingsFromConf(work + "/movie.avi", image.DCMimageWid(), image.DCMimageHt(), {});
            s.Codec = codec;
            std::string error;
            uint32_t r = 0;
            std::printf("avi-%s %.1f\n", *codec ? "mjpeg" : "dib", timed([&] { r = WriteAviMovie(s, frames, error); }));
            status |= r != 0;
        }
        TFlashMovie flash(image.DCMimageWid(), nullptr, frames, image.DCMimageHt());
        uint32_t r = 0;
        std::printf("flash %.1f\n", timed([&] { r = flash.MakeFlashMovie(work + "/movie.swf"); }));
        status |= r != 0;
        RemoveFolder(work);
        form.close();
    }
    ConfFile = nullptr;
    return status;
}
