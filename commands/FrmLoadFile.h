#pragma once

// The load dialog: lists the saved patterns of the program directory and hands the chosen one
// back in FileName. Each load creates, shows modally and destroys a new one.

#include <QDialog>
#include <QString>

class QListWidget;
class QPushButton;

class FrmLoadFile : public QDialog
{
    Q_OBJECT

public:
    // Lists the directory at once, before the dialog is shown; with nothing to list it shows
    // its message and leaves only "&Annuler" usable.
    explicit FrmLoadFile(QWidget *parent = nullptr);

    // The program directory, the separator and the chosen entry's own file name; empty after a
    // cancel or when nothing was listed.
    QString FileName;

    QListWidget *Lst;
    QPushButton *CmdOpen;
    QPushButton *CmdCancel;

    // The list entry for a file name ("KOX glider" for "glider.kox"), or empty text when the
    // file is not one the dialog lists.
    static QString EntryFor(const QString &fileName);
    // A community pattern file's entry: its four-character label ("RLE ", "CELL", "LIF ",
    // "MC  ") and its name without the ending (and without ".gz"); empty for any other file.
    // FileName is then that file's own path.
    static QString PatternEntryFor(const QString &fileName);

    void CmdOpen_Click();
    void CmdCancel_Click();
    void Lst_DblClick();

protected:
    void showEvent(QShowEvent *event) override;
    // A window manager may offer a minimize button all the same; a minimized modal dialog
    // without a task-bar button could not be brought back, so it comes straight back.
    void changeEvent(QEvent *event) override;
    // Escape and a close request from the window system both cancel.
    void reject() override;

private:
    void Form_Load();
};
