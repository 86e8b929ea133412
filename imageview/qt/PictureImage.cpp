/*
 * Copies an RGB or palette-indexed engine picture into a 32-bit RGB QImage. The wrapping images
 * only borrow p.pixels; convertToFormat produces the independent copy that is returned.
 */
#include "imageview/qt/PictureImage.h"

QImage ToQImage(const Picture& p)
{
    if (p.empty())
        return {};
    if (p.rgb)
        return QImage(p.pixels.data(), p.width, p.height, p.width * 3, QImage::Format_RGB888)
            .convertToFormat(QImage::Format_RGB32);
    QImage indexed(p.pixels.data(), p.width, p.height, p.width, QImage::Format_Indexed8);
    QList<QRgb> table;
    table.reserve(256);
    for (uint32_t c : p.table)
        table.push_back(0xFF000000u | c);
    indexed.setColorTable(table);
    return indexed.convertToFormat(QImage::Format_RGB32);
}
