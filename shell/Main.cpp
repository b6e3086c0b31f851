#include "Main.h"

#include "Cell.h"
#include "FrmCmd.h"
#include "FrmLarge.h"
#include "FrmLoupe.h"
#include "FrmTaskBar.h"
#include "MdlGame.h"
#include "ProgramFolder.h"
#include "RunTools.h"
#include "ShellHost.h"
#include "Toolkit.h"
#include "WholeFiles.h"
#include "WindowHints.h"
#include "WindowInput.h"
#include "ZoomArea.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QTimer>

namespace MdlGame {

QPointer<QWidget> LastActiveForm;

namespace {

void EndProgram()
{
    // A timer event already queued would still run after the loop is told to stop.
    FrmCmd::Instance()->Timer1->SetEnabled(false);
    FrmCmd::Instance()->Timer2->SetEnabled(false);
    FrmLoupe::Instance()->Timer1.stop();
    QCoreApplication::exit(0);
}

std::function<void()> programEnd = EndProgram;

// The three windows that ask before quitting, in the order they close.
QList<QWidget *> QuitForms()
{
    return { FrmCmd::Instance(), FrmLarge::Instance(), FrmLoupe::Instance() };
}

// Below this room the overview's terrain would shrink to a few pixels.
constexpr int OverviewRoom = 128;
constexpr int ZoomSize = 512;

// All by their outer frames, inside the screen's available area. The zoom window at its
// corner, the panel below it and the overview to its right when that fits; otherwise the panel
// right of the zoom window and the overview below the panel, and if even that does not fit the
// zoom window gives up room. Before the window manager has framed a window its frame is taken
// for its client area, so the layout is applied again once the frames are known.
void PlaceWindows(bool sizeOverview)
{
    FrmLoupe *zoom = FrmLoupe::Instance();
    FrmCmd *panel = FrmCmd::Instance();
    FrmLarge *overview = FrmLarge::Instance();
    const QScreen *screen = zoom->screen() ? zoom->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
    const QSize panelSize = Toolkit::OuterGeometry(panel).size();
    const bool specified = ZoomSize + panelSize.height() <= area.height()
        && panelSize.width() <= area.width() && ZoomSize + OverviewRoom <= area.width();
    if (specified) {
        Toolkit::MoveForm(zoom, area.left(), area.top(), ZoomSize, ZoomSize);
        Toolkit::MoveForm(panel, area.left(), area.top() + Toolkit::OuterGeometry(zoom).height());
        const int left = area.left() + Toolkit::OuterGeometry(zoom).width();
        if (sizeOverview)
            Toolkit::MoveForm(overview, left, area.top(), 320, 384);
        else
            Toolkit::MoveForm(overview, left, area.top());
    } else {
        const int width = std::clamp(area.width() - panelSize.width(), 64, ZoomSize);
        const int height = std::clamp(area.height(), 64, ZoomSize);
        Toolkit::MoveForm(zoom, area.left(), area.top(), width, height);
        const int left = area.left() + Toolkit::OuterGeometry(zoom).width();
        Toolkit::MoveForm(panel, left, area.top());
        Toolkit::MoveForm(overview, left, area.top() + Toolkit::OuterGeometry(panel).height());
    }
    // The overview fits the room its new place leaves; at start-up in the specified layout it
    // keeps its first size until the zoom window's layout fits it.
    if (!(specified && sizeOverview))
        FitZoomArea();
}

// A window's frame as the manager says it and as the toolkit has it: the layout is right once
// both agree.
struct Framing
{
    std::optional<QMargins> told;
    QMargins known;
    bool operator==(const Framing &) const = default;
    bool Settled() const { return !known.isNull() && (!told || *told == known); }
};

Framing FramingOf(const QWidget *window)
{
    return { Toolkit::FrameExtents(window), Toolkit::KnownFrameMargins(window) };
}

// Lays the windows out again whenever a window manager reports frames other than the ones the
// last layout used, until every window has its frame: later moves are the user's. A manager that
// frames late (a loaded machine, or one started after the program) still gets its layout; one
// that never frames is given up after half a minute. A manager that adopts windows already
// mapped frames them without moving them, so no event tells it: the frames are also looked at
// on a timer.
class FrameWatch : public QObject
{
public:
    FrameWatch()
        : QObject(qApp)
        , windows_ { FrmLoupe::Instance(), FrmCmd::Instance(), FrmLarge::Instance() }
    {
        started_.start();
        for (QWidget *window : windows_) {
            used_.append(FramingOf(window));
            window->installEventFilter(this);
        }
        connect(&poll_, &QTimer::timeout, this, [this] { Check(); });
        poll_.start(100);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            Check();
        return QObject::eventFilter(watched, event);
    }

private:
    void Check()
    {
        QList<Framing> now;
        for (const QWidget *window : windows_)
            if (window)
                now.append(FramingOf(window));
        if (now.size() != windows_.size()) {
            Stop();
            return;
        }
        if (now != used_) {
            used_ = now;
            // The overview keeps the size a fit gave it once the zoom window's layout has run.
            QTimer::singleShot(
                0, qApp, [] { PlaceWindows(FrmLoupe::Instance()->Timer1.isActive()); });
        }
        const bool allFramed = std::all_of(
            now.cbegin(), now.cend(), [](const Framing &frame) { return frame.Settled(); });
        if (allFramed || started_.elapsed() > 30000)
            Stop();
    }
    void Stop()
    {
        poll_.stop();
        deleteLater();
    }

