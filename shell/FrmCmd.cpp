/*
 * Builds the command panel and turns its clicks, Return keys and timer ticks into calls on
 * MdlGame. The constructor creates the controls, chains them for Tab, connects their signals and
 * last copies Timer1's interval into the period box. Erasing, resizing and filling at random each
 * ask MdlGame::BeginEdit before they touch the terrain and give up when it returns false. Timer1
 * drives the simulation: a tick makes one step unless a command is in progress, and the steps made
 * are counted for the rate in the window title. Counters arrive in ShowCounters, which keeps the
 * latest set in dueCounters_ until WriteDueCounters puts it in the labels.
 */
#include "FrmCmd.h"

#include "BackgroundWork.h"
#include "CommandScope.h"
#include "Commands.h"
#include "History.h"
#include "MdlGame.h"
#include "TextNumbers.h"
#include "Toolkit.h"

#include <cmath>
#include <new>
#include <stdexcept>

namespace {

const QString DimensionTitle = QStringLiteral("Dimensions refusées");
// Also the stem of the title that shows the rate, and what the title returns to when Timer1 is
// switched off.
const QString Title = QStringLiteral("Commandes");

// A design rectangle in twips as pixels on the window's screen. Right and bottom edges are
// converted rather than sizes, so that controls designed edge to edge stay so.
QRect Pixels(const QWidget *on, int left, int top, int width, int height)
{
    // For example, CmdRestart ends at 75 + 960 = 1035, where CmdSleep starts. Both edges convert
    // the same number, so rounding can leave neither a gap nor an overlap between the two buttons.
    const int x = Toolkit::TwipsToPixelsX(left, on);
    const int y = Toolkit::TwipsToPixelsY(top, on);
    return QRect(x, y, Toolkit::TwipsToPixelsX(left + width, on) - x,
        Toolkit::TwipsToPixelsY(top + height, on) - y);
}

// The parent given as "in" owns the control and is the origin of its coordinates, so controls
// inside a frame are placed relative to that frame.
template <class Control>
Control *Make(
    const char *name, QWidget *in, const QString &caption, int left, int top, int width, int height)
{
    auto *control = new Control(caption, in);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(Pixels(in, left, top, width, height));
    return control;
}

// Takes no width: Place gets only a position and a height, hence the 0 passed to Pixels. Labels
// with a fixed caption pass an empty tag; those that show a value pass a text with %1 in it.
Toolkit::Label *MakeLabel(const char *name, QWidget *in, const QString &caption, const QString &tag,
    int left, int top, int height)
{
    auto *label = new Toolkit::Label(caption, in);
    label->setObjectName(QLatin1String(name));
    label->Tag = tag;
    const QRect place = Pixels(in, left, top, 0, height);
    label->Place(place.left(), place.top(), place.height());
    return label;
}

} // namespace

FrmCmd *FrmCmd::Instance()
{
    // Built once, on the first call, and not deleted here. A widget needs the QApplication, so
    // that must exist before the first call.
    static FrmCmd *instance = new FrmCmd;
    return instance;
}

FrmCmd::FrmCmd()
    : Form(nullptr,
        Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(Title);
    // Must come first: the control pointers hold nothing usable until it has run, and the three
    // calls after it dereference them.
    BuildControls();
    SetTabOrder();
    Connect();
    Form_Load();
}

