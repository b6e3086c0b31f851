/*
 * Checks the way from terrain to picture file and back: an image exported from the terrain is
 * encoded to BMP bytes, the bytes are decoded to a QImage, and the image is imported into the
 * terrain. The tests share the global MdlGame::Terrain, so one that must tell a new terrain from
 * an old one loads Previous first. Refusals are compared by error number: 481 for bytes or images
 * that are no usable picture, 6 for too large a size, 7 for lack of memory. Many BMP files are
 * built byte by byte, to give headers and palettes exact values.
 */
#include "AddressSpaceLimit.h"
#include "CodecTestSupport.h"
#include "Picture.h"
#include "RunTimeError.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <cstring>
#include <sys/mman.h>

using namespace CodecTest;
using MdlGame::RunTimeError;

namespace {

// Loaded before a decode or import, so that rows left over from the setup cannot pass for a
// result, and so that a refusal can be seen to have left the terrain as it was.
const QStringList Previous { "#....", ".....", "...#." };

// Goes through Qt's own writer and not Codec::EncodeBmp, so the decoder is also tried on files
// that the codec did not write.
QByteArray Encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage Colours(const QList<QRgb> &pixels)
{
    // ARGB32 is not premultiplied, so a colour under alpha 0 keeps its red, green and blue:
    // 0x00FFFFFF stays distinct from 0x00000000.
    QImage image(int(pixels.size()), 1, QImage::Format_ARGB32);
    for (int x = 0; x < pixels.size(); ++x)
        image.setPixel(x, 0, pixels[x]);
    return image;
}

int DecodeError(QByteArrayView bytes)
{
    return ErrorNumberOf([&] { Codec::DecodePicture(bytes); });
}

// Appends the low `size` bytes of the value, lowest byte first as BMP fields are stored: 0x1234 in
// two bytes gives 34 12.
void PutLe(QByteArray &bytes, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes += char((value >> (8 * i)) & 0xFF);
}

// A BMP with a 40-byte header: `declared` colours in the header, `stored` entries of the
// palette (black, then white, then greys), then the rows of indices as given (rows[0] on
// top), each packed to `bits` and padded to four bytes; or, with runLength, `pixels` as they
// are, under RLE8.
QByteArray PaletteBmp(int bits, quint32 declared, int stored, const QList<QList<int>> &rows,
    bool runLength = false, const QByteArray &pixels = {})
{
    // The first row sets the width, so there must be at least one row and all must be equally
    // long. With runLength the rows give nothing but the size.
    const int width = int(rows.front().size()), height = int(rows.size());
    QByteArray data = pixels;
    if (!runLength) {
        // A positive height in the header means that the bottom row is stored first.
        for (qsizetype y = height - 1; y >= 0; --y) {
            QByteArray line;
            int acc = 0, filled = 0;
            for (const int index : rows[y]) {
                // The leftmost pixel takes the highest bits. At 4 bits, indices 0, 15, 1 give the
                // byte 0F and leave 1 waiting in acc. The depth must divide 8, or filled would
                // step over 8 and no byte would be written.
                acc = (acc << bits) | index;
                filled += bits;
                if (filled == 8) {
                    line += char(acc);
                    acc = filled = 0;
                }
            }
            // A last, partly filled byte has its pixels moved to the high end: the 1-bit row 0, 1,
            // 0 leaves acc = 2 with three bits filled, and 2 << 5 is stored as 40.
            if (filled > 0)
                line += char(acc << (8 - filled));
            while (line.size() % 4 != 0)
                line += '\0';
            data += line;
        }
    }
    // The pixels follow the entries really stored, not the number declared, so a header declaring
    // 91 colours with two stored still points to byte 62.
    const quint32 offset = 14 + 40 + 4 * quint32(stored);
    QByteArray bmp("BM");
    PutLe(bmp, offset + quint32(data.size()), 4);
    PutLe(bmp, 0, 4);
    PutLe(bmp, offset, 4);
    PutLe(bmp, 40, 4);
    PutLe(bmp, quint32(width), 4);
    PutLe(bmp, quint32(height), 4);
    PutLe(bmp, 1, 2);
    PutLe(bmp, quint32(bits), 2);
    // Compression 1 is RLE8, 0 is plain rows.
    PutLe(bmp, runLength ? 1 : 0, 4);
    PutLe(bmp, quint32(data.size()), 4);
    PutLe(bmp, 0, 4);
    PutLe(bmp, 0, 4);
    // The count of colours used, where 0 stands for as many as the depth can index; the zero after
    // it is the count of important colours.
    PutLe(bmp, declared, 4);
    PutLe(bmp, 0, 4);
    for (int i = 0; i < stored; ++i) {
        // Entries from 2 on are greys from 100 to 199, so entry 0 is the one black in the palette
        // and any other index must import as a live cell.
        const int grey = i == 0 ? 0 : i == 1 ? 255 : 100 + i % 100;
        // The mask drops the alpha that qRgb sets, leaving blue, green, red and a zero byte.
        PutLe(bmp, quint32(qRgb(grey, grey, grey)) & 0xFFFFFF, 4);
    }
    return bmp + data;
}

} // namespace

