/*
 * Two Qt widgets with adjusted behaviour. The label's placing and caption methods all end in Fit,
 * which sizes it to its text; the text box's handlers share one flag, raised by a focusing mouse
 * press, that holds back GotFocus until the release.
 */
#include "Controls.h"

#include <QFocusEvent>
#include <QMouseEvent>

namespace Toolkit {

Label::Label(const QString &caption, QWidget *parent)
    : QLabel(caption, parent)
{
    setTextFormat(Qt::PlainText);
}

void Label::Place(int left, int top, int height)
{
    designedHeight_ = height;
    move(left, top);
    Fit();
}

void Label::SetCaption(const QString &caption)
{
    setText(caption);
    Fit();
}

void Label::SetValue(const QString &value)
{
    // Works on a copy, because replace() edits in place and Tag must keep its "%1" for the next
    // value.
    SetCaption(QString(Tag).replace(QLatin1String("%1"), value));
}

void Label::Fit()
{
    const QSize hint = sizeHint();
    resize(hint.width(), std::max(hint.height(), designedHeight_));
}

TextBox::TextBox(const QString &text, QWidget *parent)
    : QLineEdit(text, parent)
{ }

void TextBox::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (event->reason() == Qt::MouseFocusReason)
        focusedByPress_ = true;
    else
        emit GotFocus();
}

void TextBox::mouseMoveEvent(QMouseEvent *event)
{
    // A drag that starts with the focusing press would shrink the selection just made.
    if (!focusedByPress_)
        QLineEdit::mouseMoveEvent(event);
}

void TextBox::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (focusedByPress_) {
        focusedByPress_ = false;
        emit GotFocus();
    }
}

void TextBox::focusOutEvent(QFocusEvent *event)
{
    // When focus goes before the release, a flag left set would block drag selection after a later
    // keyboard focus.
    focusedByPress_ = false;
    QLineEdit::focusOutEvent(event);
}

} // namespace Toolkit
