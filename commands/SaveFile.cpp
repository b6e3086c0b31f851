#include "Commands.h"

#include "BackgroundWork.h"
#include "CommandScope.h"
#include "ErrorLog.h"
#include "MdlGame.h"
#include "ProgramFolder.h"
#include "SaveCodec.h"
#include "SaveFailure.h"
#include "Toolkit.h"
#include "WholeFiles.h"

#include <optional>

namespace MdlGame {

namespace {

using Toolkit::Answer;
using Toolkit::Buttons;
using Toolkit::Icon;

bool Ask(const QString &text, const QString &title, Answer defaultButton)
{
    return Toolkit::MsgBox(text, title, Icon::Question, Buttons::YesNo, defaultButton)
        == Answer::Yes;
}

// The save itself, from the count of live cells to the file written. A run-time error ends it
// and leaves the rest to SaveFile, which logs it and tells the user. From the moment the name
// is known, busy holds the command's scope, so that nothing else acts until that report is done.
void AskAndSave(std::optional<CommandScope> &busy)
{
    if (Terrain.LiveCount() < 3) {
        Toolkit::MsgBox(QStringLiteral("Pas assez de cellules actives pour pouvoir enregistrer."),
            QStringLiteral("Impossible d'enregistrer"), Icon::Warning);
        return;
    }
    const QString name = Toolkit::InputBox(QStringLiteral("Entrez le nom de la sauvegarde."),
        QStringLiteral("Enregistrer le tableau"));
    if (name.isEmpty())
        return;
    busy.emplace();

    Files::CheckSafeName(name);
    const QString saveName = name + QStringLiteral(".kox");
    // Matched without regard to case, so that the file asked about is the one replaced.
    const QString existing = Files::FindFileNoCase(saveName);
    if (!existing.isEmpty()
        && !Ask(QStringLiteral("Fichier déjà existant, voulez-vous le réécrire ?"),
            QStringLiteral("Sauvegarde existante"), Answer::No))
        return;

    if (Ask(QStringLiteral("Voulez-vous enregistrer le fichier au format BMP ?"),
            QStringLiteral("Enregistrer"), Answer::No)) {
        ExportPicture(name);
        return;
    }
    const int version = Ask(QStringLiteral("Voulez-vous compresser la sauvegarde ?"),
                            QStringLiteral("Compression ?"), Answer::Yes)
        ? 2
        : 1;
    const QString path = existing.isEmpty() ? Files::ProgramPath(saveName) : existing;
    // Off this thread for a large terrain; edits and ticks wait, so the file holds the terrain
    // as it is now. Written beside the save a chunk at a time, then swapped in: a failure leaves
    // the previous save as it was.
    RunInBackground({ QStringLiteral("Enregistrement en cours…"), false }, [&](const StopFlag &) {
        Files::WriteFileAtomically(
            path, [&](ByteSink &out) { Codec::WriteSaveFile(Terrain, version, out); });
    });
}

} // namespace

void ReportFailedSave(const QString &procedureName, const RunTimeError &error)
{
    try {
        MdlPublic::LogError(procedureName, error, 0);
    } catch (...) {
        // The log is out of reach; the user still hears of the failed save below.
    }
    Toolkit::MsgBox(QStringLiteral("Une erreur est survenue lors de la sauvegarde, le fichier "
                                   "est probablement endomagé et inutilisable"),
        QStringLiteral("Erreur"), Icon::Warning);
}

void SaveFile()
{
    if (CommandInProgress())
        return;
    std::optional<CommandScope> busy;
    try {
        AskAndSave(busy);
    } catch (...) {
        ReportFailedSave(QStringLiteral("SaveFile"), CaughtRunTimeError());
    }
}

} // namespace MdlGame
