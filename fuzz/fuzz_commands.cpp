// The window's commands on outside bytes, as a person reaches them: the clipboard's text pasted
// (PastePattern), and a file opened from anywhere (OpenFile: by its ending, else a save file's
// signature or a pattern's first lines, then the load worker off the interface thread). Every
// box they show is answered at once, as a person closing it would. No crash; a refused paste
// leaves the terrain as it was, an accepted one keeps every live cell and pasting the same text
// again changes nothing; an open that fails leaves the terrain consistent, a refused pattern
// leaves it as it was; the live count always matches the cells.

#include "BackgroundWork.h"
#include "FuzzSupport.h"
#include "Host.h"
#include "MdlGame.h"
#include "PatternExchange.h"
#include "ProgramFolder.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <bit>
#include <cstdint>

// Fontconfig keeps its caches for the life of the process, which the leak check at the end
// of a libFuzzer run would report, as the tests' suppressions say too.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

// The whole terrain is in the zoom window: a pasted pattern lands on its centre.
class WholeTerrainHost : public MdlGame::Host
{
public:
    MdlGame::CellRect ZoomCells() override
    {
        return { 0, 0, MdlGame::Terrain.DimX(), MdlGame::Terrain.DimY() };
    }
};

// Closes every modal box or dialog as soon as it shows, as the window system's close button
// would: a message box answers its escape button, any other dialog is rejected.
class BoxCloser : public QObject
{
public:
    int boxes = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *dialog = qobject_cast<QDialog *>(watched)) {
                ++boxes;
                QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
            }
        }
        return false;
    }
};

const char *const Names[] = { "p.rle", "p.cells", "p.lif", "p.mc", "p", "p.kox", "p.bmp", "p.txt",
    "p.rle.gz", "p.KOX", "p.dat", "p.gz" };

QTemporaryDir *Folder()
{
    static QTemporaryDir *folder = new QTemporaryDir;
    return folder;
}

BoxCloser *Start()
{
    static int argc = 1;
    static char name[] = "fuzz_commands";
    static char *argv[] = { name, nullptr };
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    static WholeTerrainHost host;
    MdlGame::InstallHost(&host);
    static BoxCloser closer;
    app.installEventFilter(&closer);
    // No progress box: the work is short, and a box shown late would only be closed.
    MdlGame::SetProgressDelay(std::chrono::hours(1));
    Files::SetProgramDirectory(Folder()->path());
    return &closer;
}

std::int64_t CountedCells(const MdlGame::TerrainArray &terrain)
{
    std::int64_t live = 0;
    for (int wy = 0; wy < terrain.WordRows(); ++wy)
        for (int x = 0; x < terrain.DimX(); ++x)
            live += std::popcount(terrain.Word(x, wy));
    return live;
}

bool Covers(const MdlGame::TerrainArray &after, const MdlGame::TerrainArray &before)
{
    if (after.DimX() != before.DimX() || after.DimY() != before.DimY())
        return false;
    for (int wy = 0; wy < before.WordRows(); ++wy)
        for (int x = 0; x < before.DimX(); ++x)
            if ((before.Word(x, wy) & ~after.Word(x, wy)) != 0)
                return false;
    return true;
}

void CheckConsistent()
{
    const MdlGame::TerrainArray &terrain = MdlGame::Terrain;
    FUZZ_CHECK(terrain.DimX() >= 1 && terrain.DimX() <= 32767);
    FUZZ_CHECK(terrain.DimY() >= 1 && terrain.DimY() <= 32767);
    FUZZ_CHECK(terrain.LiveCount() == CountedCells(terrain));
}

} // namespace

// [what: a paste, or the name of the file opened][the text or the file's bytes]
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static BoxCloser *const closer = Start();
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    // A known terrain each time: a glider in 70 x 70, which a pattern may replace.
    MdlGame::ResizeTerrain(70, 70);
    for (const auto &[x, y] : { std::pair { 1, 0 }, { 2, 1 }, { 0, 2 }, { 1, 2 }, { 2, 2 } })
        MdlGame::Terrain.Set(x, y, true);
    const MdlGame::TerrainArray before = Fuzz::CopyOfCells(MdlGame::Terrain);
    const unsigned what = data[0] % (std::size(Names) + 1);

    if (what == std::size(Names)) {
        const int boxes = closer->boxes;
        if (!MdlGame::PastePattern(bytes)) {
            FUZZ_CHECK(closer->boxes > boxes); // a refusal is said
            FUZZ_CHECK(Fuzz::SameLiveCells(MdlGame::Terrain, before));
            return 0;
        }
        FUZZ_CHECK(Covers(MdlGame::Terrain, before));
        CheckConsistent();
        const MdlGame::TerrainArray once = Fuzz::CopyOfCells(MdlGame::Terrain);
        FUZZ_CHECK(MdlGame::PastePattern(bytes));
        FUZZ_CHECK(Fuzz::SameLiveCells(MdlGame::Terrain, once));
        return 0;
    }

    for (const QString &entry : QDir(Folder()->path()).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(Folder()->filePath(entry));
    const QString path = Folder()->filePath(QString::fromLatin1(Names[what]));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 0;
    }
    const int boxes = closer->boxes;
    const bool opened = MdlGame::OpenFile(path);
    FUZZ_CHECK(!MdlGame::BackgroundWorkRunning());
    CheckConsistent();
    const QString name = QString::fromLatin1(Names[what]);
    const bool pattern = name.endsWith(QLatin1String(".rle"))
        || name.endsWith(QLatin1String(".cells")) || name.endsWith(QLatin1String(".lif"))
        || name.endsWith(QLatin1String(".mc")) || name.endsWith(QLatin1String(".rle.gz"));
    if (!opened && pattern) {
        FUZZ_CHECK(closer->boxes > boxes); // a refused pattern is said
        FUZZ_CHECK(Fuzz::SameLiveCells(MdlGame::Terrain, before));
    }
    return 0;
}
