/*
 * Exports the terrain as a BMP through the shared picture box, and hands imports to the common
 * file reader. An export draws the terrain into an image, gives it to the box and saves from
 * there; the box is emptied on leaving, even by an exception.
 */
#include "Commands.h"

#include "BackgroundWork.h"
#include "BackgroundWork.h"
#include "MdlGame.h"
#include "Picture.h"
#include "PictureBox.h"
#include "ProgramFolder.h"

namespace MdlGame {

namespace {

// The picture is a whole terrain, up to a gigabyte: held only while a command uses it.
class PictureInUse
{
public:
    PictureInUse()
        : pict_(Pict())
    { }
    ~PictureInUse() { pict_.Release(); }
    PictureInUse(const PictureInUse &) = delete;
    PictureInUse &operator=(const PictureInUse &) = delete;
    PictureBox &operator*() const { return pict_; }

private:
    PictureBox &pict_;
};

} // namespace

void ExportPicture(const QString &name)
{
    const QString path = Files::ProgramFileFor(name, QStringLiteral(".bmp"));
    const PictureInUse inUse;
    PictureBox &pict = *inUse;
    const BackgroundTask task { QStringLiteral("Enregistrement en cours…"), false };
    QImage image;
    RunInBackground(task, [&](const StopFlag &) { image = Codec::ExportImage(Terrain); });
    // Kept out of the background tasks because it resizes a widget, which Qt allows only on the
    // GUI thread.
    pict.SetPicture(std::move(image));
    RunInBackground(task, [&](const StopFlag &) { pict.SavePicture(path); });
}

void ImportPicture(const QString &path)
{
    ReadFileAt(path, FileKind::Picture);
}

} // namespace MdlGame
