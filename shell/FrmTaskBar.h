#pragma once

// The window that carries the program's one task-bar button. The user never sees it: it is
// the smallest a window manager maps, frameless, in the screen's far corner, and when it is
// activated it hands the focus on to the window used last.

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
    void showEvent(QShowEvent *event) override;

private:
    FrmTaskBar();
    void Form_Load();
};