// Qt Test runs each private slot as a test and calls it once for each row of the slot with the
// same name and the suffix _data.
class TestPicture : public QObject
{
    Q_OBJECT

private slots:
    void exportIsBlackAndWhite()
    {
        SetTerrain({ "...", "###", "..." });
        // The image passes through a file, so the colours checked are those a reader of the BMP
        // gets: opaque white for live cells, opaque black for dead ones.
        const QImage image
            = Codec::DecodePicture(Codec::EncodeBmp(Codec::ExportImage(MdlGame::Terrain)));
        QCOMPARE(image.size(), QSize(3, 3));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                QCOMPARE(image.pixel(x, y), y == 1 ? 0xFFFFFFFFu : 0xFF000000u);
    }

    void roundTrip_data()
    {
        QTest::addColumn<int>("dimX");
        QTest::addColumn<int>("dimY");
        QTest::addColumn<bool>("mono");
        for (const bool mono : { true, false }) {
            // Widths 9 and 17 spill one cell into a further byte, and none of the widths fills its
            // last four-byte group at 1 bit a pixel, so row padding is exercised too.
            for (const auto &[dimX, dimY] :
                { std::pair { 1, 1 }, { 9, 2 }, { 17, 3 }, { 100, 100 } })
                QTest::addRow("%d x %d, %s", dimX, dimY, mono ? "1-bit" : "24-bit")
                    << dimX << dimY << mono;
        }
    }
    void roundTrip()
    {
        QFETCH(int, dimX);
        QFETCH(int, dimY);
        QFETCH(bool, mono);
        for (quint32 seed = 1; seed <= 5; ++seed) {
            const QStringList rows = RandomRows(dimX, dimY, seed);
            SetTerrain(rows);
            QImage image = Codec::ExportImage(MdlGame::Terrain);
            // A colour image takes the encoder and the import along another pixel layout than the
            // 1-bit export.
            if (!mono)
                image = image.convertToFormat(QImage::Format_RGB32);
            const QByteArray bmp = Codec::EncodeBmp(image);
            // Without this the terrain would still hold the expected rows, and an import that did
            // nothing would pass.
            SetTerrain(Previous);
            Codec::ImportImage(Codec::DecodePicture(bmp));
            QCOMPARE(Rows(), rows);
        }
    }

