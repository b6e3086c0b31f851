// The file layer as the window's commands use it: a typed name and the bytes saved under it,
// in a folder that may already hold a file (or a directory) of that name in other letter case.
// No crash; a name that passes the check lands in the program folder and nowhere else: on the
// existing file whose name differs only by case (the exact spelling preferred, directories not
// counting), else on a new file spelt as typed; it reads back as written, every other entry is
// left as it was, and no temporary is left behind; the header-bound read of a save file takes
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
    QStringList names = QDir(directory).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Every letter in the other case.
QString OtherCase(const QString &name)
{
    QString other;
    for (const QChar c : name)
        other += c.isLower() ? c.toUpper() : c.toLower();
    return other;
}

const QByteArray Before = "an earlier file";

} // namespace

// [what the folder holds][typed name][0][bytes]. The first byte: 0, nothing; 1, a file of the
// typed name and ending in the other case; 2, that and a file of the exact name; 3, a directory
// of the other case; plus 4, the ending in capitals for the entries made.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const unsigned holds = data[0] % 8;
    const QByteArray all(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype end = all.indexOf('\0');
    if (end < 0)
        return 0;
    const QString name = QString::fromUtf8(all.left(end));
    const QByteArray bytes = all.mid(end + 1);
    const QString extension = QStringLiteral(".kox");
    Files::SetProgramDirectory(Program());
    // Not QDir::filePath for names of the folder: it takes ":x" for a resource.
    const auto inProgram = [](const QString &entry) { return Program() + QLatin1Char('/') + entry; };
    for (const QString &entry : Everything(Program()))
        if (!QFile::remove(inProgram(entry)))
            QDir(inProgram(entry)).removeRecursively();

    QString other, exact;
    if (holds % 4 != 0) {
        // Names that would not stay in the folder are the check's to refuse, below.
        if (name.contains(QLatin1Char('/')) || name.contains(QChar(0)) || name.isEmpty())
            return 0;
        const QString ending = holds & 4 ? extension.toUpper() : extension;
        other = OtherCase(name) + ending;
        if (holds % 4 == 3) {
            if (!QDir(Program()).mkdir(other))
                return 0;
        } else {
            QFile file(inProgram(other));
            if (!file.open(QIODevice::WriteOnly) || file.write(Before) != Before.size())
                return 0;
        }
        if (holds % 4 == 2 && other != name + extension) {
            exact = name + extension;
            QFile file(inProgram(exact));
            if (!file.open(QIODevice::WriteOnly) || file.write(Before) != Before.size())
                return 0;
        }
    }
    const QStringList before = Everything(Program());

    QString path;
    try {
        path = Files::ProgramFileFor(name, extension);
    } catch (const MdlGame::RunTimeError &) {
        return 0;
    }
    FUZZ_CHECK(QFileInfo(path).absolutePath() == QFileInfo(Program()).absoluteFilePath());
    const QString chosen = QFileInfo(path).fileName();
    if (!exact.isEmpty() || (holds % 4 == 3))
        FUZZ_CHECK(chosen == name + extension);
    else if (holds % 4 == 1 && other.compare(name + extension, Qt::CaseInsensitive) == 0)
        FUZZ_CHECK(chosen == other);
    else if (holds % 4 == 0)
        FUZZ_CHECK(chosen == name + extension);
    if (Files::TryWriteFileAtomically(path, bytes)) {
        FUZZ_CHECK(Everything(Program()) == before);
        return 0; // a name the file system refuses, too long say
    }
    QStringList after = before;
    if (!after.contains(chosen)) {
        after << chosen;
        after.sort();
    }
    FUZZ_CHECK(Everything(Program()) == after);
    FUZZ_CHECK(Files::ReadInput(path) == bytes);
    for (const QString &entry : before)
        if (entry != chosen && QFileInfo(inProgram(entry)).isFile())
            FUZZ_CHECK(Files::ReadInput(inProgram(entry)) == Before);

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
