#include "FrmPopulation.h"

#include "Analysis.h"
#include "PlotAxis.h"
#include "WindowHints.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const QLocale French(QLocale::French, QLocale::France);

QString Number(std::int64_t value)
{
    // A no-break space between groups, which every font has.
    return French.toString(qint64(value)).replace(QChar(0x202F), QChar(0xA0));
}

struct Column
{
    std::int64_t min;
    std::int64_t max;
    std::int64_t last;
    bool used = false;
};

} // namespace

FrmPopulation::FrmPopulation(QWidget *owner)
    // A tool window, so that the window manager too knows it belongs to its owner (it stays in
    // front of it).
    : Toolkit::Form(owner,
        Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , owner_(owner)
{
    setWindowTitle(QStringLiteral("Population"));
    setObjectName(QStringLiteral("FrmPopulation"));
    resize(560, 320);
    setMinimumSize(320, 200);
    connect(&refresh_, &QTimer::timeout, this, &FrmPopulation::Refresh);
}

void FrmPopulation::ShowInFront()
{
    if (!isVisible()) {
        if (place_) {
            setGeometry(*place_);
        } else if (owner_) {
            const QRect beside = owner_->frameGeometry();
            move(beside.right() + 1, beside.top());
        }
    }
    show();
    raise();
    activateWindow();
}

void FrmPopulation::showEvent(QShowEvent *event)
{
    const QScreen *on = screen();
    const qreal rate = on && on->refreshRate() > 1 ? on->refreshRate() : 60;
    refresh_.start(std::max(1, int(std::lround(1000 / rate))));
    paintedRevision_ = ~std::uint64_t(0);
    // Without a task-bar button a minimised window could not be brought back.
    Toolkit::AskForCloseButtonOnly(this);
    Toolkit::Form::showEvent(event);
}

void FrmPopulation::hideEvent(QHideEvent *event)
{
    refresh_.stop();
    // The inner rectangle: the frame's position depends on the frame's size, which Qt may not
    // have learnt yet when the window goes soon after it was shown again (it then came back a
    // frame's width off).
    place_ = geometry();
    Toolkit::Form::hideEvent(event);
}

void FrmPopulation::Refresh()
{
    if (MdlGame::Population().Revision() != paintedRevision_)
        update();
}

void FrmPopulation::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Render(painter, size());
    paintedRevision_ = MdlGame::Population().Revision();
}