    void importDecidesByColour_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QStringList>("rows");
        // Alpha takes no part: 0x00000000 and 0x80000000 are dead like opaque black, while
        // 0x00FFFFFF is live. One step in one channel, as in 0xFF000001, is enough for a live
        // cell.
        QTest::newRow("only pure black is dead, whatever its alpha") << Colours(
            { 0xFF000000, 0xFF010101, 0xFFFFFFFF, 0xFFFF0000, 0xFF000001, 0x00000000, 0x80000000,
                0x00FFFFFF, 0x00010000 }) << QStringList { ".####..##" };
        QImage indexed(3, 1, QImage::Format_Indexed8);
        // Here index 1 is black, so the pixels 1, 0, 1 must give dead, live, dead. Taking the
        // index itself as the cell's state would give the opposite.
        indexed.setColorTable({ qRgb(255, 255, 255), qRgb(0, 0, 0) });
        indexed.setPixel(0, 0, 1);
        indexed.setPixel(1, 0, 0);
        indexed.setPixel(2, 0, 1);
        QTest::newRow("palette with white first") << indexed << QStringList { ".#." };
        QImage lines(20, 10, QImage::Format_RGB32);
        lines.fill(Qt::white);
        for (int x = 0; x < 20; ++x)
            lines.setPixel(x, 4, qRgb(0, 0, 0));
        QStringList ground(10, QString(20, '#'));
        ground[4] = QString(20, '.');
        QTest::newRow("black line on white ground, 20 x 10") << lines << ground;
        // 1-bit pictures by each meaning of their two colours, over a word's edge.
        const std::pair<const char *, QList<QRgb>> palettes[] = {
            { "black, white", { qRgb(0, 0, 0), qRgb(255, 255, 255) } },
            { "white, black", { qRgb(255, 255, 255), qRgb(0, 0, 0) } },
            { "black twice, one transparent", { qRgb(0, 0, 0), 0x00000000 } },
            { "red, dark blue", { qRgb(255, 0, 0), qRgb(0, 0, 1) } },
        };
        for (const QImage::Format format : { QImage::Format_Mono, QImage::Format_MonoLSB }) {
            for (const auto &[name, palette] : palettes) {
                // 70 pixels reach past bits 32 and 64 of a scan line and end inside a byte, so
                // whole words, whole bytes and single bits all occur.
                QImage mono(70, 3, format);
                mono.setColorTable(palette);
                QStringList expected;
                for (int y = 0; y < mono.height(); ++y) {
                    QString row;
                    for (int x = 0; x < mono.width(); ++x) {
                        // The indices repeat every five pixels, which does not divide a byte, and
                        // shift from row to row: row 0 starts 1, 0, 0, 1, 0.
                        const int index = (x * 7 + y * 3) % 5 < 2;
                        mono.setPixel(x, y, uint(index));
                        // The expected cell follows the entry's colour without alpha, so "black
                        // twice" gives only dead cells and "red, dark blue" only live ones.
                        row += (palette[index] & 0x00FFFFFFu) ? '#' : '.';
                    }
                    expected << row;
                }
                QTest::addRow("1-bit %s, %s, 70 x 3",
                    format == QImage::Format_Mono ? "MSB first" : "LSB first", name)
                    << mono << expected;
            }
        }
    }
    void importDecidesByColour()
    {
        QFETCH(QImage, image);
        QFETCH(QStringList, rows);
        // The image is handed over without a file between, so that its format, such as LSB first,
        // reaches the import unchanged.
        Codec::ImportImage(image);
        QCOMPARE(Rows(), rows);
    }

    void importRefusesBadSizes_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<int>("error");
        QTest::newRow("null") << QImage() << 481;
        // One column more than 32767. At 1 bit a pixel the row takes just 4096 bytes, so the
        // refusal is about the size and not about memory.
        QTest::newRow("32768 wide") << QImage(32768, 1, QImage::Format_Mono) << 6;
    }
    void importRefusesBadSizes()
    {
        QFETCH(QImage, image);
        QFETCH(int, error);
        SetTerrain(Previous);
        QCOMPARE(ErrorNumberOf([&] { Codec::ImportImage(image); }), error);
        // The size has to be judged before the terrain is resized or written.
        QCOMPARE(Rows(), Previous);
    }

    void decodeRefuses_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QImage picture(5, 3, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("5,5\n1,2\n");
        // Qt could read these bytes by itself, so the refusal shows that the decoder accepts BMP
        // content alone.
        QTest::newRow("a PNG named bmp") << Encode(picture, "png");
        QByteArray bmp = Encode(picture, "bmp");
        // The rest of the file stays valid, which leaves the signature as the sole reason for the
        // refusal.
        bmp[0] = 'C';
        QTest::newRow("BMP with a foreign signature") << bmp;
    }
    void decodeRefuses()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(DecodeError(bytes), 481);
    }

    // Qt itself decodes a truncated BMP, with garbage for the missing pixels.
    void decodeRefusesTruncatedBmp_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("1-bit") << QImage::Format_Mono;
        QTest::newRow("24-bit") << QImage::Format_RGB32;
        QTest::newRow("8-bit") << QImage::Format_Indexed8;
    }
    void decodeRefusesTruncatedBmp()
    {
        QFETCH(QImage::Format, format);
        // 33 columns leave padding at the end of a row in each format: 31 bits at 1-bit, 3 bytes
        // at 8-bit, 1 byte at 24-bit.
        SetTerrain(RandomRows(33, 7, 1));
        const QImage image = Codec::ExportImage(MdlGame::Terrain).convertToFormat(format);
        const QByteArray bmp = Encode(image, "bmp");
        // The whole file must decode first, or the refusals below would prove nothing. Both sides
        // are converted because the decoded image may have another format.
        QCOMPARE(Codec::DecodePicture(bmp).convertToFormat(QImage::Format_RGB32),
            image.convertToFormat(QImage::Format_RGB32));
        // The lengths run up to one byte short, so a file lacking nothing but a byte of padding is
        // refused as well.
        for (qsizetype length = 0; length < bmp.size(); ++length)
            QCOMPARE(DecodeError(bmp.left(length)), 481);
    }

    // Run-length pixel data has no size but the one the header stores.
    void runLengthBmp()
    {
        // 66 bytes: 14 and 40 of headers, 8 of palette, and 4 of pixel data, as the image size
        // field says. The run 02 01 is two pixels of index 1, which is white, and 00 01 ends the
        // picture.
        const QByteArray bmp = QByteArray::fromHex("424D 42000000 0000 0000 3E000000"
                                                   "28000000 02000000 01000000 0100 0800"
                                                   "01000000 04000000 00000000 00000000"
                                                   "02000000 00000000"
                                                   "00000000 FFFFFF00"
                                                   "0201 0001");
        Codec::ImportImage(Codec::DecodePicture(bmp));
        QCOMPARE(Rows(), QStringList { "##" });
        for (qsizetype length = 0; length < bmp.size(); ++length)
            QCOMPARE(DecodeError(bmp.left(length)), 481);
        QByteArray unsized = bmp;
        // Byte 34 is the low byte of the image size, so 4 becomes 0 and nothing tells how long the
        // run-length data should be.
        unsized[34] = 0;
        QCOMPARE(DecodeError(unsized), 481);
    }

    // Larger than Qt's own reader takes: an export of a terrain above 16384 x 16384 cells.
    void hugeMonoBmp_data()
    {
        QTest::addColumn<bool>("topDown");
        QTest::newRow("rows from the bottom") << false;
        QTest::newRow("rows from the top") << true;
    }
    void hugeMonoBmp()
    {
        QFETCH(bool, topDown);
        const int size = 16500;
        // 16500 bits are rounded up to 516 groups of 32, so a row takes 2064 bytes.
        const qsizetype stride = (size + 31) / 32 * 4;
        // The file size field is 0, and the image size is 0 below. The picture must decode
        // nevertheless, since uncompressed rows follow from width, height and depth.
        QByteArray bmp = QByteArray::fromHex("424D 00000000 0000 0000 3E000000 28000000");
        auto put32 = [&](qint32 value) {
            for (int i = 0; i < 4; ++i)
                bmp += char((quint32(value) >> (8 * i)) & 0xFF);
        };
        put32(size);
        // A negative height marks rows stored from the top.
        put32(topDown ? -size : size);
        bmp += QByteArray::fromHex("0100 0100 00000000 00000000 00000000 00000000"
                                   "02000000 00000000 00000000 FFFFFF00");
        bmp += QByteArray(stride * size, '\0');
        const auto setBit = [&](int x, int y) {
            // Finds the stored place of a row counted from the top, so the expectations below hold
            // for both orders.
            const int stored = topDown ? y : size - 1 - y;
            bmp[62 + stored * stride + x / 8]
                = char(bmp[62 + stored * stride + x / 8] | (0x80 >> (x % 8)));
        };
        // The three white pixels lie near different corners and at both ends of a byte, so rows in
        // the wrong order, mirrored bits or a wrong stride would move at least one of them.
        setBit(0, 0);
        setBit(size - 1, 1);
        setBit(7, size - 1);
        const QImage image = Codec::DecodePicture(bmp);
        QCOMPARE(image.size(), QSize(size, size));
        QCOMPARE(image.pixel(0, 0), 0xFFFFFFFFu);
        QCOMPARE(image.pixel(1, 0), 0xFF000000u);
        QCOMPARE(image.pixel(size - 1, 1), 0xFFFFFFFFu);
        QCOMPARE(image.pixel(size - 1, 0), 0xFF000000u);
        QCOMPARE(image.pixel(7, size - 1), 0xFFFFFFFFu);
        QCOMPARE(image.pixel(6, size - 1), 0xFF000000u);
        QCOMPARE(DecodeError(bmp.left(bmp.size() - 1)), 481);
    }

    // A 32-bit BMP whose header carries an alpha mask decodes to ARGB32: a black pixel that is
    // fully transparent is still black.
    void alphaBmpBlackIsDead()
    {
        // Compression 3 says that the channels are found by the four masks. The pixels start at
        // byte 122, after the 14-byte file header and 108 bytes of V4 header.
        QByteArray bmp = QByteArray::fromHex("424D 8A000000 0000 0000 7A000000" // file header
                                             "6C000000 04000000 01000000 0100 2000" // V4 header
                                             "03000000 10000000 00000000 00000000"
                                             "00000000 00000000"
                                             "0000FF00 00FF0000 FF000000 000000FF" // R G B A
                                             "206E6957");
        // Fills the rest of the V4 header with zeros up to the pixel offset.
        bmp += QByteArray(122 - bmp.size(), '\0');
        // Blue-green-red-alpha: black transparent, black opaque, white transparent, black half.
        bmp += QByteArray::fromHex("00000000 000000FF FFFFFF00 00000080");
        const QImage image = Codec::DecodePicture(bmp);
        QCOMPARE(image.size(), QSize(4, 1));
        // If decoding dropped the alpha, the import below would no longer meet transparent pixels.
        QVERIFY(image.hasAlphaChannel());
        Codec::ImportImage(image);
        QCOMPARE(Rows(), QStringList { "..#." });
    }

    // A palette longer than the depth can index, or an index past the palette, is refused
    // rather than left to Qt, which warns at every entry it cannot keep and gives a pixel past
    // its table whatever colour it finds.
    void decodeChecksThePalette_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("rows"); // empty: refused as an incorrect picture
        const QStringList refused;
        // Index 0 throughout, so that a refusal of these pictures comes from the declared colour
        // count and not from a pixel.
        const QList<QList<int>> blank { { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 } };
        // 75 bytes: the header, two of its 91 colours, 3 x 3 pixels and one byte more.
        QTest::newRow("1-bit declaring 91 colours")
            << PaletteBmp(1, 91, 2, blank) + QByteArray(1, '\0') << refused;
        QTest::newRow("1-bit declaring 3 colours, all stored")
            << PaletteBmp(1, 3, 3, blank) << refused;
        QTest::newRow("4-bit declaring 17 colours") << PaletteBmp(4, 17, 17, blank) << refused;
        QTest::newRow("8-bit declaring 257 colours") << PaletteBmp(8, 257, 257, blank) << refused;
        QTest::newRow("8-bit with 2 colours, an index 200")
            << PaletteBmp(8, 2, 2, { { 0, 1, 200 }, { 1, 0, 0 } }) << refused;
        // Index 2 is the first one past the palette and stands just before the row's padding,
        // where a check ending one pixel early would miss it.
        QTest::newRow("8-bit with 2 colours, an index 2 in the last column")
            << PaletteBmp(8, 2, 2, { { 0, 0, 0 }, { 0, 1, 2 } }) << refused;
        QTest::newRow("4-bit with 3 colours, an index 15")
            << PaletteBmp(4, 3, 3, { { 0, 15, 1 } }) << refused;
        // Two pixels of index 1 then 5 in a row of 3, end of picture.
        QTest::newRow("8-bit run-length with 2 colours, an index 5")
            << PaletteBmp(8, 2, 2, { { 0, 0, 0 } }, true, QByteArray::fromHex("0201 0105 0001"))
            << refused;
        QTest::newRow("1-bit with one colour, a pixel of index 1")
            << PaletteBmp(1, 1, 1, { { 0, 1, 0 } }) << refused;
        QTest::newRow("8-bit with 2 colours, indices within")
            << PaletteBmp(8, 2, 2, { { 0, 1, 1 }, { 1, 0, 0 } }) << QStringList { ".##", "#.." };
        // The same pixels as in the refused 4-bit picture, but now entry 15 exists, the grey 115,
        // and gives a live cell.
        QTest::newRow("4-bit declaring all 16 colours")
            << PaletteBmp(4, 16, 16, { { 0, 15, 1 } }) << QStringList { ".##" };
        QTest::newRow("8-bit declaring 0 colours: all 256")
            << PaletteBmp(8, 0, 256, { { 0, 255, 1 } }) << QStringList { ".##" };
        // A palette shorter than the depth allows is accepted as long as no pixel points past it.
        QTest::newRow("1-bit with one colour, every pixel of index 0")
            << PaletteBmp(1, 1, 1, { { 0, 0, 0 } }) << QStringList { "..." };
    }
    void decodeChecksThePalette()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, rows);
        // Whatever the outcome, Qt has nothing to say about the palette.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        SetTerrain(Previous);
        if (rows.isEmpty()) {
            QCOMPARE(DecodeError(bytes), 481);
            QCOMPARE(Rows(), Previous);
            return;
        }
        Codec::ImportImage(Codec::DecodePicture(bytes));
        QCOMPARE(Rows(), rows);
    }

    // Pixels that cannot be allocated are a want of memory, not a fault of the file.
    void decodeWithoutMemoryForThePixels()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer reserves more address space than the limit leaves");
