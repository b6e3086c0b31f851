#pragma once

// The controls whose behaviour Qt's widgets lack: an information label with its template tag
// and auto-size, and a text box whose got-focus event comes after a focusing click is done.

#include <QLabel>
#include <QLineEdit>
#include <QString>

namespace Toolkit {

// A label that takes the width of its text (and at least its designed height) at each change.
class Label : public QLabel
{
    Q_OBJECT

public:
    explicit Label(const QString &caption, QWidget *parent = nullptr);

    // The place and designed height; the width follows the text.
    void Place(int left, int top, int height);
    void SetCaption(const QString &caption);

    // The fixed template text; SetValue sets the caption to it with every "%1" replaced.
    QString Tag;
    void SetValue(const QString &value);
    void SetValue(qint64 value) { SetValue(QString::number(value)); }

private:
    void Fit();
    int designedHeight_ = 0;
};

class TextBox : public QLineEdit
{
    Q_OBJECT

public:
    explicit TextBox(const QString &text, QWidget *parent = nullptr);

signals:
    // The box got the focus, once each time. When a mouse press gave it, the signal comes with
    // the release, so that a selection made by the receiver is not undone by the click.
    void GotFocus();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool focusedByPress_ = false;
};

} // namespace Toolkit