void FrmPopulation::Render(QPainter &painter, QSize size) const
{
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const MdlGame::PopulationSeries &series = MdlGame::Population();
    const QFontMetrics metrics(painter.font());
    const int line = metrics.height();
    painter.setPen(Qt::black);
    if (series.Empty()) {
        painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter | Qt::TextWordWrap,
            QStringLiteral("Aucune génération calculée depuis la dernière modification"));
        return;
    }

    const std::int64_t g0 = series.FirstGeneration();
    const std::int64_t g1 = std::max(series.LastGeneration(), g0 + 1);
    std::int64_t highest = 1;
    for (const auto &bucket : series.Buckets())
        highest = std::max(highest, bucket.max);
    const std::int64_t yStep = Views::TickStep(0, highest, 5);
    const std::int64_t yTop = Views::RoundUp(highest, yStep);

    const int left = metrics.horizontalAdvance(Number(yTop)) + line + 12;
    // Two lines of text above the plot (the current value, the settling), and room below them
    // for half of the top tick's label.
    const int top = 2 * line + 4 + line / 2;
    const QRect plot(left, top, size.width() - left - 16, size.height() - top - 3 * line + 4);
    if (plot.width() < 10 || plot.height() < 10)
        return;
    auto xOf = [&](std::int64_t g) {
        return plot.left() + int(double(g - g0) * (plot.width() - 1) / double(g1 - g0));
    };
    auto yOf = [&](std::int64_t live) {
        return plot.bottom() - int(double(live) * (plot.height() - 1) / double(yTop));
    };

    // The current value, and the settling once known.
    painter.drawText(QRect(0, 2, size.width(), line), Qt::AlignHCenter,
        QStringLiteral("Génération %1 : %2 cellule(s) active(s)")
            .arg(Number(series.LastGeneration()), Number(series.LastLive())));
    const std::optional<MdlGame::Settling> &settled = MdlGame::Settled();

    // Axes, ticks and their labels.
    painter.setPen(QColor(0xC8, 0xC8, 0xC8));
    const std::vector<std::int64_t> yTicks = Views::Ticks(0, yTop, 5);
    const std::vector<std::int64_t> xTicks
        = Views::Ticks(g0, g1, std::max(2, plot.width() / (metrics.horizontalAdvance(Number(g1)) + 24)));
    for (std::int64_t tick : yTicks)
        painter.drawLine(plot.left(), yOf(tick), plot.right(), yOf(tick));
    painter.setPen(Qt::black);
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    for (std::int64_t tick : yTicks) {
        painter.drawLine(plot.left() - 4, yOf(tick), plot.left(), yOf(tick));
        painter.drawText(QRect(0, yOf(tick) - line / 2, plot.left() - 6, line),
            Qt::AlignRight | Qt::AlignVCenter, Number(tick));
    }
    for (std::int64_t tick : xTicks) {
        painter.drawLine(xOf(tick), plot.bottom(), xOf(tick), plot.bottom() + 4);
        painter.drawText(QRect(xOf(tick) - 60, plot.bottom() + 5, 120, line), Qt::AlignHCenter,
            Number(tick));
    }
    painter.drawText(QRect(plot.left(), plot.bottom() + 5 + line, plot.width(), line),
        Qt::AlignHCenter, QStringLiteral("Génération"));
    painter.save();
    painter.translate(2, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRect(-plot.height() / 2, 0, plot.height(), line), Qt::AlignHCenter,
        QStringLiteral("Cellules actives"));
    painter.restore();

    // One column of pixels per step of x: its minimum to maximum drawn as a bar, so that a
    // one-generation spike stays visible, and the live count at its last generation joined.
    std::vector<Column> columns(std::size_t(plot.width()));
    for (const auto &bucket : series.Buckets()) {
        Column &c = columns[std::size_t(xOf(bucket.last) - plot.left())];
        c.min = c.used ? std::min(c.min, bucket.min) : bucket.min;
        c.max = c.used ? std::max(c.max, bucket.max) : bucket.max;
        c.last = bucket.lastLive;
        c.used = true;
    }
    painter.setPen(QColor(0x9C, 0xB8, 0xE0));
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].used && columns[i].min != columns[i].max)
            painter.drawLine(plot.left() + int(i), yOf(columns[i].min), plot.left() + int(i),
                yOf(columns[i].max));
    QPainterPath path;
    bool started = false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!columns[i].used)
            continue;
        const QPointF point(plot.left() + int(i), yOf(columns[i].last));
        if (started)
            path.lineTo(point);
        else
            path.moveTo(point);
        started = true;
    }
    painter.setPen(QPen(QColor(0x1F, 0x4E, 0x9A), 1));
    painter.drawPath(path);
    painter.drawEllipse(QPointF(xOf(series.LastGeneration()), yOf(series.LastLive())), 2.5, 2.5);

    if (settled && settled->generation >= g0 && settled->generation <= g1) {
        const int x = xOf(settled->generation);
        painter.setPen(QPen(QColor(0xC0, 0x20, 0x20), 1, Qt::DashLine));
        painter.drawLine(x, plot.top(), x, plot.bottom());
        painter.setPen(QColor(0xC0, 0x20, 0x20));
        const QString text = QStringLiteral("stable depuis la génération %1 (période %2)")
                                 .arg(Number(settled->generation))
                                 .arg(settled->period);
        const int width = metrics.horizontalAdvance(text);
        const int margin = 4;
        const int textLeft
            = std::clamp(x - width / 2, margin, std::max(margin, size.width() - width - margin));
        painter.drawText(QRect(textLeft, line + 2, width + 2, line), Qt::AlignLeft, text);
    }
}
