#include "Commands.h"

#include "CellList.h"
#include "CommandScope.h"
#include "FrmLoadFile.h"
#include "History.h"
#include "MdlGame.h"
#include "PatternExchange.h"
#include "PatternFormats.h"
#include "ProgramFolder.h"
#include "SaveCodec.h"
#include "Toolkit.h"
#include "WholeFiles.h"

#include <QFile>
#include <QFileInfo>

namespace MdlGame {

namespace {

// The reader's refusals and damaged-row notices, each a box waiting for its OK. A file with
// thousands of damaged rows would hold the user at thousands of boxes: after a few, one
// question offers to load the rest without them.
class MessageBoxSink final : public Codec::MessageSink
{
public:
    void Show(const Codec::ReaderMessage &message) override
    {
        if (message.number == DamagedRowNumber) {
            if (quiet_)
                return;
            if (rowBoxes_ == RowBoxesBeforeQuestion && !asked_) {
                asked_ = true;
                quiet_ = Toolkit::MsgBox(QStringLiteral("D'autres lignes sont corrompues. "
                                                        "Poursuivre le chargement sans les "
                                                        "signaler ?"),
                             message.title, Toolkit::Icon::Question, Toolkit::Buttons::YesNo,
                             Toolkit::Answer::Yes)
                    == Toolkit::Answer::Yes;
                if (quiet_)
                    return;
            }
            ++rowBoxes_;
        }
        Toolkit::MsgBox(message.text, message.title, message.icon);
    }

private:
    static constexpr int DamagedRowNumber = 4; // the reader's message for a row
    static constexpr int RowBoxesBeforeQuestion = 5;
    int rowBoxes_ = 0;
    bool asked_ = false;
    bool quiet_ = false;
};

void ReadCellListFile(const QString &path)
{
    QFile file(path);
    Files::OpenForReading(file);
    Codec::ReadCellList(file);
    file.close();
    RefreshViews();
}

void ReadSaveFileAt(const QString &path)
{
    // Copied, never mapped: a mapped file that another program cuts short faults (SIGBUS) on
    // the pages it lost. A file cut during the copy reads as a short one.
    const QByteArray bytes = Files::ReadWholeFile(path);
    MessageBoxSink sink;
    Codec::ReadSaveFile(bytes, sink);
}

// Step 4: the reader chosen by the last three characters of the name.
void ReadFileAt(const QString &path, const QString &fileName)
{
    const QString ending = fileName.right(3).toLower();
    if (ending == QLatin1String("bmp"))
        ImportPicture(path);
    else if (ending == QLatin1String("txt"))
        ReadCellListFile(path);
    else
        ReadSaveFileAt(path);
}

// Steps 3 and 4 for the name the dialog gave.
void ReadChosenFile(const QString &fileName)
{
    // The dialog gives the entry's own file: exactly that one, never another spelling of it.
    // A link counts even when it leads nowhere (its reading fails); a directory does not.
    const QFileInfo found(fileName);
    if (!(found.exists() || found.isSymLink()) || found.isDir())
        return;
    ReadFileAt(fileName, fileName);
}

// The general message of a load that failed, the refresh and the stop of every load.
void FinishLoad(bool failed)
{
    if (failed)
        Toolkit::MsgBox(QStringLiteral("Une erreur est survenue lors du chargement de la "
                                       "sauvegarde. Sauvegarde non chargée."),
            QStringLiteral("Erreur"), Toolkit::Icon::Warning);
    RefreshViews();
    ShowCounters();
    CurrentHost().SwitchTimer1Off();
}

} // namespace

void LoadFile()
{
    if (CommandInProgress())
        return;
    QString fileName;
    bool failed = false;
    try {
        // Destroyed before reading, and by the unwinding when an error arises while it exists.
        FrmLoadFile dialog(Toolkit::OwnerWindow());
        dialog.exec();
        fileName = dialog.FileName;
    } catch (...) {
        failed = true;
    }
    if (!failed && fileName.isEmpty())
        return;
    // The community's pattern files listed beside the saves go through the pattern readers,
    // which ask for the edit once the file has been read.
    if (!failed && Patterns::FormatForFileName(fileName)) {
        OpenPatternFile(fileName);
        return;
    }
    if (!failed && !BeginEdit())
        return;

    CommandScope scope;
    if (!failed) {
        try {
            ReadChosenFile(fileName);
        } catch (...) {
            failed = true;
        }
    }
    FinishLoad(failed);
}

bool LoadFileAt(const QString &path)
{
    if (CommandInProgress() || !BeginEdit())
        return false;
    CommandScope scope;
    bool failed = false;
    try {
        ReadFileAt(path, path);
    } catch (...) {
        failed = true;
    }
    FinishLoad(failed);
    return !failed;
}

} // namespace MdlGame
