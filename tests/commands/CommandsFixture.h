#pragma once

// What the command tests share: a program directory of their own, a host that records the
// core's outward calls, terrains drawn as text, and a box driver that never lets a test hang.

#include "BoxDriver.h"
#include "MdlGame.h"
#include "Toolkit.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace CommandsTest {

// Counts the calls the commands make through the core.
class TimerHost : public MdlGame::Host
{
public:
    TimerHost() { MdlGame::InstallHost(this); }
    ~TimerHost() override { MdlGame::InstallHost(nullptr); }
    TimerHost(const TimerHost &) = delete;
    TimerHost &operator=(const TimerHost &) = delete;

    void SetLblCount(std::int64_t) override { }
    void SetLblIte(std::int64_t) override { }
    void SwitchTimer1Off() override { ++timerOff; }
    void PaintOverview() override { ++paints; }
    void RefreshZoom() override { }
    void FitZoomArea() override { }

    int timerOff = 0;
    int paints = 0;
};

// A fresh program directory, "prog" inside a temporary one, so that a file written beside it
// (outside the program directory) can be seen.
class ProgramDirectory
{
public:
    ProgramDirectory()
    {
        QDir(outer_.path()).mkdir(QStringLiteral("prog"));
        Toolkit::SetProgramDirectory(Path());
    }
    ~ProgramDirectory() { Toolkit::SetProgramDirectory({}); }
    ProgramDirectory(const ProgramDirectory &) = delete;
    ProgramDirectory &operator=(const ProgramDirectory &) = delete;

    QString Path() const { return outer_.filePath(QStringLiteral("prog")); }
    QString File(const QString &name) const { return QDir(Path()).filePath(name); }
    // Everything in the temporary directory, the program directory's entries as "prog/<name>".
    QStringList Everything() const
    {
        QStringList names;
        const auto filter = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        for (const QString &name : QDir(outer_.path()).entryList(filter, QDir::Name))
            if (name != QLatin1String("prog"))
                names << name;
        for (const QString &name : QDir(Path()).entryList(filter, QDir::Name))
            names << QStringLiteral("prog/") + name;
        return names;
    }
    void Write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(File(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    QByteArray Read(const QString &name) const
    {
        QFile file(File(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir outer_;
};

inline MdlGame::TerrainArray MakeTerrain(const QStringList &rows)
{
    MdlGame::TerrainArray terrain(int(rows.front().size()), int(rows.size()));
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows[y].size(); ++x)
            terrain(x, y).Current = rows[y][x] == QLatin1Char('#') ? MdlGame::True : MdlGame::False;
    return terrain;
}

// Rows of '#' (alive) and '.' (dead), row y = 0 first.
inline void SetTerrain(const QStringList &rows)
{
    MdlGame::ResizeTerrain(int(rows.front().size()), int(rows.size()));
    MdlGame::Terrain = MakeTerrain(rows);
}

inline QStringList TerrainRows(const MdlGame::TerrainArray &terrain = MdlGame::Terrain)
{
    QStringList rows;
    for (int y = 0; y < terrain.DimY(); ++y) {
        QString row;
        for (int x = 0; x < terrain.DimX(); ++x)
            row += terrain(x, y).Current == MdlGame::True ? QLatin1Char('#') : QLatin1Char('.');
        rows << row;
    }
    return rows;
}

// Presses the key on the box's focused control, as a person would.
inline void PressKey(QWidget *box, Qt::Key key)
{
    QWidget *target = box->focusWidget() ? box->focusWidget() : box;
    QTest::keyClick(target, key);
}

// Closes a box no answer was queued for: the default (or only) button of a message box,
// Cancel for any other dialog.
inline void CloseUnexpected(QWidget *box)
{
    if (auto *message = qobject_cast<QMessageBox *>(box)) {
        QAbstractButton *button = message->defaultButton();
        if (!button && !message->buttons().isEmpty())
            button = message->buttons().front();
        if (button) {
            button->click();
            return;
        }
    }
    if (auto *dialog = qobject_cast<QDialog *>(box))
        dialog->reject();
    else
        box->close();
}

// A driver whose queue always ends with a few catch-alls, so that a box the test did not expect
// is recorded and closed instead of hanging the test.
class Boxes : public TestSupport::BoxDriver
{
public:
    static constexpr int Spare = 4;
    // Call once, after the test's own answers.
    void Arm()
    {
        for (int i = 0; i < Spare; ++i)
            Then(CloseUnexpected);
    }
    // The boxes seen, in order, as their titles.
    QStringList Titles() const
    {
        QStringList titles;
        for (const TestSupport::SeenBox &box : Seen())
            titles << box.title;
        return titles;
    }
    // True when every queued answer was used and no unexpected box came.
    bool AllAnswered() const { return Pending() == Spare; }
};

} // namespace CommandsTest
