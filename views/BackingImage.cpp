/*
 * Returns the window's backing image for direct pixel writes when every test on the store,
 * painter, format and transform passes, and null otherwise.
 */
#include "BackingImage.h"

#include <QBackingStore>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

namespace Views {

QImage *BackingImage(QWidget &window, QPainter &painter)
{
    QBackingStore *store = window.backingStore();
    if (!window.isWindow() || !store || !painter.paintEngine()
        || painter.paintEngine()->paintDevice() != store->paintDevice()
        || store->paintDevice()->devType() != QInternal::Image)
        return nullptr;
    // The devType test above is what makes this cast valid.
    QImage *image = static_cast<QImage *>(store->paintDevice());
    const QImage::Format format = image->format();
    const bool opaque32 = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || format == QImage::Format_ARGB32_Premultiplied;
    const double ratio = window.devicePixelRatioF();
    const QTransform device = painter.deviceTransform();
    // Asking a shared image for writable bits would detach a copy, and the drawing would miss the
    // window. The transform must be the bare pixel ratio: at ratio 2, a scale of 2 both ways and
    // no shift.
    if (!opaque32 || !image->isDetached() || device.type() > QTransform::TxScale || device.dx() != 0
        || device.dy() != 0 || device.m11() != ratio || device.m22() != ratio)
        return nullptr;
    return image;
}

} // namespace Views
