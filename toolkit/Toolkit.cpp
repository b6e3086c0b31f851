/*
 * Gives the program's windows modal message and input boxes with French buttons, twip-to-pixel
 * conversion, window placement by outer size, and small font, translation, event and frame-timing
 * helpers. Both boxes take their parent from OwnerWindow and block in exec until answered. The
 * placement functions build on FrameMargins, which prefers the extents reported through
 * WindowHints to the frame Qt knows of. Apart from the translator, installed once, nothing here is
 * kept between calls.
 */
#include "Toolkit.h"

#include "WindowHints.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTime>
#include <QTranslator>
#include <QWidget>
#include <QWindow>

namespace Toolkit {

namespace {

// None and any value outside the enumerators both end as NoIcon.
QMessageBox::Icon ToQt(Icon icon)
{
    switch (icon) {
    case Icon::Critical:
        return QMessageBox::Critical;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton ToQt(Answer answer)
{
    switch (answer) {
    case Answer::Ok:
        return QMessageBox::Ok;
    case Answer::Cancel:
        return QMessageBox::Cancel;
    case Answer::Yes:
        return QMessageBox::Yes;
    case Answer::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

// The order here is the order in which MsgBox adds the buttons. Each set holds Ok, No or Cancel,
// which MsgBox's fallback relies on.
QList<Answer> AnswersOf(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return { Answer::Ok };
    case Buttons::OkCancel:
        return { Answer::Ok, Answer::Cancel };
    case Buttons::YesNo:
        return { Answer::Yes, Answer::No };
    case Buttons::YesNoCancel:
        return { Answer::Yes, Answer::No, Answer::Cancel };
    }
    return { Answer::Ok };
}

QString FrenchText(Answer answer)
{
    switch (answer) {
    case Answer::Ok:
        return QStringLiteral("OK");
    case Answer::Cancel:
        return QStringLiteral("Annuler");
    case Answer::Yes:
        return QStringLiteral("Oui");
    case Answer::No:
        return QStringLiteral("Non");
    }
    return {};
}

// Falls back to the primary screen for a null widget or one without a screen. The result can still
// be null when there is no screen at all, so callers must check it.
const QScreen *ScreenOf(const QWidget *on)
{
    if (on && on->screen())
        return on->screen();
    return QGuiApplication::primaryScreen();
}

} // namespace

// An open modal widget wins over the active window, so a box opened from a dialog belongs to that
// dialog. The result is null when the application has neither.
QWidget *OwnerWindow()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

Answer MsgBox(
    const QString &text, const QString &title, Icon icon, Buttons buttons, Answer defaultButton)
{
    QMessageBox box(ToQt(icon), title, text, QMessageBox::NoButton, OwnerWindow());
    SkipTaskbar(&box);
    box.setWindowModality(Qt::ApplicationModal);
    const QList<Answer> answers = AnswersOf(buttons);
    for (Answer answer : answers) {
        QPushButton *button = box.addButton(ToQt(answer));
        // Only the caption changes: the button remains the standard one, so the result of exec can
        // still be matched through ToQt.
        button->setText(FrenchText(answer));
        if (answer == defaultButton)
            box.setDefaultButton(button);
    }
    const auto pressed = QMessageBox::StandardButton(box.exec());
    for (Answer answer : answers) {
        if (ToQt(answer) == pressed)
            return answer;
    }
    // Reached when the result matches no offered button. The mildest answer on offer is then
    // returned: No for YesNo, Cancel for YesNoCancel, Ok for a lone Ok.
    for (Answer fallback : { Answer::Cancel, Answer::No, Answer::Ok }) {
        if (answers.contains(fallback))
            return fallback;
    }
    return answers.front();
}

// Cancelling returns an empty string, so a caller testing isEmpty cannot tell it from an empty
// text that was accepted.
QString InputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    QInputDialog dialog(OwnerWindow());
    SkipTaskbar(&dialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Annuler"));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.textValue();
}

// A twip is 1/1440 inch, so 96 dots per inch give 15 twips a pixel. 96 is also assumed when there
// is no screen.
double TwipsPerPixelX(const QWidget *on)
{
    const QScreen *screen = ScreenOf(on);
    return 1440.0 / (screen ? screen->logicalDotsPerInchX() : 96.0);
}

double TwipsPerPixelY(const QWidget *on)
{
    const QScreen *screen = ScreenOf(on);
    return 1440.0 / (screen ? screen->logicalDotsPerInchY() : 96.0);
}

// Rounds to the nearest pixel: at 15 twips a pixel, 1000 twips give 66.67 and so 67.
int TwipsToPixelsX(int twips, const QWidget *on)
{
    return qRound(twips / TwipsPerPixelX(on));
}

int TwipsToPixelsY(int twips, const QWidget *on)
{
    return qRound(twips / TwipsPerPixelY(on));
}

// The frame as Qt knows it; all four margins are 0 while the frame and client rectangles coincide.
QMargins KnownFrameMargins(const QWidget *form)
{
    const QRect outer = form->frameGeometry();
    const QRect inner = form->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
        outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

QMargins FrameMargins(const QWidget *form)
{
    return FrameExtents(form).value_or(KnownFrameMargins(form));
}

QRect OuterGeometry(const QWidget *form)
{
    return form->geometry().marginsAdded(FrameMargins(form));
}

void MoveForm(QWidget *form, int left, int top, std::optional<int> width, std::optional<int> height)
{
    // The frame's extra size is known once the window manager has framed the window; before
    // that it is 0 and the outer size is the inner one.
    const QMargins margins = FrameMargins(form);
    // Width and height are given for the outer window, so the frame is taken off: 400 with borders
    // of 4 on each side leaves 392 inside. The result is at least 1, and an omitted size keeps the
    // current inner one.
    const QSize frame(margins.left() + margins.right(), margins.top() + margins.bottom());
    const int innerWidth = width ? std::max(1, *width - frame.width()) : form->width();
    const int innerHeight = height ? std::max(1, *height - frame.height()) : form->height();
    // A window with a fixed border keeps one: the program may size it, the user may not.
    if (form->minimumSize() == form->maximumSize())
        form->setFixedSize(innerWidth, innerHeight);
    else
        form->resize(innerWidth, innerHeight);
    // A window's move places its frame by the frame the toolkit knows of. Where the manager's
    // frame is one the toolkit does not know yet, the move would take the window for placed
    // already (or place its client area there): place the client area inside the frame instead.
    if (form->isWindow() && form->isVisible() && form->windowHandle()
        && form->frameGeometry() == form->geometry() && !margins.isNull())
        form->windowHandle()->setPosition(left + margins.left(), top + margins.top());
    else
        form->move(left, top);
}

QFont DesignFont()
{
    QFont font;
    font.setFamilies(
        { QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
            QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans") });
    // A size in pixels, unlike one in points, does not change with the screen's dots per inch.
    font.setPixelSize(10);
    return font;
}

// Loads Qt's own French texts. Later calls after a success return true without installing a second
// translator; after a failure the pointer stays null, so another call tries again. The application
// object must exist first, as it owns the translator.
bool InstallFrenchTranslations()
{
    static QTranslator *installed = nullptr;
    if (installed)
        return true;
    auto *translator = new QTranslator(qApp);
    if (!translator->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"),
            QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

// Handlers of pending events run inside this call, so state the caller relies on may have changed
// when it returns.
void DoEvents()
{
    QCoreApplication::processEvents();
}

QString TimeOfDay()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

// Milliseconds left until one screen refresh has passed since last was started. A timer never
// started counts as a full frame ago and gives 0; a missing screen or a rate below 1 counts as 60
// Hz.
int MsUntilNextFrame(const QWidget *on, const QElapsedTimer &last)
{
    const QScreen *screen = on ? on->screen() : nullptr;
    const double hertz = screen && screen->refreshRate() >= 1 ? screen->refreshRate() : 60.0;
    const qint64 frame = qint64(1e9 / hertz);
    const qint64 since = last.isValid() ? last.nsecsElapsed() : frame;
    // Rounds up so that the wait does not end before the frame does: at 60 Hz, 10 ms after the
    // last frame, 6666666 ns remain and give 7 ms.
    return since >= frame ? 0 : int((frame - since + 999999) / 1000000);
}

} // namespace Toolkit
