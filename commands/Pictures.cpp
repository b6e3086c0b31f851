#include "Commands.h"

#include "MdlGame.h"
#include "Picture.h"
#include "PictureBox.h"
#include "ProgramFolder.h"
#include "Toolkit.h"

namespace MdlGame {

void ExportPicture(const QString &name)
{
    const QString path = Files::ProgramFileFor(name, QStringLiteral(".bmp"));
    PictureBox &pict = Pict();
    pict.SetPicture(Codec::ExportImage(Terrain));
    pict.SavePicture(path);
}

void ImportPicture(const QString &path)
{
    PictureBox &pict = Pict();
    pict.LoadPicture(path);
    // The box takes its new size before it is measured; the load's CommandScope keeps ticks
    // and clicks from acting meanwhile.
    Toolkit::DoEvents();
    Codec::ImportImage(pict.Picture());
    RefreshViews();
}

} // namespace MdlGame