    const QList<QPointer<QWidget>> windows_;
    QTimer poll_;
    QElapsedTimer started_;
    QList<Framing> used_;
};

} // namespace

void SetProgramEnd(std::function<void()> end)
{
    programEnd = end ? std::move(end) : EndProgram;
}

void Main()
{
    // The task-bar window may be closed alone; the program ends only through ConfirmQuit.
    qApp->setQuitOnLastWindowClosed(false);
    Toolkit::InstallFrenchTranslations();
    InstallShellHost();
    InstallRunTools();
    // What a save killed half-way (power cut, kill -9) left in the folder.
    Files::RemoveStaleTemporaries(Files::ProgramDirectory());

    ResizeTerrain(100, 100);
    FrmCmd *panel = FrmCmd::Instance();
    FrmLarge *overview = FrmLarge::Instance();
    FrmLoupe *zoom = FrmLoupe::Instance();
    for (QWidget *window : { static_cast<QWidget *>(panel), static_cast<QWidget *>(overview),
             static_cast<QWidget *>(zoom) })
        AcceptPatternsOn(window);
    Toolkit::AskForCloseButtonOnly(panel);
    panel->show();
    overview->show();
    zoom->show();
    FrmTaskBar::Instance()->show();
    Toolkit::DoEvents();
    PlaceWindows(true);
    new FrameWatch;
}

void ConfirmQuit(std::int16_t &Cancel)
{
    // True while the question is open and while the windows are being closed: the close
    // requests that closing them raises come back here and must pass without a question.
    static std::int16_t Quitting = False;
    if (Quitting == True)
        return;
    Quitting = True;
    const Toolkit::Answer answer = Toolkit::MsgBox(
        QStringLiteral("Voulez-vous quitter l'application ?"), QStringLiteral("Quitter ?"),
        Toolkit::Icon::Question, Toolkit::Buttons::YesNo, Toolkit::Answer::Yes);
    if (answer != Toolkit::Answer::Yes) {
        Cancel = 1;
        Quitting = False;
        return;
    }
    for (QWidget *form : QuitForms())
        form->close();
    programEnd();
    // Reached only when the end did not end the process (a test's end): back to running.
    Quitting = False;
}

void RememberActiveForm(QWidget *Form)
{
    LastActiveForm = Form;
}

// Qt does not always learn that a window manager has iconified a window, so every window is
// asked to the front through the window manager (which also de-iconifies it), the one used
// last at the end, so that it keeps the focus.
void RestoreAllForms()
{
    const QPointer<QWidget> last = LastActiveForm;
    for (QWidget *form : QuitForms()) {
        if (form == last)
            continue;
        if (form->isMinimized())
            form->showNormal();
        form->show();
        form->raise();
        form->activateWindow();
    }
    LastActiveForm = last;
    if (last && last->isMinimized())
        last->showNormal();
    ShowLastActiveForm();
}

void MinimizeAllForms()
{
    for (QWidget *form : QuitForms())
        form->showMinimized();
}

void ShowLastActiveForm()
{
    QWidget *form = LastActiveForm;
    if (!form)
        return;
    form->show();
    form->raise();
    form->activateWindow();
}

} // namespace MdlGame
