/*
 * Checks the terrain save format byte for byte in its two versions, 1 plain and 2 compressed. A
 * terrain is written with WriteSaveFile, or a file is given in hex, and ReadSaveFile loads it into
 * the global MdlGame::Terrain, which is then read back as rows of '#' and '.'. The reader can load
 * the file with a message for a damaged row, refuse it with one message, or throw a run-time
 * error; the messages are collected by a RecordingSink. Tests that need to see whether the terrain
 * changed load Previous before reading.
 */
#include "CodecTestSupport.h"
#include "RunTimeError.h"
#include "SaveCodec.h"

#include <QTest>

using namespace CodecTest;
using Codec::BoxIcon;
using Codec::ReadResult;
using MdlGame::RunTimeError;

namespace {

const QStringList Previous { "#....", ".....", "...#.", "....." };

// The bars in the examples part the header from the rows and one row from the next. They become
// spaces, which fromHex skips.
QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace('|', ' '));
}

// Rewrites byte 12 so that the header check passes again.
QByteArray WithHeaderCheck(QByteArray bytes)
{
    // The check is FF combined by XOR with bytes 0 to 11: seven of signature, one of version, then
    // width and height with the high byte first. For a plain 3 x 3 file it comes to DF. The array
    // must hold at least 13 bytes.
    quint8 check = 0xFF;
    for (int i = 0; i < 12; ++i)
        check ^= quint8(bytes[i]);
    bytes[12] = char(check);
    return bytes;
}

int ErrorNumber(QByteArrayView bytes, RecordingSink &sink)
{
    return ErrorNumberOf([&] { Codec::ReadSaveFile(bytes, sink); });
}

} // namespace

