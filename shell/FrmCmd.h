#pragma once

// The command panel: running, pausing and stepping the simulation, its period, the terrain's
// size, saving and loading, and the live count, generation, zoom count and clock labels.

#include "Controls.h"
#include "Form.h"
#include "Host.h"
#include "Timer.h"

#include <QElapsedTimer>
#include <QGroupBox>
#include <QPushButton>
#include <QTimer>
#include <optional>

class FrmCmd : public Toolkit::Form
{
    Q_OBJECT

public:
    // Created on first use, hidden.
    static FrmCmd *Instance();

    QGroupBox *Frame1;
    QPushButton *CmdSave;
    QPushButton *CmdLoad;
    QGroupBox *Frame2;
    Toolkit::TextBox *TxtFreq;
    Toolkit::Label *Label1;
    QPushButton *CmdFreq;
    QGroupBox *Frame3;
    QPushButton *CmdRestart;
    QPushButton *CmdSleep;
    QPushButton *CmdContinue;
    QPushButton *CmdErase;
    QPushButton *CmdRandom;
    QPushButton *CmdRefresh;
    QGroupBox *Frame4;
    Toolkit::Label *Label2;
    Toolkit::TextBox *TxtDimX;
    QPushButton *CmdResize;
    Toolkit::Label *Label3;
    Toolkit::TextBox *TxtDimY;
    QPushButton *CmdCancel;
    Toolkit::Label *LblCount;
    Toolkit::Label *LblCountSelect;
    Toolkit::Label *LblIte;
    Toolkit::Label *LblTime;
    Toolkit::Timer *Timer1;
    Toolkit::Timer *Timer2;

    void CmdRestart_Click();
    void CmdSleep_Click();
    void CmdContinue_Click();
    void CmdErase_Click();
    void CmdRandom_Click();
    void CmdRefresh_Click();
    void CmdResize_Click();
    void CmdCancel_Click();
    void CmdFreq_Click();
    void CmdSave_Click();
    void CmdLoad_Click();
    void Timer1_Timer();
    void Timer2_Timer();

    // Writes the counters into LblCount, LblIte and LblCountSelect. While the simulation runs,
    // steps come faster than a display shows them: the labels are then rewritten at most once a
    // display frame, with the latest counters, and at once when the simulation stops.
    void ShowCounters(const MdlGame::Counters &counters);

protected:
    void Form_GotFocus() override;
    void Form_QueryUnload(std::int16_t &cancel) override;

private:
    FrmCmd();
    void Form_Load();
    void BuildControls();
    void SetTabOrder();
    void Connect();
    void ShowMeasuredRate();
    void WriteDueCounters();

    QElapsedTimer measuring_; // since the rate was last shown or the timer switched
    qint64 measuredSteps_ = 0;

    std::optional<MdlGame::Counters> dueCounters_; // not written yet
    QTimer countersDue_;
    QElapsedTimer countersWritten_;
};
