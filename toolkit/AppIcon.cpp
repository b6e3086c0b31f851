#include "AppIcon.h"

#include <QPainter>
#include <QPixmap>

namespace {

constexpr int Cells = 5; // the board is 5 x 5 cells
// The glider, heading down and right, in the middle of the board.
constexpr QPoint Glider[] = { { 2, 1 }, { 3, 2 }, { 1, 3 }, { 2, 3 }, { 3, 3 } };

} // namespace

QImage DrawAppIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Whole pixels per cell keep the small sizes crisp; what is left over is an even margin.
    const int cell = size / Cells;
    const int margin = (size - cell * Cells) / 2;
    const QRect board(margin, margin, cell * Cells, cell * Cells);

    QPainter painter(&image);
    painter.fillRect(board, QColor(0x10, 0x20, 0x40));
    const QColor live(0x40, 0xe0, 0x40);
    const QColor grid(0x30, 0x48, 0x70);
    // Grid lines only where a cell is big enough to keep a lit centre.
    const int line = cell >= 8 ? std::max(1, cell / 16) : 0;
    if (line > 0) {
        for (int i = 1; i < Cells; ++i) {
            painter.fillRect(board.left() + i * cell, board.top(), line, board.height(), grid);
            painter.fillRect(board.left(), board.top() + i * cell, board.width(), line, grid);
        }
    }
    // Small cells keep a one-pixel gap on their far sides so that the glider's cells stay apart.
    const int inset = cell >= 8 ? line + cell / 10 : 0;
    const int gap = cell >= 8 ? inset : (cell >= 3 ? 1 : 0);
    for (const QPoint &p : Glider) {
        const QRect square(board.left() + p.x() * cell, board.top() + p.y() * cell, cell, cell);
        painter.fillRect(square.adjusted(inset, inset, -gap, -gap), live);
    }
    return image;
}

QIcon AppIcon()
{
    QIcon icon;
    for (int size : { 16, 24, 32, 48, 64, 128, 256 })
        icon.addPixmap(QPixmap::fromImage(DrawAppIcon(size)));
    return icon;
}
