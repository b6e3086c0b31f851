#pragma once

// The window that carries the program's one task-bar button. The user never sees it: it is
// the smallest a window manager maps, frameless, in the screen's far corner. Activating it
// brings every window back (minimised ones too) and hands the focus on to the window used
// last; closing it asks the quit question.

#include "Form.h"
#include "PictureBox.h"

class FrmTaskBar : public Toolkit::Form
{
    Q_OBJECT

public:
    static FrmTaskBar *Instance();

    PictureBox *Pict; // the hidden picture box of the picture import and export

protected:
    void Form_GotFocus() override;
    void Form_QueryUnload(std::int16_t &cancel) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    FrmTaskBar();
    void Form_Load();
};
