#include "PatternExchange.h"

#include "BackgroundWork.h"

#include "CommandScope.h"
#include "Commands.h"
#include "History.h"
#include "Gzip.h"
#include "MdlGame.h"
#include "PatternFormats.h"
#include "Picture.h"
#include "SaveCodec.h"
#include "SaveFailure.h"
#include "Toolkit.h"
#include "WholeFiles.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace MdlGame {

namespace {

using Patterns::PatternError;

const QString PatternTitle = QStringLiteral("Charger un motif");

void Refuse(const QString &path, const QString &reason)
{
    Toolkit::MsgBox(QStringLiteral("Le fichier « %1 » n'a pas été chargé : %2")
                        .arg(QFileInfo(path).fileName(), reason),
        PatternTitle, Toolkit::Icon::Warning);
}

bool IsSpecifiedType(const QString &path)
{
    const QString ending = path.right(3).toLower();
    return ending == QLatin1String("bmp") || ending == QLatin1String("txt")
        || ending == QLatin1String("kox");
}

int WithMargin(int side, int margin)
{
    return int(std::min<std::int64_t>(std::int64_t(side) + 2 * std::int64_t(margin),
        Patterns::MaxDimension));
}

// Every live cell of the pattern with its box's corner at (left, top), which the caller has
// checked to be inside the terrain.
void AddCells(const Patterns::Pattern &pattern, std::int64_t left, std::int64_t top)
{
    pattern.cells.AddTo(Terrain, left, top);
}

bool CellsFit(const Patterns::Pattern &pattern, std::int64_t left, std::int64_t top)
{
    return !pattern.cells.FirstOutside(left, top, Terrain.DimX(), Terrain.DimY());
}

// Qt's own texts of the standard dialogs in French, for the time a dialog is open.
class FrenchDialogs
{
public:
    FrenchDialogs()
    {
        if (translator_.load(QStringLiteral("qtbase_fr"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&translator_);
    }
    ~FrenchDialogs() { QCoreApplication::removeTranslator(&translator_); }

private:
    QTranslator translator_;
};

struct SaveFilter
{
    const char *filter;
    const char *ending;
};

const SaveFilter SaveFilters[] = {
    { "Motif RLE (*.rle)", ".rle" },
    { "Motif en texte simple (*.cells)", ".cells" },
    { "Motif Life 1.06 (*.lif *.life)", ".lif" },
    { "Sauvegarde (*.kox)", ".kox" },
    { "Image BMP (*.bmp)", ".bmp" },
};

// The file path's ending asks for, a chunk at a time.
void WriteFor(const QString &path, ByteSink &out)
{
    if (const std::optional<Patterns::Format> format = Patterns::FormatForFileName(path))
        return Patterns::Write(*format, Terrain, out);
    const QString ending = path.right(4).toLower();
    if (ending == QLatin1String(".bmp"))
        return Codec::EncodeBmp(Codec::ExportImage(Terrain), out);
    Codec::WriteSaveFile(Terrain, 2, out);
}

} // namespace

Patterns::Size LandingSize(const Patterns::Pattern &pattern, Patterns::Size current)
{
    const Patterns::Size box = pattern.box;
    const int margin = std::max(64, std::max(box.width, box.height) / 2);
    if (pattern.plane) {
        const Patterns::Size plane = *pattern.plane;
        return { plane.width > 0 ? plane.width : WithMargin(box.width, margin),
            plane.height > 0 ? plane.height : WithMargin(box.height, margin) };
    }
    const Patterns::Size needed { WithMargin(box.width, margin), WithMargin(box.height, margin) };
    if (current.width >= needed.width && current.height >= needed.height)
        return current;
    return needed;
}

namespace {

std::int64_t LandingLeft(const Patterns::Pattern &pattern, Patterns::Size size)
{
    return (size.width - pattern.box.width) / 2;
}

std::int64_t LandingTop(const Patterns::Pattern &pattern, Patterns::Size size)
{
    return (size.height - pattern.box.height) / 2;
}

// A large pattern that lands in a terrain of the present size is placed into the terrain's
// spare plane off the interface thread, while the terrain is still shown; true when it was.
bool PlaceInSpare(const Patterns::Pattern &pattern)
{
    const Patterns::Size size = LandingSize(pattern, { Terrain.DimX(), Terrain.DimY() });
    if (!pattern.cells.Dense() || size.width != Terrain.DimX() || size.height != Terrain.DimY()
        || pattern.box.width > size.width || pattern.box.height > size.height)
        return false;
    pattern.cells.PlaceInSpare(Terrain, LandingLeft(pattern, size), LandingTop(pattern, size));
    return true;
}

// LandPattern, the pattern already in the spare plane when placed is true.
bool Land(const Patterns::Pattern &pattern, bool placed)
{
    const Patterns::Size size = LandingSize(pattern, { Terrain.DimX(), Terrain.DimY() });
    if (pattern.box.width > size.width || pattern.box.height > size.height)
        throw PatternError(QStringLiteral("le motif de %1 x %2 cellules ne tient pas dans son "
                                          "plan borné de %3 x %4.")
                               .arg(pattern.box.width)
                               .arg(pattern.box.height)
                               .arg(size.width)
                               .arg(size.height));
    if (!BeginEdit())
        return false;
    const std::int64_t left = LandingLeft(pattern, size), top = LandingTop(pattern, size);
    if (placed) {
        // The pattern's plane becomes the terrain; the cells before it go with the other.
        Terrain.CommitSpare();
        Terrain.DiscardSpare();
        GenerationCount = 0;
    } else {
        if (size.width != Terrain.DimX() || size.height != Terrain.DimY()) {
            try {
                ResizeTerrain(size.width, size.height);
            } catch (const std::bad_alloc &) {
                throw PatternError(QStringLiteral("mémoire insuffisante pour un terrain de %1 x %2.")
                                       .arg(size.width)
                                       .arg(size.height));
            }
        }
        ClearTerrain();
        AddCells(pattern, left, top);
    }
    CurrentHost().CentreZoomArea(left + pattern.box.width / 2, top + pattern.box.height / 2);
    RefreshViews();
    ShowCounters();
    return true;
}

} // namespace

bool LandPattern(const Patterns::Pattern &pattern)
{
    return Land(pattern, false);
}

bool OpenPatternFile(const QString &path)
{
    if (CommandInProgress())
        return false;
    CommandScope scope;
    // As for a load: the plane of two generations back only saves work at the next step, so it
    // goes now, leaving room for the pattern while the terrain shown stays whole.
    Terrain.DiscardSpare();
    // Whatever ends the command before the pattern lands, a pattern placed in the spare plane
    // goes again.
    bool placed = false;
    struct SpareGuard
    {
        bool &placed;
        ~SpareGuard()
        {
            if (placed)
                Terrain.DiscardSpare();
        }
    } guard { placed };
    try {
        Patterns::Pattern pattern;
        const BackgroundTask task { QStringLiteral("Chargement en cours…"), true };
        // A chunk at a time: "Annuler" stops even the decoding of a long file.
        if (!RunInBackground(task, [&](const StopFlag &stop) {
                Files::InputFile file(path, Files::Sources::RegularFiles);
                pattern = Patterns::ReadPatternFile(path, file, &stop);
                placed = PlaceInSpare(pattern);
                if (placed)
                    pattern.cells = {}; // in the spare plane now: its box is all that is left to use
            }))
            return false;
        if (!Land(pattern, placed))
            return false;
        placed = false;
    } catch (const PatternError &error) {
        Refuse(path, error.Message());
        return false;
    } catch (const RunTimeError &error) {
        Refuse(path, QString::fromStdString(error.Description()));
        return false;
    } catch (const std::bad_alloc &) {
        Refuse(path, QStringLiteral("mémoire insuffisante."));
        return false;
    } catch (const MdlGame::ReadCancelled &) {
        return false;
    }
    CurrentHost().SwitchTimer1Off();
    return true;
}

bool OpenFile(const QString &path)
{
    // gzip is read decompressed whatever the name, so a final ".gz" says nothing of the format.
    if (IsSpecifiedType(WithoutGz(path)))
        return LoadFileAt(path);
    if (!Patterns::FormatForFileName(path)) {
        // No ending tells: a save file by its signature, else a pattern by its first lines.
        try {
            Files::InputFile file(path, Files::Sources::RegularFiles);
            Patterns::Decompressed text(file);
            if (MdlGame::ReadUpTo(text, 6) == "Kotrab")
                return LoadFileAt(path);
        } catch (...) {
            // The pattern path reads it again and says why.
        }
    }
    return OpenPatternFile(path);
}

bool PastePattern(const QByteArray &text)
{
    const QString title = QStringLiteral("Coller un motif");
    Patterns::Pattern pattern;
    try {
        const std::optional<Patterns::Format> format = Patterns::FormatForContent(text);
        if (!format)
            throw PatternError(Patterns::UnknownFormatMessage()
                + QStringLiteral(" : le presse-papiers ne contient ni RLE, ni texte simple "
                                 "(.cells), ni Life 1.06."));
        pattern = Patterns::Read(*format, text);
    } catch (const PatternError &error) {
        Toolkit::MsgBox(QStringLiteral("Motif non collé : %1").arg(error.Message()), title,
            Toolkit::Icon::Warning);
        return false;
    }
    const CellRect zoom = CurrentHost().ZoomCells();
    const std::int64_t left = zoom.left + zoom.width / 2 - pattern.box.width / 2;
    const std::int64_t top = zoom.top + zoom.height / 2 - pattern.box.height / 2;
    if (!CellsFit(pattern, left, top)) {
        Toolkit::MsgBox(QStringLiteral("Motif non collé : le motif de %1 x %2 cellules, centré "
                                       "sur la zone agrandie, sortirait du terrain de %3 x %4.")
                            .arg(pattern.box.width)
                            .arg(pattern.box.height)
                            .arg(Terrain.DimX())
                            .arg(Terrain.DimY()),
            title, Toolkit::Icon::Warning);
        return false;
    }
    if (!BeginEdit())
        return false;
    AddCells(pattern, left, top);
    RefreshViews();
    ShowCounters();
    return true;
}

QByteArray ZoomAreaAsRle()
{
    const CellRect zoom = CurrentHost().ZoomCells();
    const std::int64_t left = std::max<std::int64_t>(zoom.left, 0);
    const std::int64_t top = std::max<std::int64_t>(zoom.top, 0);
    const std::int64_t right = std::min<std::int64_t>(zoom.left + zoom.width, Terrain.DimX());
    const std::int64_t bottom = std::min<std::int64_t>(zoom.top + zoom.height, Terrain.DimY());
    if (right <= left || bottom <= top)
        return "x = 0, y = 0, rule = B3/S23\n!\n";
    TerrainArray area(int(right - left), int(bottom - top));
    for (int x = 0; x < area.DimX(); ++x)
        for (int y = 0; y < area.DimY(); ++y)
            area.Set(x, y, Terrain.Get(int(left) + x, int(top) + y));
    QByteArray rle = Patterns::WriteRle(area);
    // Other programs take a bounded plane for a terrain of its own: the header alone.
    const qsizetype colon = rle.indexOf(':'), end = rle.indexOf('\n');
    if (colon >= 0 && colon < end)
        rle.remove(colon, end - colon);
    return rle;
}

void PasteFromClipboard()
{
    PastePattern(QGuiApplication::clipboard()->text().toUtf8());
}

void CopyToClipboard()
{
    QGuiApplication::clipboard()->setText(QString::fromLatin1(ZoomAreaAsRle()));
}

void OpenWithDialog(QWidget *parent)
{
    QString path;
    {
        FrenchDialogs french;
        QFileDialog dialog(parent, QStringLiteral("Ouvrir un motif"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters({
            QStringLiteral("Tous les motifs lisibles (*.rle *.cells *.lif *.life *.mc *.gz *.kox "
                           "*.bmp *.txt)"),
            QStringLiteral("Motif RLE (*.rle *.rle.gz)"),
            QStringLiteral("Motif en texte simple (*.cells *.cells.gz)"),
            QStringLiteral("Motif Life 1.05 ou 1.06 (*.lif *.life *.lif.gz *.life.gz)"),
            QStringLiteral("Motif macrocell (*.mc *.mc.gz)"),
            QStringLiteral("Sauvegarde (*.kox)"),
            QStringLiteral("Image BMP (*.bmp)"),
            QStringLiteral("Liste de cellules (*.txt)"),
            QStringLiteral("Tous les fichiers (*)"),
        });
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        path = dialog.selectedFiles().constFirst();
    }
    OpenFile(path);
}

void WritePatternFile(const QString &path)
{
    const Files::Produce produce = [&](ByteSink &out) { WriteFor(path, out); };
    if (!QFileInfo(path).isSymLink()) {
        Files::WriteFileAtomically(path, produce);
        return;
    }
    // Renaming over the link replaces the link itself; the file it pointed to stays as it was.
    const QString temporary = path + QStringLiteral(".jdlv-nouveau");
    Files::WriteFileAtomically(temporary, produce);
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData())
        != 0) {
        QFile::remove(temporary);
        throw RunTimeError(ErrorCode::PathFileAccess);
    }
}

void SaveWithDialog(QWidget *parent)
{
    QString path;
    QString ending;
    {
        FrenchDialogs french;
        QFileDialog dialog(parent, QStringLiteral("Enregistrer le terrain sous"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        QStringList filters;
        for (const SaveFilter &filter : SaveFilters)
            filters << QString::fromUtf8(filter.filter);
        dialog.setNameFilters(filters);
        // The dialog adds the filter's ending to a bare name itself, so that its question
        // before replacing a file is about the file that will be written.
        const auto suffixFor = [](const QString &chosen) {
            for (const SaveFilter &filter : SaveFilters)
                if (chosen == QString::fromUtf8(filter.filter))
                    return QString::fromLatin1(filter.ending + 1);
            return QString();
        };
        dialog.setDefaultSuffix(suffixFor(filters.constFirst()));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
            [&dialog, suffixFor](const QString &chosen) { dialog.setDefaultSuffix(suffixFor(chosen)); });
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        path = dialog.selectedFiles().constFirst();
        for (const SaveFilter &filter : SaveFilters)
            if (dialog.selectedNameFilter() == QString::fromUtf8(filter.filter))
                ending = QString::fromLatin1(filter.ending);
    }
    // The chosen filter decides the format; a name without its ending gets it.
    const bool lifeEnding = ending == QLatin1String(".lif")
        && path.endsWith(QLatin1String(".life"), Qt::CaseInsensitive);
    if (!ending.isEmpty() && !lifeEnding && !path.endsWith(ending, Qt::CaseInsensitive))
        path += ending;
    try {
        // Off this thread for a large terrain; edits and ticks wait meanwhile, so the file holds
        // the terrain as it is now.
        RunInBackground({ QStringLiteral("Enregistrement en cours…"), false },
            [&path](const StopFlag &) { WritePatternFile(path); });
    } catch (...) {
        ReportFailedSave(QStringLiteral("SaveWithDialog"), CaughtRunTimeError());
    }
}

} // namespace MdlGame
