#pragma once
// The engine's picture as a QImage that the windows paint, save and copy.
#include "imageview/engine/Picture.h"

#include <QImage>

// A deep copy in 32-bit RGB; a null image for an empty picture.
QImage ToQImage(const Picture& picture);