void FrmCmd::BuildControls()
{
    // The width is that of Frame3, the widest frame, and the height is the bottom of Frame4: 1500
    // + 885 = 2385.
    setFixedSize(Pixels(this, 0, 0, 6180, 2385).size());
    // The frames' captions sit on their top line, as the controls' design places assume.
    setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 5px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }"));

    Frame1 = Make<QGroupBox>("Frame1", this, QStringLiteral("Fichier"), 0, 0, 2745, 780);
    CmdSave
        = Make<QPushButton>("CmdSave", Frame1, QStringLiteral("&Enregistrer"), 60, 210, 1275, 465);
    CmdLoad
        = Make<QPushButton>("CmdLoad", Frame1, QStringLiteral("&Charger"), 1365, 210, 1275, 465);

    Frame2 = Make<QGroupBox>(
        "Frame2", this, QStringLiteral("Fréquence de rafraichissement"), 2760, 0, 2385, 585);
    TxtFreq = Make<Toolkit::TextBox>("TxtFreq", Frame2, QStringLiteral("100"), 45, 225, 1005, 285);
    Label1 = MakeLabel("Label1", Frame2, QStringLiteral("ms"), {}, 1080, 255, 195);
    CmdFreq = Make<QPushButton>("CmdFreq", Frame2, QStringLiteral("O&K"), 1320, 225, 390, 285);

    Frame3 = Make<QGroupBox>("Frame3", this, QStringLiteral("Simulation"), 0, 810, 6180, 675);
    CmdRestart
        = Make<QPushButton>("CmdRestart", Frame3, QStringLiteral("Pa&s à pas"), 75, 195, 960, 390);
    CmdSleep = Make<QPushButton>("CmdSleep", Frame3, QStringLiteral("&Pause"), 1035, 195, 690, 390);
    CmdContinue = Make<QPushButton>(
        "CmdContinue", Frame3, QStringLiteral("C&ontinuer"), 1725, 195, 810, 390);
    CmdErase
        = Make<QPushButton>("CmdErase", Frame3, QStringLiteral("E&ffacer"), 2535, 195, 705, 390);
    CmdRandom = Make<QPushButton>(
        "CmdRandom", Frame3, QStringLiteral("Répar&tir aléatoirement"), 3240, 195, 1755, 390);
    CmdRefresh = Make<QPushButton>(
        "CmdRefresh", Frame3, QStringLiteral("&Rafraichir"), 4995, 195, 1110, 390);

    Frame4 = Make<QGroupBox>(
        "Frame4", this, QStringLiteral("Dimension de l'air de simulation"), 0, 1500, 3120, 885);
    Label2 = MakeLabel("Label2", Frame4, QStringLiteral("Dimension X :"), {}, 75, 225, 195);
    TxtDimX = Make<Toolkit::TextBox>("TxtDimX", Frame4, QStringLiteral("50"), 1110, 195, 915, 285);
    CmdResize
        = Make<QPushButton>("CmdResize", Frame4, QStringLiteral("&Valider"), 2040, 195, 990, 285);
    Label3 = MakeLabel("Label3", Frame4, QStringLiteral("Dimension Y :"), {}, 75, 525, 195);
    TxtDimY = Make<Toolkit::TextBox>("TxtDimY", Frame4, QStringLiteral("50"), 1110, 480, 915, 285);
    CmdCancel
        = Make<QPushButton>("CmdCancel", Frame4, QStringLiteral("&Annuler"), 2040, 480, 990, 285);

    // Every label reads a real value from the start: an empty terrain at generation 0 until
    // the counters are written, the time of day until the clock's first tick.
    LblCount = MakeLabel(
        "LblCount", this, {}, QStringLiteral("%1 cellule(s) active(s)"), 3120, 1515, 195);
    LblCountSelect = MakeLabel("LblCountSelect", this, {},
        QStringLiteral("%1 cellule(s) active(s) dans le zoom"), 3120, 1710, 195);
    LblIte = MakeLabel("LblIte", this, {}, QStringLiteral("Itération n° %1"), 3120, 1890, 195);
    LblTime = MakeLabel("LblTime", this, {}, QStringLiteral("Heure : %1"), 3120, 2070, 195);
    LblCount->SetValue(0);
    LblCountSelect->SetValue(0);
    LblIte->SetValue(0);
    LblTime->SetValue(Toolkit::TimeOfDay());

    TxtFreq->setAccessibleName(QStringLiteral("Période en millisecondes"));
    TxtDimX->setAccessibleName(QStringLiteral("Dimension X"));
    TxtDimY->setAccessibleName(QStringLiteral("Dimension Y"));

    // Set on each control: a style sheet keeps buttons and boxes from inheriting the window's.
    setFont(Toolkit::DesignFont());
    // findChildren goes down through all levels, so it also reaches the controls inside the
    // frames. It has to run after the last control is made.
    for (QWidget *control : findChildren<QWidget *>())
        control->setFont(font());
    for (Toolkit::Label *label : findChildren<Toolkit::Label *>())
        label->SetCaption(label->text()); // auto-size again in the font now in use

    // Timer1 is not switched on here, unlike Timer2: CmdContinue_Click does that.
    Timer1 = new Toolkit::Timer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->SetInterval(100);
    Timer2 = new Toolkit::Timer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->SetInterval(1000);
    Timer2->SetEnabled(true);
    // Single shot, because one wait stands for one write of the labels. Precise, because the wait
    // is at most about a display frame and Qt's default coarse timer may be some percent off.
    countersDue_.setSingleShot(true);
    countersDue_.setTimerType(Qt::PreciseTimer);
}

