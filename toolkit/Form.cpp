/*
 * Turns Qt's window activation and close events into overridable hooks, and gives the task-bar
 * hint at each showing.
 */
#include "Form.h"

#include "WindowHints.h"

#include <QCloseEvent>

namespace Toolkit {

Form::Form(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags | Qt::Window)
{ }

bool Form::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        Form_GotFocus();
    return QWidget::event(event);
}

void Form::closeEvent(QCloseEvent *event)
{
    std::int16_t cancel = 0;
    Form_QueryUnload(cancel);
    if (cancel != 0)
        event->ignore();
    else
        event->accept();
}

void Form::showEvent(QShowEvent *event)
{
    // Qt sends this event before it maps the window, so the hint is in place in time.
    if (!showInTaskbar_)
        SkipTaskbar(this);
    QWidget::showEvent(event);
}

} // namespace Toolkit
