#include "FrmLoadFile.h"

#include "Form.h"
#include "NativeNames.h"
#include "ProgramFolder.h"
#include "Toolkit.h"
#include "WholeFiles.h"
#include "WindowHints.h"

#include <QEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace {

// Sorted as the list box of the desktop sorts: without regard to case first.
bool EntryBefore(const QString &a, const QString &b)
{
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

} // namespace

FrmLoadFile::FrmLoadFile(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , Lst(new QListWidget(this))
    , CmdOpen(new QPushButton(QStringLiteral("&Ouvrir"), this))
    , CmdCancel(new QPushButton(QStringLiteral("&Annuler"), this))
{
    setWindowTitle(QStringLiteral("Charger une sauvegarde"));
    const auto x = [this](int twips) { return Toolkit::TwipsToPixelsX(twips, this); };
    const auto y = [this](int twips) { return Toolkit::TwipsToPixelsY(twips, this); };
    setFixedSize(x(3030), y(5355));
    Lst->setGeometry(0, 0, x(3030), y(4935));
    Lst->setSelectionMode(QAbstractItemView::SingleSelection);
    CmdOpen->setGeometry(0, y(4965), x(1305), y(390));
    CmdCancel->setGeometry(x(1725), y(4965), x(1305), y(390));
    CmdOpen->setDefault(true);

    connect(CmdOpen, &QPushButton::clicked, this, [this] { CmdOpen_Click(); });
    connect(CmdCancel, &QPushButton::clicked, this, [this] { CmdCancel_Click(); });
    connect(Lst, &QListWidget::itemDoubleClicked, this, [this] { Lst_DblClick(); });
    Form_Load();
}

QString FrmLoadFile::EntryFor(const QString &fileName)
{
    if (const QString pattern = PatternEntryFor(fileName); !pattern.isEmpty())
        return pattern;
    // A bare "kox" has no name part to drop its four characters from: not listed.
    if (fileName.size() < 4)
        return {};
    const QString type = fileName.right(3).toLower();
    if (type != QLatin1String("bmp") && type != QLatin1String("kox")
        && type != QLatin1String("txt"))
        return {};
    return type.toUpper() + QLatin1Char(' ') + fileName.left(fileName.size() - 4);
}

QString FrmLoadFile::PatternEntryFor(const QString &fileName)
{
    static const std::pair<const char *, const char *> labels[] = {
        { ".rle", "RLE " }, { ".cells", "CELL" }, { ".lif", "LIF " }, { ".life", "LIF " },
        { ".mc", "MC  " },
    };
    QString name = fileName;
    if (name.endsWith(QLatin1String(".gz"), Qt::CaseInsensitive))
        name.chop(3);
    for (const auto &[ending, label] : labels) {
        if (name.size() > qsizetype(qstrlen(ending))
            && name.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return QLatin1String(label) + name.chopped(qsizetype(qstrlen(ending)));
    }
    return {};
}

void FrmLoadFile::Form_Load()
{
    // Each entry keeps the name of its own file: names that differ only by case give entries
    // of the same text, a pattern's entry does not spell its ending, and "gun.rle" and
    // "gun.rle.gz" both read "RLE gun".
    QList<std::pair<QString, QString>> entries; // entry, file name
    for (const QString &file : Files::ListFiles(QStringLiteral("*.*"))) {
        if (file.startsWith(Files::TemporaryPrefix()))
            continue; // a save being written, or one a killed writer left
        const QString entry = EntryFor(file);
        if (!entry.isEmpty())
            entries.append({ entry, file });
    }
    std::sort(entries.begin(), entries.end(),
        [](const auto &a, const auto &b) { return EntryBefore(a.first, b.first); });
    for (const auto &[entry, file] : entries) {
        // A name that is not UTF-8 shows its odd bytes as replacement characters; the item
        // keeps the bytes themselves.
        auto *item = new QListWidgetItem(Files::DisplayedName(entry), Lst);
        item->setData(Qt::UserRole, file);
    }
    if (entries.isEmpty()) {
        Toolkit::MsgBox(QStringLiteral("Aucune sauvegarde enregistrée."), QStringLiteral("Charger"),
            Toolkit::Icon::Warning);
        FileName.clear();
        CmdOpen->setEnabled(false);
        return;
    }
    Lst->setCurrentRow(0);
}

void FrmLoadFile::CmdOpen_Click()
{
    int selected = -1;
    for (int i = 0; i < Lst->count(); ++i) {
        if (Lst->item(i)->isSelected())
            selected = i;
    }
    if (selected < 0)
        return;
    FileName = Files::ProgramPath(Lst->item(selected)->data(Qt::UserRole).toString());
    done(QDialog::Accepted);
}

void FrmLoadFile::CmdCancel_Click()
{
    FileName.clear();
    done(QDialog::Rejected);
}

void FrmLoadFile::Lst_DblClick()
{
    CmdOpen_Click();
}

void FrmLoadFile::reject()
{
    CmdCancel_Click();
}

void FrmLoadFile::showEvent(QShowEvent *event)
{
    // Offscreen can hand out an X11 interface without a connection: ask only a real X server.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        Toolkit::SkipTaskbar(this);
    QDialog::showEvent(event);
}

void FrmLoadFile::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        QTimer::singleShot(0, this, [this] {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            activateWindow();
        });
}