class TestSaveCodec : public QObject
{
    Q_OBJECT

private slots:
    // A plain row is its cells as bits, leftmost highest, then FF combined by XOR with these
    // bytes. In the compressed examples a hex digit is a run of one to eight equal cells, 2 x
    // (length - 1) and 1 more if live, and a row ends with F combined by XOR with its digits.
    void workedExamples_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("version");
        QTest::addColumn<QByteArray>("file");
        const QStringList middleRow { "...", "###", "..." };
        const QStringList nineByTwo { "........#", "##......." };
        // Three live cells are the top three bits, E0, and the check is FF ^ E0 = 1F.
        QTest::newRow("3 x 3 middle row, plain")
            << middleRow << 1 << Hex("4B6F74726162 00 01 0003 0003 DF | 00 FF | E0 1F | 00 FF");
        // Three dead cells are 4 with check B; three live cells are 5 with check A.
        QTest::newRow("3 x 3 middle row, compressed")
            << middleRow << 2 << Hex("4B6F74726162 00 02 0003 0003 DC | 4B 5A 4B");
        // Row 1 is E for eight dead cells, 1 for one live cell and check 0. Row 2 is 3 for two
        // live cells, C for seven dead and again check 0.
        QTest::newRow("9 x 2, compressed: no digit for a run of eight ended by a change")
            << nineByTwo << 2 << Hex("4B6F74726162 00 02 0009 0002 D7 | E1 03 C0");
        QTest::newRow("9 x 2, plain: the ninth cell in bit 7 of a second byte")
            << nineByTwo << 1 << Hex("4B6F74726162 00 01 0009 0002 D4 | 00 80 7F | C0 00 3F");
        // The rows are 7, 8 and 0, 5, A. That makes five digits, so a 0 completes the third byte.
        QTest::newRow("4 x 2, compressed: odd digit count ends with a filler")
            << QStringList { "####", ".###" } << 2
            << Hex("4B6F74726162 00 02 0004 0002 DA | 78 05 A0");
        QTest::newRow("sixteen dead cells are E, E")
            << QStringList { QString(16, '.') } << 2
            << Hex("4B6F74726162 00 02 0010 0001 CD | EE F0");
        QTest::newRow("seventeen dead cells are E, E, 0")
            << QStringList { QString(17, '.') } << 2
            << Hex("4B6F74726162 00 02 0011 0001 CC | EE 0F");
        QTest::newRow("eight dead cells are one E")
            << QStringList { QString(8, '.') } << 2 << Hex("4B6F74726162 00 02 0008 0001 D5 | E1");
        // Runs stop at the end of a row: both cells have their own digit and their own check
        // digit.
        QTest::newRow("one dead cell then one live, compressed")
            << QStringList { ".", "#" } << 2 << Hex("4B6F74726162 00 02 0001 0002 DF | 0F 1E");
        QTest::newRow("one live cell, plain")
            << QStringList { "#" } << 1 << Hex("4B6F74726162 00 01 0001 0001 DF | 80 7F");
    }
    void workedExamples()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, version);
        QFETCH(QByteArray, file);
        SetTerrain(rows);
        // Fixed bytes catch a mistake that writer and reader share, which a round trip would let
        // pass. The hex text makes a failed comparison readable.
        QCOMPARE(Codec::WriteSaveFile(MdlGame::Terrain, version).toHex(' '), file.toHex(' '));

        // The reader has to replace both the size and the cells.
        SetTerrain(Previous);
        RecordingSink sink;
        QCOMPARE(Codec::ReadSaveFile(file, sink), ReadResult::Loaded);
        QCOMPARE(sink.Texts(), QStringList());
        QCOMPARE(Rows(), rows);
    }

    void roundTrip_data()
    {
        QTest::addColumn<int>("dimX");
        QTest::addColumn<int>("dimY");
        QTest::addColumn<int>("version");
        for (const int version : { 1, 2 }) {
            for (const auto &[dimX, dimY] :
                { std::pair { 1, 1 }, { 9, 2 }, { 17, 3 }, { 100, 100 }, { 3, 200 } }) {
                QTest::addRow("%d x %d, version %d", dimX, dimY, version)
                    << dimX << dimY << version;
            }
        }
    }
    void roundTrip()
    {
        QFETCH(int, dimX);
        QFETCH(int, dimY);
        QFETCH(int, version);
        for (quint32 seed = 1; seed <= 20; ++seed) {
            const QStringList rows = RandomRows(dimX, dimY, seed);
            SetTerrain(rows);
            // The same random rows go through the chosen version, and reading them back must give
            // no message, so the check values of writer and reader agree on more than the worked
            // examples.
            const QByteArray file = Codec::WriteSaveFile(MdlGame::Terrain, version);
            SetTerrain(Previous);
            RecordingSink sink;
            QCOMPARE(Codec::ReadSaveFile(file, sink), ReadResult::Loaded);
            QCOMPARE(sink.Texts(), QStringList());
            QCOMPARE(Rows(), rows);
        }
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<BoxIcon>("icon");
        const QByteArray good = Hex("4B6F74726162 00 01 0003 0003 DF | 00 FF | E0 1F | 00 FF");
        const QString unknown = "Version de fichier inconnue. Chargement impossible.";
        const QString header = "Entête du fichier corrompue, fichier non chargeable.";
        const QString foreign = "Fichier non destiné à ce programme, chargement annulé.";
        // The changes also make the header check wrong, since it is not recomputed. The version
        // message must come even so, which fixes the version as the first thing judged.
        QByteArray allWrong = good;
        allWrong[0] = 'k';
        allWrong[7] = 3;
        QTest::newRow("version 3 wins over a wrong signature and header check")
            << allWrong << 1 << unknown << "Ouverture" << BoxIcon::Critical;
        QByteArray version0 = good;
        version0[7] = 0;
        // The check is made right again, so the version alone is at fault.
        QTest::newRow("version 0")
            << WithHeaderCheck(version0) << 1 << unknown << "Ouverture" << BoxIcon::Critical;
        // The version is judged as soon as byte 7 exists, before the 13 header bytes are required.
        // The length is given because the literal contains a zero byte.
        QTest::newRow("version byte only: a file of eight bytes")
            << QByteArray("Kotrab\0\x09", 8) << 1 << unknown << "Ouverture" << BoxIcon::Critical;
        QByteArray badCheck = good;
        // The check byte stays as it was, so both signature and check are wrong and the check must
        // be reported.
        badCheck[0] = 'k';
        QTest::newRow("header check wins over the signature")
            << badCheck << 2 << header << "Fichier corrupu" << BoxIcon::Critical;
        QByteArray badCheckByte = good;
        badCheckByte[12] = char(0xDE);
        QTest::newRow("altered check byte")
            << badCheckByte << 2 << header << "Fichier corrupu" << BoxIcon::Critical;
        QByteArray badWidth = good;
        badWidth[9] = 4;
        QTest::newRow("altered width")
            << badWidth << 2 << header << "Fichier corrupu" << BoxIcon::Critical;
        for (int i = 0; i < 7; ++i) {
            QByteArray foreignFile = good;
            // Flips one bit in each signature byte in turn, the zero after the six letters
            // included. With the check recomputed, the signature test is what remains to refuse
            // the file.
            foreignFile[i] = char(foreignFile[i] ^ 0x20);
            QTest::addRow("signature byte %d differs", i) << WithHeaderCheck(
                foreignFile) << 3 << foreign << "Fichier" << BoxIcon::Information;
        }
    }
    void refusals()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, number);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(BoxIcon, icon);
        SetTerrain(Previous);
        RecordingSink sink;
        // A refusal is a return value with exactly one message, not an exception, and it leaves
        // the terrain alone.
        QCOMPARE(Codec::ReadSaveFile(file, sink), ReadResult::Refused);
        QCOMPARE(sink.messages.size(), 1);
        QCOMPARE(sink.messages[0].number, number);
        QCOMPARE(sink.messages[0].text, text);
        QCOMPARE(sink.messages[0].title, title);
        QCOMPARE(sink.messages[0].icon, icon);
        QCOMPARE(Rows(), Previous);
    }

    void damagedRows_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("rows");
        // Messages count rows from 1. A0 reads as live, dead, live, and its check would be 5F, so
        // the stored 1F gives the message while the cells are kept as read.
        QTest::newRow("plain, a data byte of row 2 altered: loaded as altered")
            << Hex("4B6F74726162 00 01 0003 0003 DF | 00 FF | A0 1F | 00 FF")
            << QStringList { "La ligne n°2 est corrompue, poursuite du chargement." }
            << QStringList { "...", "#.#", "..." };
        // In row 1 the check byte is FE instead of FF, so the cells load unharmed. In row 3 the
        // data byte is 20, which loads as a live third cell.
        QTest::newRow("plain, check bytes of rows 1 and 3 altered")
            << Hex("4B6F74726162 00 01 0003 0003 DF | 00 FE | E0 1F | 20 FF")
            << QStringList { "La ligne n°1 est corrompue, poursuite du chargement.",
                   "La ligne n°3 est corrompue, poursuite du chargement." }
            << QStringList { "...", "###", "..#" };
        QTest::newRow("compressed, check digit of row 1 altered")
            << Hex("4B6F74726162 00 02 0003 0003 DC | 4A 5A 4B")
            << QStringList { "La ligne n°1 est corrompue, poursuite du chargement." }
            << QStringList { "...", "###", "..." };
        // The digit 4 is still a run of three, now dead, so the row keeps its width and only the
        // check digit A disagrees.
        QTest::newRow("compressed, the run of row 2 altered: loaded as altered")
            << Hex("4B6F74726162 00 02 0003 0003 DC | 4B 4A 4B")
            << QStringList { "La ligne n°2 est corrompue, poursuite du chargement." }
            << QStringList { "...", "...", "..." };
    }
    void damagedRows()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, rows);
        SetTerrain(Previous);
        RecordingSink sink;
        // Damage in a row does not stop the load: the result is Loaded, with one message for each
        // damaged row in order.
        QCOMPARE(Codec::ReadSaveFile(file, sink), ReadResult::Loaded);
        QCOMPARE(sink.Texts(), messages);
        for (const auto &message : sink.messages) {
            QCOMPARE(message.number, 4);
            QCOMPARE(message.title, "Ligne corrompue");
            QCOMPARE(message.icon, BoxIcon::Information);
        }
        QCOMPARE(Rows(), rows);
    }

    // A box shown for a row must find the rows above it already in the terrain, as a repaint
    // behind the box would show them.
    void damagedRowSeesEarlierRowsLoaded()
    {
        QStringList rows = RandomRows(40, 150, 7);
        rows[120] = QString(40, '#');
        SetTerrain(rows);
        QByteArray file = Codec::WriteSaveFile(MdlGame::Terrain, 1);
        // After the 13 header bytes a row takes 5 bytes of cells and 1 of check, so this is byte
        // 13 + 720 + 5 = 738.
        file[13 + 120 * 6 + 5] = char(file[13 + 120 * 6 + 5] ^ 1); // check byte of row 121
        SetTerrain(Previous);
        RecordingSink sink;
        QStringList seen;
        // Runs while ReadSaveFile is still at work, so it sees the terrain as it stands when the
        // message is shown.
        sink.onShow = [&](const Codec::ReaderMessage &) { seen = Rows().mid(0, 121); };
        QCOMPARE(Codec::ReadSaveFile(file, sink), ReadResult::Loaded);
        QCOMPARE(
            sink.Texts(), QStringList { "La ligne n°121 est corrompue, poursuite du chargement." });
        // Leaves out row 121 itself: whether the damaged row is already stored when its message
        // appears is not laid down here.
        QCOMPARE(seen.mid(0, 120), rows.mid(0, 120));
        // The damage was to the check byte alone, so the finished terrain equals the one written.
        QCOMPARE(Rows(), rows);
    }

    void truncatedAtEveryLength_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("plain") << 1;
        QTest::newRow("compressed") << 2;
    }
    void truncatedAtEveryLength()
    {
        QFETCH(int, version);
        for (const auto &[dimX, dimY] : { std::pair { 17, 3 }, { 9, 2 }, { 1, 1 } }) {
            SetTerrain(RandomRows(dimX, dimY, 3));
            const QByteArray file = Codec::WriteSaveFile(MdlGame::Terrain, version);
            // Covers cuts inside the signature, the header and the rows, up to one byte short.
            for (qsizetype length = 0; length < file.size(); ++length) {
                // A copy of its own, so that a read past its end is a read outside memory.
                const QByteArray truncated = file.left(length);
                SetTerrain(Previous);
                RecordingSink sink;
                QCOMPARE(ErrorNumber(truncated, sink), 62);
                QCOMPARE(sink.Texts(), QStringList());
                // Even with a complete header and some complete rows, a file that ends early must
                // not leave a partly loaded terrain behind.
                QCOMPARE(Rows(), Previous);
            }
        }
    }

    void badDimensions_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("description");
        // The header check is right in all these files, so they get as far as the dimensions. Zero
        // gives error 9 and more than 32767 gives error 6.
        const QString outside = "dimensions hors limites : de 1 à 32767, l'en-tête donne %1";
        QTest::newRow("width 0") << Hex("4B6F74726162 00 01 0000 0003 DC | 00 FF 00 FF") << 9
                                 << outside.arg("0 x 3");
        QTest::newRow("height 0") << Hex("4B6F74726162 00 01 0003 0000 DC | 00 FF") << 9
                                  << outside.arg("3 x 0");
        // No row follows this header, yet the error is 6 and not 62: the dimensions are judged
        // before the length of the data.
        QTest::newRow("width 32768") << Hex("4B6F74726162 00 01 8000 0001 5E") << 6
                                     << outside.arg("32768 x 1");
        QTest::newRow("width 40000") << Hex("4B6F74726162 00 01 9C40 0001 02") << 6
                                     << outside.arg("40000 x 1");
        QTest::newRow("height 65535") << Hex("4B6F74726162 00 01 0001 FFFF DE") << 6
                                      << outside.arg("1 x 65535");
    }
    void badDimensions()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, number);
        QFETCH(QString, description);
        SetTerrain(Previous);
        RecordingSink sink;
        // Caught by hand because the description is compared as well as the number.
        try {
            Codec::ReadSaveFile(file, sink);
            QFAIL("the file was read");
        } catch (const MdlGame::RunTimeError &error) {
            QCOMPARE(error.Number(), number);
            // What the header holds, not a cell position's error.
            QCOMPARE(QString::fromStdString(error.Description()), description);
        }
        QCOMPARE(sink.Texts(), QStringList());
        QCOMPARE(Rows(), Previous);
    }

    void widestReadableRow()
    {
        QByteArray file = Hex("4B6F74726162 00 01 7FFF 0001 5E");
        // 32767 cells need 4096 bytes. The first 4095 hold cells 0 to 32759, so the top bit of the
        // last byte is cell 32760, and the row's check is FF ^ 80 = 7F.
        file += QByteArray(4095, '\0') + QByteArray(1, char(0x80)) + QByteArray(1, char(0x7F));
        RecordingSink sink;
        QCOMPARE(Codec::ReadSaveFile(file, sink), ReadResult::Loaded);
        QCOMPARE(MdlGame::Terrain.DimX(), 32767);
        QCOMPARE(MdlGame::Terrain.LiveCount(), 1);
        QVERIFY(MdlGame::Terrain.Get(32760, 0));
    }

    void writerKeepsLow16Bits()
    {
        // 65537 is 10001 in hex and the header has two bytes for the width, so 0001 is written,
        // the same as for a width of 1.
        MdlGame::ResizeTerrain(65537, 1);
        const QByteArray file = Codec::WriteSaveFile(MdlGame::Terrain, 2);
        QCOMPARE(file.mid(8, 4).toHex(' '), "00 01 00 01");
    }

    // The value is written as eight binary digits and the last `digits` of them are kept: 5 is
    // 00000101, of which three give 101. Asking for more than eight adds nothing in front.
    void toBinaryDigits_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("expected");
        QTest::newRow("5 padded to eight") << 5 << 8 << "00000101";
        QTest::newRow("0") << 0 << 8 << "00000000";
        QTest::newRow("255") << 255 << 8 << "11111111";
        QTest::newRow("last three of 5") << 5 << 3 << "101";
        QTest::newRow("last four of 128 are zeros") << 128 << 4 << "0000";
        QTest::newRow("no digit") << 5 << 0 << "";
        QTest::newRow("more than eight asked: the eight") << 3 << 12 << "00000011";
    }
    void toBinaryDigits()
    {
        QFETCH(int, value);
        QFETCH(int, digits);
        QFETCH(QString, expected);
        QCOMPARE(Codec::ToBinaryDigits(value, digits), expected);
    }
};

QTEST_GUILESS_MAIN(TestSaveCodec)
#include "tst_savecodec.moc"