#endif
        // A complete 32767 x 32767 1-bit picture, its pixels pages of zeros that are mapped
        // from the system only once read.
        const QByteArray head = PaletteBmp(1, 2, 2, { { 0 } }).left(62);
        // 4096 bytes a row, so the whole file has 62 + 4096 x 32767 = 134213694 bytes.
        const qsizetype stride = (32767 + 31) / 32 * 4;
        const std::size_t size = std::size_t(62 + stride * 32767);
        void *mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        QVERIFY(mapped != MAP_FAILED);
        // The QVERIFY and QCOMPARE macros return from the function on failure, so the unmapping is
        // tied to the scope.
        const auto unmap = qScopeGuard([&] { munmap(mapped, size); });
        char *bytes = static_cast<char *>(mapped);
        std::memcpy(bytes, head.constData(), std::size_t(head.size()));
        auto put = [&](int at, quint32 value) {
            for (int i = 0; i < 4; ++i)
                bytes[at + i] = char((value >> (8 * i)) & 0xFF);
        };
        // Byte offsets of the header fields: 2 is the file size, 18 the width, 22 the height and
        // 34 the image size.
        put(2, quint32(size));
        put(18, 32767);
        put(22, 32767);
        put(34, quint32(size - 62));
        const QByteArrayView file(bytes, qsizetype(size));
        {
            // The picture's 134 MB cannot fit in 64 MiB.
            const TestSupport::AddressSpaceLimit limit(std::uint64_t(64) << 20);
            // Without a working limit the decode could succeed, and the comparison below would
            // fail for the wrong reason.
            QVERIFY(limit.Active());
            QCOMPARE(DecodeError(file), 7);
        }
        // With the memory, the same bytes decode.
        const QImage image = Codec::DecodePicture(file);
        QCOMPARE(image.size(), QSize(32767, 32767));
    }

    // Headers whose sizes multiply past 64 bits, or past the file, with no pixel data behind
    // them: refused from the header alone.
    void decodeRefusesHostileHeaders_data()
    {
        QTest::addColumn<qint32>("width");
        QTest::addColumn<qint32>("height");
        QTest::addColumn<int>("bitsPerPixel");
        QTest::addColumn<int>("compression");
        // About 2^31 x 2^31 pixels of 2^5 bits make 2^67 bits, more than 64 bits can count.
        // INT32_MIN also has no positive counterpart in 32 bits, so its sign cannot simply be
        // turned there.
        QTest::newRow("widest, lowest, 32-bit")
            << qint32(INT32_MAX) << qint32(INT32_MIN) << 32 << 0;
        QTest::newRow("widest, highest, 64 Ki bits a pixel")
            << qint32(INT32_MAX) << qint32(INT32_MAX) << 0xFFFF << 0;
        // A row takes 2^28 bytes and the picture nearly 2^59, which fits 64 bits but is far beyond
        // the file.
        QTest::newRow("1-bit, 2^31 - 1 square") << qint32(INT32_MAX) << qint32(INT32_MAX) << 1 << 0;
        QTest::newRow("bit fields, 2^31 - 1 square")
            << qint32(INT32_MAX) << qint32(INT32_MAX) << 32 << 3;
        // With 8 x 8 pixels the size is harmless, so the depth must be what is refused, here and
        // in the next row.
        QTest::newRow("0 bits a pixel") << qint32(8) << qint32(8) << 0 << 0;
        QTest::newRow("3 bits a pixel") << qint32(8) << qint32(8) << 3 << 0;
    }
    void decodeRefusesHostileHeaders()
    {
        QFETCH(qint32, width);
        QFETCH(qint32, height);
        QFETCH(int, bitsPerPixel);
        QFETCH(int, compression);
        QByteArray bmp = QByteArray::fromHex("424D 00000000 0000 0000 3E000000 28000000");
        const auto put = [&](quint32 value, int size) {
            for (int i = 0; i < size; ++i)
                bmp += char((value >> (8 * i)) & 0xFF);
        };
        put(quint32(width), 4);
        put(quint32(height), 4);
        put(1, 2);
        put(quint32(bitsPerPixel), 2);
        put(quint32(compression), 4);
        // Zeros complete the 40-byte header and two palette entries, up to the pixel offset of 62.
        bmp += QByteArray(62 - bmp.size(), '\0');
        bmp += QByteArray(64, '\xFF');
        QCOMPARE(DecodeError(bmp), 481);
    }

    // The bytes after each row's last pixel up to the row's four-byte boundary are not left to
    // whatever the memory held: an export is the same file every time.
    void exportPadsRowsWithZeros_data()
    {
        QTest::addColumn<int>("dimX");
        // The padding ranges from a single bit at width 31 to 31 bits at widths 1 and 33.
        for (const int dimX : { 1, 9, 31, 33, 100 })
            QTest::addRow("%d wide", dimX) << dimX;
    }
    void exportPadsRowsWithZeros()
    {
        QFETCH(int, dimX);
        const int dimY = 20;
        // With all cells live, ones written past the last cell would show up in the padding.
        SetTerrain(QStringList(dimY, QString(dimX, u'#')));
        const qsizetype stride = (dimX + 31) / 32 * 4;
        // Freed memory full of ones, for the picture's rows to be carved from.
        for (int i = 0; i < 8; ++i)
            QByteArray(stride * dimY, '\xFF').detach();
        const QByteArray bmp = Codec::EncodeBmp(Codec::ExportImage(MdlGame::Terrain));
        // The pixel offset is read from its two low bytes. The casts to quint8 keep a byte above
        // 127 from turning negative.
        const qsizetype pixels = qsizetype(quint8(bmp[10])) | qsizetype(quint8(bmp[11])) << 8;
        QCOMPARE(bmp.size(), pixels + stride * dimY);
        for (int y = 0; y < dimY; ++y) {
            const char *row = bmp.constData() + pixels + y * stride;
            // For width 9 the stride is 4 bytes, so bits 9 to 31 must be zero.
            for (int x = dimX; x < stride * 8; ++x)
                QVERIFY2(!(row[x / 8] & (0x80 >> (x % 8))),
                    qPrintable(QStringLiteral("row %1, bit %2").arg(y).arg(x)));
        }
        QCOMPARE(Codec::EncodeBmp(Codec::ExportImage(MdlGame::Terrain)), bmp);
    }

    void encodeRefusesNullImage()
    {
        QVERIFY_THROWS_EXCEPTION(RunTimeError, Codec::EncodeBmp(QImage()));
    }
};

// QImage works without a window system, so a core application is enough.
QTEST_GUILESS_MAIN(TestPicture)
#include "tst_picture.moc"