void FrmCmd::SetTabOrder()
{
    const QWidget *order[] = { TxtFreq, CmdFreq, CmdRestart, CmdSleep, CmdContinue, CmdErase,
        CmdRandom, TxtDimX, TxtDimY, CmdResize, CmdCancel, CmdSave, CmdLoad, CmdRefresh };
    // Each call puts the second widget right after the first, so the pairs must be linked from the
    // front: 14 controls make 13 pairs.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(const_cast<QWidget *>(order[i]), const_cast<QWidget *>(order[i + 1]));
}

void FrmCmd::Connect()
{
    // A button does nothing until it has a row here. The handlers take no argument, so the checked
    // state that clicked carries is dropped.
    const std::pair<QPushButton *, void (FrmCmd::*)()> clicks[] = {
        { CmdRestart, &FrmCmd::CmdRestart_Click },
        { CmdSleep, &FrmCmd::CmdSleep_Click },
        { CmdContinue, &FrmCmd::CmdContinue_Click },
        { CmdErase, &FrmCmd::CmdErase_Click },
        { CmdRandom, &FrmCmd::CmdRandom_Click },
        { CmdRefresh, &FrmCmd::CmdRefresh_Click },
        { CmdResize, &FrmCmd::CmdResize_Click },
        { CmdCancel, &FrmCmd::CmdCancel_Click },
        { CmdFreq, &FrmCmd::CmdFreq_Click },
        { CmdSave, &FrmCmd::CmdSave_Click },
        { CmdLoad, &FrmCmd::CmdLoad_Click },
    };
    for (const auto &[button, handler] : clicks)
        connect(button, &QPushButton::clicked, this, handler);
    // Selects the whole text on entry, so that typing replaces the old value.
    for (Toolkit::TextBox *box : { TxtFreq, TxtDimX, TxtDimY })
        connect(box, &Toolkit::TextBox::GotFocus, box,
            [box] { box->setSelection(0, int(box->text().size())); });
    // Return in a box means the button that applies it.
    connect(TxtFreq, &QLineEdit::returnPressed, this, &FrmCmd::CmdFreq_Click);
    for (Toolkit::TextBox *box : { TxtDimX, TxtDimY })
        connect(box, &QLineEdit::returnPressed, this, &FrmCmd::CmdResize_Click);
    // Restarting the count and the clock at each switch keeps a pause out of the measured rate. On
    // switching off, counters still held back for the next frame are written at once, so the
    // labels end on the last step.
    connect(Timer1, &Toolkit::Timer::Switched, this, [this](bool on) {
        measuredSteps_ = 0;
        measuring_.start();
        if (!on) {
            setWindowTitle(Title);
            WriteDueCounters();
        }
    });
    connect(&countersDue_, &QTimer::timeout, this, &FrmCmd::WriteDueCounters);
    connect(Timer1, &Toolkit::Timer::Tick, this, &FrmCmd::Timer1_Timer);
    connect(Timer2, &Toolkit::Timer::Tick, this, &FrmCmd::Timer2_Timer);
}

void FrmCmd::Form_Load()
{
    // Replaces the design text, so that the box shows the interval the timer really has.
    TxtFreq->setText(QString::number(Timer1->Interval()));
}

void FrmCmd::CmdRestart_Click()
{
    // One step only; Timer1 is left as it is.
    MdlGame::NextGeneration();
}

void FrmCmd::CmdSleep_Click()
{
    Timer1->SetEnabled(false);
}

void FrmCmd::CmdContinue_Click()
{
    Timer1->SetEnabled(true);
}

