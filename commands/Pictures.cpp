#include "Commands.h"

#include "MdlGame.h"
#include "Picture.h"
#include "PictureBox.h"
#include "ProgramFolder.h"
#include "Toolkit.h"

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
    pict.SetPicture(Codec::ExportImage(Terrain));
    pict.SavePicture(path);
}

void ImportPicture(const QString &path)
{
    const PictureInUse inUse;
    PictureBox &pict = *inUse;
    pict.Release(); // what an earlier use might have left is not needed during the decoding
    pict.LoadPicture(path);
    // The box takes its new size before it is measured; the load's CommandScope keeps ticks
    // and clicks from acting meanwhile.
    Toolkit::DoEvents();
    Codec::ImportImage(pict.Picture());
    RefreshViews();
}

} // namespace MdlGame
