/*
 * Counts the live scopes in depth and, while any is left, keeps one application-wide event filter
 * installed that swallows input events to widgets outside the command's active modal box or popup.
 */
#include "CommandScope.h"

#include "Commands.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace MdlGame {

namespace {

int depth = 0;

bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// The boxes the command shows are modal: what goes to them (and to a popup of theirs) passes.
bool BelongsToCommandBox(const QWidget *widget)
{
    // isAncestorOf stops at window borders, so a popup opened from the box has to be asked about
    // separately.
    for (const QWidget *box :
        { QApplication::activeModalWidget(), QApplication::activePopupWidget() })
        if (box && (box == widget || box->isAncestorOf(widget)))
            return true;
    return false;
}

class InputDrop : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Objects that are not widgets pass, among them the QWindow that relays input to its
        // widgets.
        if (!IsInput(event->type()) || !watched->isWidgetType())
            return false;
        return !BelongsToCommandBox(static_cast<QWidget *>(watched));
    }
};

InputDrop &Filter()
{
    static InputDrop filter;
    return filter;
}

} // namespace

CommandScope::CommandScope()
{
    // Only the outermost scope touches the filter: a nested one takes depth from 1 to 2 and back.
    if (depth++ == 0 && qApp)
        qApp->installEventFilter(&Filter());
}

CommandScope::~CommandScope()
{
    if (--depth == 0 && qApp)
        qApp->removeEventFilter(&Filter());
}

bool CommandInProgress()
{
    return depth > 0;
}

} // namespace MdlGame