void FrmCmd::CmdErase_Click()
{
    // Asked before anything changes: on false the cells, the timer and the labels all stay as they
    // were.
    if (!MdlGame::BeginEdit())
        return;
    MdlGame::ClearTerrain();
    // Switched off before the counters are shown: ShowCounters writes at once when Timer1 is not
    // ticking, but may otherwise hold them back for a frame.
    Timer1->SetEnabled(false);
    MdlGame::ShowCounters();
}

void FrmCmd::CmdRandom_Click()
{
    if (MdlGame::CommandInProgress())
        return;
    // Filled off this thread into the terrain's spare plane, which becomes the terrain only once
    // complete: a cancel leaves the terrain, the counters and the history as they were. Until
    // then no tick may step (a step writes that plane), the question of the history included.
    MdlGame::CommandScope scope;
    // Lives outside the task because the lambda fills it by reference; it is read after
    // RunInBackground has returned.
    MdlGame::RandomFillResult fill;
    const MdlGame::BackgroundTask task { QStringLiteral("Répartition aléatoire en cours…"), true };
    try {
        // A false return marks the fill incomplete, so a stopped task and a fill that gave up by
        // itself leave by the same exit below.
        if (!MdlGame::RunInBackground(task, [&fill](const MdlGame::StopFlag &stop) {
                fill = MdlGame::RandomFillOf(MdlGame::Terrain, &stop);
            }))
            fill.complete = false;
    } catch (const std::bad_alloc &) {
        MdlGame::Terrain.DiscardSpare();
        Toolkit::MsgBox(QStringLiteral("La mémoire ne suffit pas pour répartir les cellules. Le "
                                       "terrain reste tel qu'il était."),
            QStringLiteral("Répartir aléatoirement"), Toolkit::Icon::Warning);
        return;
    }
    // The order matters: BeginEdit is asked only for a complete fill, so a cancelled one never
    // gets as far as the history. Each way out that does not apply the fill discards the spare
    // plane.
    if (!fill.complete || !MdlGame::BeginEdit()) {
        MdlGame::Terrain.DiscardSpare();
        return;
    }
    // Timer1 is not switched off, unlike in erasing and resizing: a running simulation goes on
    // from the new cells.
    MdlGame::ApplyRandomFill(fill);
    MdlGame::PrepareFirstStep();
    MdlGame::ShowCounters();
}

void FrmCmd::CmdRefresh_Click()
{
    MdlGame::RefreshViews();
}

void FrmCmd::CmdResize_Click()
{
    // Both boxes are parsed before anything changes, so one bad box leaves the terrain and the
    // history alone. A 0 gives no value, as an accepted dimension is at least 1.
    const std::optional<int> dimX = TextNumbers::ParseDimension(TxtDimX->text().toStdString());
    const std::optional<int> dimY = TextNumbers::ParseDimension(TxtDimY->text().toStdString());
    if (!dimX || !dimY) {
        Toolkit::MsgBox(QStringLiteral("Les dimensions X et Y doivent être des nombres entiers "
                                       "de 1 à %1.")
                            .arg(TextNumbers::MaxDimension),
            DimensionTitle, Toolkit::Icon::Warning);
        return;
    }
    if (!MdlGame::BeginEdit())
        return;
    // The timer is stopped and the cells cleared only after the resize has succeeded. When memory
    // runs out the method returns before both, and a running simulation keeps running.
    try {
        MdlGame::ResizeTerrain(*dimX, *dimY);
    } catch (const std::bad_alloc &) {
        Toolkit::MsgBox(QStringLiteral("La mémoire ne suffit pas pour un terrain de %1 x %2 "
                                       "cellules. Le terrain reste tel qu'il était.")
                            .arg(*dimX)
                            .arg(*dimY),
            DimensionTitle, Toolkit::Icon::Warning);
        return;
    }
    Timer1->SetEnabled(false);
    MdlGame::ClearTerrain();
    MdlGame::ShowCounters();
}

void FrmCmd::CmdCancel_Click()
{
    // Drops what was typed and shows the terrain's real dimensions again; the terrain itself is
    // not touched.
    TxtDimX->setText(QString::number(MdlGame::Terrain.DimX()));
    TxtDimY->setText(QString::number(MdlGame::Terrain.DimY()));
}

