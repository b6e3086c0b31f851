#pragma once

// Drives the real modal boxes from a test: each queued answer waits for the next modal box
// or dialog, records what it showed and presses a button (or runs a callback on it).

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace TestSupport {

struct SeenBox
{
    QString className;
    QString title;
    QString text; // message text, or the input box's prompt
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons; // button texts in the order the box holds them
    QString defaultButton;
};

class BoxDriver : public QObject
{
public:
    using Action = std::function<void(QWidget *)>;

    BoxDriver()
    {
        poll_.setInterval(5);
        connect(&poll_, &QTimer::timeout, this, [this] { Poll(); });
        poll_.start();
    }

    // Press the button whose text (without "&") is buttonText; for an input box, type typed
    // first.
    void Answer(const QString &buttonText, const QString &typed = {})
    {
        actions_.append([buttonText, typed](QWidget *box) {
            if (auto *input = qobject_cast<QInputDialog *>(box))
                input->setTextValue(typed);
            if (QAbstractButton *button = FindButton(box, buttonText))
                button->click();
            else
                box->close();
        });
    }
    void Then(Action action) { actions_.append(std::move(action)); }

    int Pending() const { return int(actions_.size()); }
    const QList<SeenBox> &Seen() const { return seen_; }

    static QAbstractButton *FindButton(QWidget *box, const QString &text)
    {
        for (QAbstractButton *button : box->findChildren<QAbstractButton *>()) {
            if (button->isVisible() && QString(button->text()).remove('&') == text)
                return button;
        }
        return nullptr;
    }

    static SeenBox Describe(QWidget *box)
    {
        SeenBox seen;
        seen.className = box->metaObject()->className();
        seen.title = box->windowTitle();
        if (auto *message = qobject_cast<QMessageBox *>(box)) {
            seen.text = message->text();
            seen.icon = message->icon();
            for (QAbstractButton *button : message->buttons())
                seen.buttons << button->text();
            if (message->defaultButton())
                seen.defaultButton = message->defaultButton()->text();
        } else if (auto *input = qobject_cast<QInputDialog *>(box)) {
            seen.text = input->labelText();
            seen.buttons << input->okButtonText() << input->cancelButtonText();
            for (QPushButton *button : box->findChildren<QPushButton *>()) {
                if (button->isDefault())
                    seen.defaultButton = button->text();
            }
        }
        return seen;
    }

private:
    void Poll()
    {
        if (actions_.isEmpty())
            return;
        QWidget *box = QApplication::activeModalWidget();
        // A long command's progress box asks nothing: tests that cancel press it themselves.
        if (!box || !box->isVisible() || handled_.contains(box)
            || box->objectName() == QLatin1String("ProgressBox"))
            return;
        handled_.append(box);
        seen_.append(Describe(box));
        Action action = actions_.takeFirst();
        action(box);
    }

    QTimer poll_;
    QList<Action> actions_;
    QList<QPointer<QWidget>> handled_;
    QList<SeenBox> seen_;
};

} // namespace TestSupport
