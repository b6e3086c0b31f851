#include "Main.h"

#include "Cell.h"
#include "FrmCmd.h"
#include "FrmLarge.h"
#include "FrmLoupe.h"
#include "FrmTaskBar.h"
#include "MdlGame.h"
#include "ShellHost.h"
#include "Toolkit.h"

#include <QApplication>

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

} // namespace

void SetProgramEnd(std::function<void()> end)
{
    programEnd = end ? std::move(end) : EndProgram;
}

void Main()
{
    // The task-bar window may be closed alone; the program ends only through ConfirmQuit.
    qApp->setQuitOnLastWindowClosed(false);
    InstallShellHost();
    Toolkit::Shell().RememberActiveForm = RememberActiveForm;
    Toolkit::Shell().ConfirmQuit = ConfirmQuit;

    ResizeTerrain(100, 100);
    FrmCmd *panel = FrmCmd::Instance();
    FrmLarge *overview = FrmLarge::Instance();
    FrmLoupe *zoom = FrmLoupe::Instance();
    panel->show();
    overview->show();
    zoom->show();
    FrmTaskBar::Instance()->show();
    Toolkit::DoEvents();
    Toolkit::MoveForm(zoom, 0, 0, 512, 512);
    Toolkit::MoveForm(panel, 0, zoom->frameGeometry().height());
    Toolkit::MoveForm(overview, zoom->frameGeometry().width(), 0, 320, 384);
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
    FrmCmd::Instance()->close();
    FrmLarge::Instance()->close();
    FrmLoupe::Instance()->close();
    programEnd();
    // Reached only when the end did not end the process (a test's end): back to running.
    Quitting = False;
}

void RememberActiveForm(QWidget *Form)
{
    LastActiveForm = Form;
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
