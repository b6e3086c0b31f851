#pragma once

#include <QImage>

class QPainter;
class QWidget;

namespace Views {

// The window's own backing store while a paint event writes straight into it, as one opaque
// 32-bit pixel per device pixel with the window at its origin; null otherwise (a grab, another
// paint engine, a shared image). Writing there saves copying a whole picture per frame.
QImage *BackingImage(QWidget &window, QPainter &painter);

} // namespace Views
