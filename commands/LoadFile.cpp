#include "Commands.h"

#include "BackgroundWork.h"
#include "CellList.h"
#include "CommandScope.h"
#include "FrmLoadFile.h"
#include "Gzip.h"
#include "History.h"
#include "MdlGame.h"
#include "PatternExchange.h"
#include "PatternFormats.h"
#include "Picture.h"
#include "PictureBox.h"
#include "ProgramFolder.h"
#include "SaveCodec.h"
#include "TerrainSize.h"
#include "Toolkit.h"
#include "WholeFiles.h"

#include <QFile>
#include <QFileInfo>

#include <exception>
#include <new>
#include <vector>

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

// The reader's boxes are shown once it has ended, in the order it gave them.
class CollectingSink final : public Codec::MessageSink
{
public:
    explicit CollectingSink(std::vector<Codec::ReaderMessage> &messages)
        : messages_(messages)
    { }
    void Show(const Codec::ReaderMessage &message) override { messages_.push_back(message); }

private:
    std::vector<Codec::ReaderMessage> &messages_;
};

// What a reader left on the worker: the terrain it re-created (if it got that far), the picture
// it decoded, its messages and its error.
struct FileRead
{
    TerrainArray terrain;
    bool resized = false;
    QImage picture;
    std::vector<Codec::ReaderMessage> messages;
    std::exception_ptr error;
};

void ReadOnWorker(
    FileKind kind, const QString &path, FileOrigin origin, const StopFlag &stop, FileRead &read)
{
    Codec::ReadInto into(read.terrain);
    try {
        if (origin == FileOrigin::Outside) {
            // From outside (dropped, opened, named on the command line) a file may come gzipped,
            // as downloads often do: read decompressed a chunk at a time, a cell list streamed,
            // a save file or a picture no further than its header allows.
            Files::InputFile file(path, Files::Sources::RegularFiles);
            MdlGame::StoppableSource stoppable(file, stop);
            if (kind == FileKind::CellList) {
                Patterns::Decompressed text(stoppable);
                Codec::ReadCellList(text);
            } else if (kind == FileKind::Picture) {
                read.picture = Codec::DecodePicture(Patterns::ReadByHeader(stoppable,
                    Codec::PictureHeadSize, Codec::PictureExtent, file.Size(),
                    Codec::DecodableExtent));
                Codec::ImportImage(read.picture);
            } else {
                CollectingSink sink(read.messages);
                Codec::ReadSaveFile(Patterns::ReadByHeader(stoppable, Codec::SaveFileHeaderSize,
                                        Codec::SaveFileExtent, file.Size()),
                    sink);
            }
        } else if (kind == FileKind::CellList) {
            QFile file(path);
            Files::OpenForReading(file);
            Codec::ReadCellList(file);
        } else {
            // Copied, never mapped: a mapped file that another program cuts short faults
            // (SIGBUS) on the pages it lost. A file cut during the copy reads as a short one.
            // A chunk at a time, so that "Annuler" ends even a long read. The program's own
            // files are read as they are, gzip or not: their readers refuse what they are not.
            Files::InputFile file(path, Files::Sources::RegularFiles);
            MdlGame::StoppableSource stoppable(file, stop);
            const QByteArray bytes = Files::ReadRest(stoppable, file.Size());
            if (kind == FileKind::Picture) {
                read.picture = Codec::DecodePicture(bytes);
                Codec::ImportImage(read.picture);
            } else {
                CollectingSink sink(read.messages);
                Codec::ReadSaveFile(bytes, sink);
            }
        }
    } catch (const MdlGame::ReadCancelled &) {
        return; // the terrain stays as it was
    } catch (...) {
        read.error = std::current_exception();
    }
    read.resized = into.Resized();
}

// Reads the file the dialog gave, as ReadFileAt reads any; a name that no longer names a file
// (deleted since the dialog listed it) reads nothing. False when the user cancelled or declined
// the edit.
bool ReadChosenFile(const QString &fileName)
{
    // The dialog gives the entry's own file: exactly that one, never another spelling of it.
    // A link counts even when it leads nowhere (its reading fails); a directory does not.
    if (!Files::NamesFileOrLink(fileName))
        return true;
    return ReadFileAt(fileName, KindOfFile(fileName));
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

QString WithoutGz(const QString &path)
{
    return path.endsWith(QLatin1StringView(".gz"), Qt::CaseInsensitive) ? path.chopped(3) : path;
}

FileKind KindOfFile(const QString &fileName)
{
    const QString ending = fileName.right(3).toLower();
    if (ending == QLatin1String("bmp"))
        return FileKind::Picture;
    if (ending == QLatin1String("txt"))
        return FileKind::CellList;
    return FileKind::SaveFile;
}

void PrepareFirstStep()
{
    RunInBackground({ QStringLiteral("Préparation du terrain…"), false },
        [](const StopFlag &) { Terrain.MapNextPlane(); });
}

bool ReadFileAt(const QString &path, FileKind kind, FileOrigin origin)
{
    // The terrain shown stays whole until the new one is read; its plane of two generations back
    // only saves work at the next step, so it goes now, leaving room for the file and the new
    // terrain.
    Terrain.DiscardSpare();
    if (kind == FileKind::Picture)
        Pict().Release(); // what an earlier use might have left is not needed during the decoding
    FileRead read;
    const BackgroundTask task { QStringLiteral("Chargement en cours…"), true };
    if (!RunInBackground(task, [&](const StopFlag &stop) { ReadOnWorker(kind, path, origin, stop, read); }))
        return false;
    // The old terrain is still the one shown: the state kept for undo is the one before the load.
    // Only a reading that re-created the terrain is an edit. One refused before that changed
    // nothing: a copy of the terrain kept for it would cost as much as the terrain, push the
    // oldest real edits out of the history's budget and end what was left to redo.
    if (read.resized && !BeginEdit())
        return false;
    if (!read.picture.isNull()) {
        Pict().SetPicture(read.picture);
        // The box takes its new size before the terrain is replaced; the load's CommandScope
        // keeps ticks and clicks from acting meanwhile.
        Toolkit::DoEvents();
        // The picture is a whole terrain: not kept once the terrain holds it.
        Pict().Release();
        read.picture = QImage();
    }
    MessageBoxSink sink;
    for (const Codec::ReaderMessage &message : read.messages)
        sink.Show(message);
    if (read.resized) {
        ReplaceTerrain(std::move(read.terrain));
        PrepareFirstStep();
    }
    if (read.error)
        std::rethrow_exception(read.error);
    if (kind != FileKind::SaveFile)
        RefreshViews();
    return true;
}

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

    CommandScope scope;
    if (!failed) {
        try {
            // Cancelled while reading, or the edit declined: as if the dialog had been.
            if (!ReadChosenFile(fileName))
                return;
        } catch (...) {
            failed = true;
        }
    }
    FinishLoad(failed);
}

bool LoadFileAt(const QString &path)
{
    if (CommandInProgress())
        return false;
    CommandScope scope;
    bool failed = false;
    try {
        if (!ReadFileAt(path, KindOfFile(WithoutGz(path)), FileOrigin::Outside))
            return false;
    } catch (...) {
        failed = true;
    }
    FinishLoad(failed);
    return !failed;
}

} // namespace MdlGame
