#include "FrmTaskBar.h"

#include "AppIcon.h"
#include "Main.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>

FrmTaskBar *FrmTaskBar::Instance()
{
    static FrmTaskBar *instance = new FrmTaskBar;
    return instance;
}

FrmTaskBar::FrmTaskBar()
    : Form(nullptr, Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("Jeu de la vie"));
    setWindowIcon(AppIcon());
    SetShowInTaskbar(true);
    Pict = new PictureBox(this);
    Pict->hide();
    Form_Load();
}

void FrmTaskBar::Form_Load()
{
    // A window of no size is never mapped and so carries no button: one pixel is the least.
    setFixedSize(1, 1);
}

void FrmTaskBar::showEvent(QShowEvent *event)
{
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->geometry();
        move(area.right(), area.bottom());
    }
    Form::showEvent(event);
}

void FrmTaskBar::Form_GotFocus()
{
    // Handing the focus on from inside the activation itself would be undone by it.
    QTimer::singleShot(0, this, [] { MdlGame::RestoreAllForms(); });
}

// Closing the program's one task-bar button is closing the program: the same question.
void FrmTaskBar::Form_QueryUnload(std::int16_t &cancel)
{
    MdlGame::ConfirmQuit(cancel);
}

void FrmTaskBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        MdlGame::MinimizeAllForms();
    Form::changeEvent(event);
}
