#pragma once

// Drives the real modal boxes from a test: each queued answer waits for the next modal box or
// dialog to be ready (shown and active, so that its focus is where a person starts typing),
// records what it showed and presses a button (or runs a callback on it).
//
// No box waits for ever: one still open when its deadline comes, answered or not, fails the
// test with a message naming it, and is closed so that the code under test goes on.

#include "Deadline.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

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
    using FailureHandler = std::function<void(const QString &message)>;

    BoxDriver()
    {
        poll_.setInterval(5);
        connect(&poll_, &QTimer::timeout, this, [this] { Poll(); });
        poll_.start();
    }

    // Press the button whose text (without "&") is buttonText, once it is enabled; for an input
    // box, type typed first.
    void Answer(const QString &buttonText, const QString &typed = {})
    {
        steps_.append([this, buttonText, typed](QWidget *box) {
            if (auto *input = qobject_cast<QInputDialog *>(box); input && input->textValue() != typed)
                input->setTextValue(typed);
            QAbstractButton *button = FindButton(box, buttonText);
            if (!button) {
                Fail(box, QStringLiteral("has no button \"%1\"").arg(buttonText));
                Close(box);
                return true;
            }
            if (!button->isEnabled())
                return false; // until the box enables it, or the deadline
            button->click();
            return true;
        });
    }
    // Run prepare on the box once (fill it in), then press buttonText once the box enables it.
    void Answer(Action prepare, const QString &buttonText)
    {
        auto prepared = std::make_shared<bool>(false);
        Answer(buttonText);
        Step press = std::move(steps_.back());
        steps_.back() = [prepare = std::move(prepare), press = std::move(press),
                            prepared](QWidget *box) {
            if (!*prepared) {
                *prepared = true;
                prepare(box);
            }
            return press(box);
        };
    }
    void Then(Action action)
    {
        steps_.append([action = std::move(action)](QWidget *box) {
            action(box);
            return true;
        });
    }

    int Pending() const { return int(steps_.size()); }
    const QList<SeenBox> &Seen() const { return seen_; }
    // What the driver failed the test with, in order.
    const QStringList &Failures() const { return failures_; }

    // For the driver's own test: a shorter deadline, and its failures recorded instead of failing
    // the running test.
    void SetDeadline(std::chrono::milliseconds deadline) { deadline_ = deadline; }
    void OnFailure(FailureHandler handler) { onFailure_ = std::move(handler); }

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

    static QString Name(QWidget *box)
    {
        return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(box->metaObject()->className()),
                                              box->windowTitle());
    }

private:
    // A step returns false while the box is not ready for it (its button still disabled); it is
    // tried again at the next poll.
    using Step = std::function<bool(QWidget *)>;

    struct Watched
    {
        QPointer<QWidget> box;
        QDeadlineTimer deadline;
    };

    static bool IsProgressBox(const QWidget *box)
    {
        return box->objectName() == QLatin1String("ProgressBox");
    }

    void Poll()
    {
        // A box shown again is a new question.
        const auto gone = [](const QPointer<QWidget> &box) { return !box || !box->isVisible(); };
        described_.removeIf(gone);
        answered_.removeIf(gone);
        ExpireOverdue();
        QWidget *box = QApplication::activeModalWidget();
        // A long command's progress box asks nothing: tests that cancel press it themselves.
        if (!box || !box->isVisible() || IsProgressBox(box))
            return;
        Watch(box);
        if (steps_.isEmpty() || answered_.contains(box))
            return;
        // Acting before the box is active races with its activation, which moves the focus, and
        // some dialogs ignore what a program sets into the field that has it (a file dialog's
        // name).
        if (!box->isActiveWindow()) {
            box->activateWindow();
            return;
        }
        if (!described_.contains(box)) {
            described_.append(box);
            seen_.append(Describe(box));
        }
        // Taken off the queue before it runs: a step may open the next box, and the driver
        // answers that one from inside it.
        Step step = steps_.takeFirst();
        if (step(box))
            answered_.append(box);
        else
            steps_.prepend(std::move(step));
    }

    void Watch(QWidget *box)
    {
        for (const Watched &watched : std::as_const(watched_))
            if (watched.box == box)
                return;
        watched_.append({ box, QDeadlineTimer(deadline_) });
    }

    void ExpireOverdue()
    {
        watched_.removeIf([](const Watched &watched) {
            return !watched.box || !watched.box->isVisible();
        });
        // The innermost box first: the ones under it cannot close before it does.
        for (qsizetype i = watched_.size() - 1; i >= 0; --i) {
            QWidget *box = watched_[i].box;
            if (!watched_[i].deadline.hasExpired() || !box || !box->isVisible())
                continue;
            watched_[i].deadline = QDeadlineTimer(deadline_); // closing it takes a while too
            const bool answered = answered_.contains(box);
            Fail(box, QStringLiteral("still open after %1 ms (%2): closed")
                          .arg(deadline_.count())
                          .arg(answered ? QStringLiteral("it did not take the answer")
                                        : QStringLiteral("nobody answered it")));
            Close(box);
        }
    }

    void Fail(QWidget *box, const QString &what)
    {
        const QString message = QStringLiteral("modal box %1 %2").arg(Name(box), what);
        failures_ << message;
        if (onFailure_)
            onFailure_(message);
        else
            QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    }

    static void Close(QWidget *box)
    {
        if (auto *dialog = qobject_cast<QDialog *>(box))
            dialog->reject();
        else
            box->close();
    }

    QTimer poll_;
    QList<Step> steps_;
    QList<QPointer<QWidget>> described_;
    QList<QPointer<QWidget>> answered_;
    QList<Watched> watched_;
    QList<SeenBox> seen_;
    QStringList failures_;
    std::chrono::milliseconds deadline_ = Deadline();
    FailureHandler onFailure_;
};

} // namespace TestSupport
