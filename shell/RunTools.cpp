/*
 * Keeps copies of the whole state so that edits can be undone, redone or reset, and opens the
 * population plot. The history, the reset point and the size of the analysis's copy live in
 * function-local statics; the last two are reserved out of the history's byte budget, so a change
 * to either must be followed by ReserveBesideLevels. RecordEdit captures the state before a change
 * and KeepResetPoint the state a run starts from. Undo, redo and reset all go through
 * RestoreState, which stops the timer, puts the state back and redraws.
 */
#include "RunTools.h"

#include "Analysis.h"
#include "FrmCmd.h"
#include "FrmLarge.h"
#include "FrmLoupe.h"
#include "FrmPopulation.h"
#include "MdlGame.h"
#include "Toolkit.h"
#include "ZoomArea.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <new>

namespace MdlGame {

namespace {

EditHistory &TheHistory()
{
    static EditHistory history;
    return history;
}

// The state as the last edit left it, taken when the first generation after it starts.
std::optional<EditState> &ResetPoint()
{
    static std::optional<EditState> point;
    return point;
}

// What the run's analysis holds for confirming a repeat.
std::size_t &RunCopyBytes()
{
    static std::size_t bytes = 0;
    return bytes;
}

// What is kept beside the levels comes out of the same budget.
void ReserveBesideLevels()
{
    TheHistory().Reserve((ResetPoint() ? ResetPoint()->Bytes() : 0) + RunCopyBytes());
}

// An edit restarts the run: the reset point goes and the analysis lets go of its copy.
void DropWhatTheRunKeeps()
{
    ResetPoint().reset();
    RunCopyBytes() = 0;
    ReserveBesideLevels();
}

} // namespace

bool RecordEdit()
{
    EditHistory &history = TheHistory();
    EditState before = CaptureState();
    if (history.Fits(before)) {
        // Brings the reserve down to 0 before Record runs, so that the new level does not share
        // the budget with a reset point that has just gone.
        DropWhatTheRunKeeps();
        history.Record(std::move(before));
        return true;
    }
    // The size needed is rounded up to whole MiB and the limit down: a state one byte over a limit
    // of 64 MiB reads as 65 against 64, not as two equal numbers.
    const Toolkit::Answer answer = Toolkit::MsgBox(
        QStringLiteral("Cette modification ne pourra pas être annulée : le terrain à garder "
                       "(%1 Mio) dépasse la place de l'historique (%2 Mio), qui sera vidé. "
                       "Faire la modification quand même ?")
            .arg((before.Bytes() + (1 << 20) - 1) >> 20)
            .arg(history.ByteLimit() >> 20),
        QStringLiteral("Annulation impossible"), Toolkit::Icon::Question, Toolkit::Buttons::YesNo,
        Toolkit::Answer::No);
    // Any answer but Yes refuses the edit, and the history and the reset point are still untouched
    // here.
    if (answer != Toolkit::Answer::Yes)
        return false;
    DropWhatTheRunKeeps();
    // The change goes unrecorded, so going back to an older level would silently skip over it;
    // none is kept.
    history.Clear();
    return true;
}

bool RoomForRunCopy(std::size_t bytes)
{
    const std::size_t reset = ResetPoint() ? ResetPoint()->Bytes() : 0;
    // The copy's former size is not counted, as the new one replaces it. With a limit of 100 and a
    // reset point of 60, a copy of 40 passes and one of 41 is refused, leaving the former reserve
    // as it was.
    if (reset + bytes > TheHistory().ByteLimit())
        return false;
    RunCopyBytes() = bytes;
    ReserveBesideLevels();
    return true;
}

void ShowSettling()
{
    const std::optional<Settling> &settled = Settled();
    FrmLarge::Instance()->SetCaptionSuffix(settled
            ? QStringLiteral(" : stable depuis la génération %1 (période %2)")
                  .arg(settled->generation)
                  .arg(settled->period)
            : QString());
}

void KeepResetPoint()
{
    ResetPoint() = CaptureState();
    ReserveBesideLevels();
}

namespace {

// Keeps the panel's text boxes from taking the history's keys for their own undo.
class HistoryKeysFirst : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt offers a key to the focused box as ShortcutOverride before it tries the shortcuts.
        // Returning true keeps the box from claiming it, so that the window's QShortcut fires.
        if (event->type() == QEvent::ShortcutOverride) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Masks out other modifiers such as the keypad flag, but keeps Alt, so that Ctrl+Alt+Z
            // is not taken for undo.
            const auto mods = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
            if (key->key() == Qt::Key_Z
                && (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier)))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void InstallRunTools()
{
    const std::pair<QKeySequence, void (*)()> keys[] = {
        { QKeySequence(Qt::CTRL | Qt::Key_G), ShowPopulation },
        { QKeySequence(Qt::CTRL | Qt::Key_Z), UndoEdit },
        { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), RedoEdit },
        { QKeySequence(Qt::CTRL | Qt::Key_R), ResetToLastEdit },
    };
    FrmCmd *panel = FrmCmd::Instance();
    for (QWidget *window : { static_cast<QWidget *>(panel), static_cast<QWidget *>(FrmLarge::Instance()),
             static_cast<QWidget *>(FrmLoupe::Instance()) })
        for (const auto &[sequence, action] : keys)
            QObject::connect(new QShortcut(sequence, window), &QShortcut::activated, window, action);
    // Covers only the boxes that exist at this call; one added to the panel later would keep
    // Ctrl+Z for its own undo.
    auto *filter = new HistoryKeysFirst(panel);
    for (QLineEdit *box : panel->findChildren<QLineEdit *>())
        box->installEventFilter(filter);
}

