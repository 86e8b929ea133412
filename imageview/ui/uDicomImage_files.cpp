// The image window's files and clipboard: saving the shown picture, the header listing, copying the picture,
// and unloading.
#include "frame/core/uConfigFile.h"
#include "frame/core/uFunctions.h"
#include "imageview/engine/ImageWindowFiles.h"
#include "imageview/engine/ImageWindowRules.h"
#include "imageview/qt/PathString.h"
#include "imageview/ui/uDicomImage.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// Repacks the image as 3-byte RGB pixels with no row padding. QImage scan lines are aligned to 4
// bytes, so each row is copied on its own; for example, a width of 5 gives 15 bytes per row,
// copied out of a 16-byte scan line.
RasterImage rasterOf(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    RasterImage raster;
    raster.width = rgb.width();
    raster.height = rgb.height();
    raster.channels = 3;
    const size_t row = static_cast<size_t>(rgb.width()) * 3;
    raster.pixels.resize(row * static_cast<size_t>(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y)
        std::copy_n(rgb.constScanLine(y), row, raster.pixels.begin() + static_cast<ptrdiff_t>(row * y));
    return raster;
}

} // namespace

// The picture is converted to RGB32 so that QPainter can draw the current frame's records onto it.
QImage TDicomImage::pictureWithDrawings()
{
    QImage shown = WholeShownPicture().convertToFormat(QImage::Format_RGB32);
    DrawObjectsOnBitmap(shown, m_engine.DCMslice);
    return shown;
}

void TDicomImage::Set_DCMsaveToFile(const QString& fileName)
{
    // With no picture loaded the user is told, and no file is written.
    if (m_engine.picture().empty()) {
        m_messages.information("You need to load an image before you can save it to disk.");
        return;
    }
    // A bitmap goes under the name with ".bmp" for its extension.
    const std::string name = SavedFileName(QStringToPath(fileName));
    // JPEG 2000 takes the picture at the zoom without drawings or labels.
    const bool jpeg2000 = SavedFormatOf(name) == SavedFormat::Jpeg2000;
    // When the whole shown picture does not fit, the call returns with no file and no message.
    if (!m_engine.WholeShownPictureFits())
        return;
    // JPEG 2000 takes the control's shown area as it stands; every other format takes the picture
    // with the frame's drawings.
    const RasterImage raster =
        jpeg2000 ? RasterOf(m_engine.ShownArea({0, 0, m_engine.ControlSize().width, m_engine.ControlSize().height}))
                 : rasterOf(pictureWithDrawings());
    std::string error;
    if (!WritePictureFile(name, raster, JpegQualityOf(ConfFile->GetJpegQuality()), error))
        m_messages.error(error);
}

void TDicomImage::Set_DCMwriteHeader2Text(const QString& imageFile, const QString& textFile)
{
    WriteHeaderListing(QStringToPath(imageFile), QStringToPath(textFile), m_messages);
}

// Returns true whether or not a picture was put on the clipboard.
bool TDicomImage::DCMcopyImage2Clipboard()
{
    const QImage shown = WholeShownPicture();
    if (!shown.isNull())
        QGuiApplication::clipboard()->setImage(shown);
    return true;
}

void TDicomImage::Set_DCMunloadImages()
{
    m_engine.UnloadImages();
}