void FrmCmd::CmdFreq_Click()
{
    // The result is the rounded absolute value of the leading number: -250 gives 250, 0.4 gives 0
    // and is refused below, and anything that rounds above 2147483647 gives no value.
    const std::optional<std::int32_t> period
        = TextNumbers::PeriodMilliseconds(TxtFreq->text().toStdString());
    // A period of 0 would give no ticks at all: "Continuer" would then do nothing.
    if (!period || *period == 0) {
        Toolkit::MsgBox(QStringLiteral("La période doit être un nombre de millisecondes de 1 à "
                                       "2147483647. La période reste de %1 ms.")
                            .arg(Timer1->Interval()),
            QStringLiteral("Période refusée"), Toolkit::Icon::Warning);
        return;
    }
    Timer1->SetInterval(*period);
}

void FrmCmd::CmdSave_Click()
{
    MdlGame::SaveFile();
}

void FrmCmd::CmdLoad_Click()
{
    MdlGame::LoadFile();
}

void FrmCmd::Timer1_Timer()
{
    // Ticks go on while the load dialog or the save's name box is open; from the file's choice,
    // or the name, to the end of the command they would step a terrain being replaced or
    // written.
    if (MdlGame::CommandInProgress())
        return;
    MdlGame::NextGeneration();
    // Counted after the step, so that ticks dropped during a command do not raise the rate.
    ++measuredSteps_;
    ShowMeasuredRate();
}

// Once a second at most, from the steps the timer really made: a step slower than the period
// shows as a lower rate.
void FrmCmd::ShowMeasuredRate()
{
    // Enabled is tested so that, if the timer was switched off during the step, the rate is not
    // put back into the title.
    const qint64 elapsed = measuring_.elapsed();
    if (!Timer1->Enabled() || elapsed < 1000)
        return;
    // 45 steps in 1500 ms give 30 and show as "30"; 1 step in 2500 ms gives 0.4, which llround
    // would turn into 0, so rates below 1 keep one decimal, with the French comma.
    const double rate = measuredSteps_ * 1000.0 / double(elapsed);
    const QString shown = rate >= 1 ? QString::number(std::llround(rate))
                                    : QString::number(rate, 'f', 1).replace(u'.', u',');
    setWindowTitle(QStringLiteral("%1 : %2 générations/s").arg(Title, shown));
    measuredSteps_ = 0;
    measuring_.start();
}

void FrmCmd::ShowCounters(const MdlGame::Counters &counters)
{
    // Overwrites a set not yet written. If three steps fall within one frame, the first may start
    // the wait, the next two only replace the set, and the single write shows the third.
    dueCounters_ = counters;
    if (!Timer1->Ticking()) {
        WriteDueCounters();
        return;
    }
    if (countersDue_.isActive())
        return;
    // A wait of 0 means the labels may be rewritten now.
    if (const int wait = Toolkit::MsUntilNextFrame(this, countersWritten_))
        countersDue_.start(wait);
    else
        WriteDueCounters();
}

void FrmCmd::WriteDueCounters()
{
    // A direct call, such as the one made when Timer1 is switched off, makes a pending wait
    // needless.
    countersDue_.stop();
    if (!dueCounters_)
        return;
    LblCount->SetValue(dueCounters_->liveCount);
    LblIte->SetValue(dueCounters_->generation);
    LblCountSelect->SetValue(dueCounters_->zoomLiveCount);
    // Emptied so that a later call with nothing new returns early. The clock started next is what
    // ShowCounters measures the following frame from.
    dueCounters_.reset();
    countersWritten_.start();
}

void FrmCmd::Timer2_Timer()
{
    LblTime->SetValue(Toolkit::TimeOfDay());
}

void FrmCmd::Form_GotFocus()
{
    MdlGame::CurrentHost().RememberActiveForm(this);
}

void FrmCmd::Form_QueryUnload(std::int16_t &cancel)
{
    // A cancel of 1 keeps the panel open, when the answer is not Yes; left untouched, the close
    // goes on.
    MdlGame::CurrentHost().ConfirmQuit(cancel);
}