FrmPopulation *PopulationWindow()
{
    static FrmPopulation *window = new FrmPopulation(FrmCmd::Instance());
    return window;
}

void ShowPopulation()
{
    PopulationWindow()->ShowInFront();
}

EditState CaptureState()
{
    EditState state;
    state.cells = TerrainSnapshot::Of(Terrain);
    state.generation = GenerationCount;
    state.windows = WindowState { ZoomArea.Left, ZoomArea.Top, FrmLoupe::Instance()->Img.Pitch() };
    return state;
}

bool RestoreState(const EditState &state)
{
    FrmCmd *panel = FrmCmd::Instance();
    // Stops the run first, so that no step falls into the restore; it stays stopped even when the
    // restore fails.
    panel->Timer1->SetEnabled(false);
    if (state.cells.DimX() != Terrain.DimX() || state.cells.DimY() != Terrain.DimY()) {
        try {
            ResizeTerrain(state.cells.DimX(), state.cells.DimY());
        } catch (const std::bad_alloc &) {
            Toolkit::MsgBox(QStringLiteral("La mémoire ne suffit pas pour revenir à un terrain "
                                           "de %1 x %2 cellules. Le terrain reste tel qu'il était.")
                                .arg(state.cells.DimX())
                                .arg(state.cells.DimY()),
                QStringLiteral("Annulation impossible"), Toolkit::Icon::Warning);
            return false;
        }
    }
    state.cells.RestoreInto(Terrain);
    GenerationCount = state.generation;
    // The zoom area's extent is the zoom window's own; its level (when the window still offers
    // it) and its place come back, the place last, as a change of level moves it.
    FrmLoupe::Instance()->SetPitch(state.windows.zoomPitch, QPoint(0, 0));
    ZoomArea.Left = state.windows.zoomLeft;
    ZoomArea.Top = state.windows.zoomTop;
    // Also writes the terrain's dimensions into the boxes, over whatever was typed there.
    FitZoomArea();
    RefreshViews();
    ShowCounters();
    RestartAnalysis();
    // A restored state counts as freshly edited: Ctrl+R has nothing to go back to until the next
    // run starts.
    DropWhatTheRunKeeps();
    return true;
}

void UndoEdit()
{
    TheHistory().Undo(CaptureState, RestoreState);
}

void RedoEdit()
{
    TheHistory().Redo(CaptureState, RestoreState);
}

void ResetToLastEdit()
{
    // An unchanged state is left alone, so that a reset without effect does not use up an undo
    // level.
    if (!ResetPoint() || *ResetPoint() == CaptureState())
        return;
    // A copy, not a reference: RecordEdit empties ResetPoint when it accepts an edit, and the
    // point is still needed afterwards.
    const EditState point = *ResetPoint();
    if (BeginEdit())
        RestoreState(point);
}

void SetHistoryLimits(std::size_t levels, std::size_t bytes)
{
    TheHistory() = EditHistory(levels, bytes);
    // The new history knows nothing of the bytes held beside it, so they are reserved again.
    ReserveBesideLevels();
}

const EditHistory &History()
{
    return TheHistory();
}

} // namespace MdlGame
