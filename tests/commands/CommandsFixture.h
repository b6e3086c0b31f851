#pragma once

// What the command tests share: a program directory of their own, a host that records the
// core's outward calls, terrains drawn as text, and a box driver that never lets a test hang.

#include "BoxDriver.h"
#include "MdlGame.h"
#include "ProgramDirectoryFixture.h"
#include "Toolkit.h"

#include <QKeyEvent>
#include <QStringList>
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

    void SwitchTimer1Off() override { ++timerOff; }
    void PaintOverview() override { ++paints; }
    bool RecordEdit() override
    {
        ++edits;
        return true;
    }

    int timerOff = 0;
    int paints = 0;
    int edits = 0;
};

using TestSupport::ProgramDirectory;

inline MdlGame::TerrainArray MakeTerrain(const QStringList &rows)
{
    MdlGame::TerrainArray terrain(int(rows.front().size()), int(rows.size()));
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows[y].size(); ++x)
            terrain.Set(x, y, rows[y][x] == QLatin1Char('#'));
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
            row += terrain.Get(x, y) ? QLatin1Char('#') : QLatin1Char('.');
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
