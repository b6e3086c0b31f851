// The file layer as the window's commands use it: a typed name and the bytes saved under it.
// No crash; a name that passes the check lands in the program folder and nowhere else, reads
// back as written, and leaves no temporary behind; the header-bound read of a save file takes
// exactly what its header says.

#include "FuzzSupport.h"
#include "ProgramFolder.h"
#include "RunTimeError.h"
#include "SaveCodec.h"
#include "WholeFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>

namespace {

const QString &Program()
{
    static QTemporaryDir *outer = new QTemporaryDir;
    static const QString program = [] {
        QDir(outer->path()).mkdir(QStringLiteral("prog"));
        return outer->filePath(QStringLiteral("prog"));
    }();
    return program;
}

QStringList Everything(const QString &directory)
{
    return QDir(directory).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// [typed name][0][bytes]
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray all(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype end = all.indexOf('\0');
    if (end < 0)
        return 0;
    const QString name = QString::fromUtf8(all.left(end));
    const QByteArray bytes = all.mid(end + 1);
    Files::SetProgramDirectory(Program());
    for (const QString &entry : Everything(Program()))
        QFile::remove(Program() + QLatin1Char('/') + entry); // not QDir::filePath: ":x" names

    QString path;
    try {
        path = Files::ProgramFileFor(name, QStringLiteral(".kox"));
    } catch (const MdlGame::RunTimeError &) {
        return 0;
    }
    FUZZ_CHECK(QFileInfo(path).absolutePath() == QFileInfo(Program()).absoluteFilePath());
    if (Files::TryWriteFileAtomically(path, bytes)) {
        FUZZ_CHECK(Everything(Program()).isEmpty() || !QFileInfo::exists(path));
        return 0; // a name the file system refuses, too long say
    }
    FUZZ_CHECK(Everything(Program()) == QStringList { QFileInfo(path).fileName() });
    FUZZ_CHECK(Files::ReadInput(path) == bytes);

    const QByteArray bounded = Files::ReadInput(
        path, Codec::SaveFileHeaderSize, [](QByteArrayView head) -> std::optional<Files::Extent> {
            const Codec::ByteRange range = Codec::SaveFileExtent(head);
            return Files::Extent { range.minimum, range.maximum };
        });
    const Codec::ByteRange range = Codec::SaveFileExtent(bytes.left(Codec::SaveFileHeaderSize));
    if (bytes.size() < range.minimum)
        FUZZ_CHECK(bounded == bytes.left(Codec::SaveFileHeaderSize));
    else
        FUZZ_CHECK(
            bounded == bytes.left(qsizetype(std::min<std::int64_t>(range.maximum, bytes.size()))));
    return 0;
}
