#pragma once

// What the views talk to in the tests: a host that repaints and fits the way the shell's
// does, and a panel that records what the views write into it.

#include "FrmLarge.h"
#include "FrmLoupe.h"
#include "MdlGame.h"
#include "ZoomArea.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QScreen>
#include <QString>
#include <QTest>
#include <QWindow>
#include <functional>

// While it lives, records what the views write into the command panel through ViewsHost.
class RecordingPanel
{
public:
    RecordingPanel() { current = this; }
    ~RecordingPanel() { current = nullptr; }
    RecordingPanel(const RecordingPanel &) = delete;
    RecordingPanel &operator=(const RecordingPanel &) = delete;

    QStringList txtDimX;
    QStringList txtDimY;
    QList<qint64> countSelect;
    int steps = 0;
    int startsOrPauses = 0;

    static inline RecordingPanel *current = nullptr;
};

class ViewsHost : public MdlGame::Host
{
public:
    ViewsHost() { MdlGame::InstallHost(this); }
    ~ViewsHost() override { MdlGame::InstallHost(nullptr); }
    ViewsHost(const ViewsHost &) = delete;
    ViewsHost &operator=(const ViewsHost &) = delete;

    void PaintOverview() override { FrmLarge::Instance()->Form_Paint(); }
    void RefreshZoom() override { FrmLoupe::Instance()->RefreshTerrain(); }
    void FitZoomArea() override { MdlGame::FitZoomArea(); }
    MdlGame::CellRect ZoomCells() override
    {
        const MdlGame::ZoomAreaType &zoom = MdlGame::ZoomArea;
        return { zoom.Left, zoom.Top, std::int64_t(zoom.Width) + 1, std::int64_t(zoom.Height) + 1 };
    }

    void SetTxtDimX(std::int32_t dimX) override
    {
        if (RecordingPanel::current)
            RecordingPanel::current->txtDimX << QString::number(dimX);
    }
    void SetTxtDimY(std::int32_t dimY) override
    {
        if (RecordingPanel::current)
            RecordingPanel::current->txtDimY << QString::number(dimY);
    }
    void SetLblCountSelect(std::int64_t count) override
    {
        if (RecordingPanel::current)
            RecordingPanel::current->countSelect << count;
        if (countSelect)
            countSelect(count);
    }
    void Step() override
    {
        if (RecordingPanel::current)
            ++RecordingPanel::current->steps;
    }
    void StartOrPause() override
    {
        if (RecordingPanel::current)
            ++RecordingPanel::current->startsOrPauses;
    }
    void RememberActiveForm(QWidget *form) override
    {
        if (rememberActiveForm)
            rememberActiveForm(form);
    }
    void ConfirmQuit(std::int16_t &cancel) override
    {
        if (confirmQuit)
            confirmQuit(cancel);
    }

    // What the shell would do, when a test wants it.
    std::function<void(std::int64_t count)> countSelect;
    std::function<void(QWidget *form)> rememberActiveForm;
    std::function<void(std::int16_t &cancel)> confirmQuit;
};

// Brings Qt's idea of the windows level with the window system's: every event the window
// system owes for what was asked of it so far has been delivered when this returns.
inline void SettleWindowSystem()
{
    QGuiApplication::sync();
}

// Waits until a real X server has reported every resize asked of the window, an earlier test's
// included: until a whole round trip passes with no resize arriving and the window at size.
// One round trip alone is not enough, as Qt reads the server's events on a thread of its own.
inline void SettleSize(QWidget *window, QSize size)
{
    struct Watch : QObject
    {
        int resizes = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Resize)
                ++resizes;
            return false;
        }
    } watch;
    window->installEventFilter(&watch);
    for (int round = 0; round < 100; ++round) {
        const int before = watch.resizes;
        SettleWindowSystem();
        QTest::qWait(10);
        if (watch.resizes == before && window->size() == size)
            break;
    }
    window->removeEventFilter(&watch);
}

// Waits until the window has painted whatever it had pending and the window system has those
// pixels: an update asked now runs after (or together with) any that were waiting.
inline void WaitForPendingPaints(QWidget *window)
{
    QCoreApplication::processEvents();
    if (QWindow *handle = window->windowHandle()) {
        struct Watch : QObject
        {
            bool updated = false;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::UpdateRequest)
                    updated = true;
                return false;
            }
        } watch;
        handle->installEventFilter(&watch);
        handle->requestUpdate();
        if (!QTest::qWaitFor([&] { return watch.updated; }, 5000))
            qWarning("the window never handled its update request");
        handle->removeEventFilter(&watch);
    }
    SettleWindowSystem();
}

// The start of every test: a fresh terrain, the zoom area at the origin, a zoom grid of the
// given size in cells.
inline void ResetViews(int dimX, int dimY, int gridColumns, int gridRows)
{
    MdlGame::ZoomArea = { 0, 0, 0, 0 };
    MdlGame::ResizeTerrain(dimX, dimY);
    FrmLoupe *zoom = FrmLoupe::Instance();
    zoom->SetPitch(FrmLoupe::CellPitch, QPoint(0, 0));
    zoom->setMinimumSize(0, 0);
    zoom->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QSize size(gridColumns * FrmLoupe::CellPitch, gridRows * FrmLoupe::CellPitch);
    zoom->resize(size);
    // On a real X server a resize comes back as events, those of an earlier test's resizes
    // too: all of them have to arrive before the grid is built, or a late one rebuilds it at
    // another size afterwards.
    SettleSize(zoom, size);
    zoom->Timer1_Timer();
    MdlGame::ZoomArea.Left = 0;
    MdlGame::ZoomArea.Top = 0;
}

inline void SetAlive(int x, int y, bool alive = true)
{
    MdlGame::Terrain.Set(x, y, alive);
}

// What the window (or a part of it) shows, device pixel for device pixel.
inline QImage DeviceShot(QWidget *window, QRect part = QRect(QPoint(0, 0), QSize(-1, -1)))
{
    return window->grab(part).toImage().convertToFormat(QImage::Format_RGB32);
}

// What the window shows, one pixel per logical pixel: at a fractional device pixel ratio each
// is read from the device pixel under its centre.
inline QImage Shot(QWidget *window, QRect part = QRect(QPoint(0, 0), QSize(-1, -1)))
{
    const QImage device = DeviceShot(window, part);
    const double ratio = device.devicePixelRatio();
    if (ratio == 1.0)
        return device;
    QImage logical(part.isValid() ? part.size() : window->size(), QImage::Format_RGB32);
    for (int y = 0; y < logical.height(); ++y)
        for (int x = 0; x < logical.width(); ++x)
            logical.setPixel(x, y, device.pixel(int((x + 0.5) * ratio), int((y + 0.5) * ratio)));
    return logical;
}

// What the last repaints really put into the window, read back from the window system
// (offscreen: the window's backing store), after the pending paint events have run. Unlike
// grab(), which paints the window afresh, it shows a repaint that was never asked for.
inline QImage Painted(QWidget *window)
{
    WaitForPendingPaints(window);
    return window->screen()
        ->grabWindow(window->winId(), 0, 0, window->width(), window->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}
