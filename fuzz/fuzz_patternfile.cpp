// A pattern file as the runner and the window read it (ReadPatternFile): gzip told by its first
// bytes whatever the name and undone a chunk at a time, the format by the name's ending or else
// sniffed from the first lines, from a file that can be read again or from a pipe that cannot.
// No crash, no read outside the bytes; the same outcome whether the bytes come whole, in small
// chunks or through a pipe, and whether they come as they are or gzipped (under the same name
// or with ".gz" added); a pattern that reads and places, written as RLE, gzipped and read back
// under a name that tells nothing, gives the same cells.

#include "FuzzSupport.h"
#include "Gzip.h"
#include "PatternFormats.h"
#include "SamePattern.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

const char *const Names[] = { "a.rle", "a.cells", "a.lif", "a.life", "a.mc", "a", "a.rle.gz",
    "a.txt", "a.RLE", "a.mc.gz", "a.cells.gz", "a.gz", "a.LIF" };

// A pipe: chunks of at most maxChunk bytes, and no going back.
class PipeSource final : public MdlGame::ByteSource
{
public:
    PipeSource(QByteArrayView bytes, std::ptrdiff_t maxChunk)
        : view_(std::string_view(bytes.data(), std::size_t(bytes.size())), maxChunk)
    { }
    std::ptrdiff_t Read(char *data, std::ptrdiff_t size) override { return view_.Read(data, size); }

private:
    MdlGame::ViewSource view_;
};

struct Outcome
{
    std::optional<Patterns::Pattern> pattern;
    QString refusal;
};


bool SameOutcome(const Outcome &a, const Outcome &b)
{
    if (a.pattern.has_value() != b.pattern.has_value())
        return false;
    return a.pattern ? Fuzz::SamePattern(*a.pattern, *b.pattern) : a.refusal == b.refusal;
}

template <typename Read>
Outcome OutcomeOf(Read read)
{
    Outcome outcome;
    try {
        outcome.pattern = read();
    } catch (const Patterns::PatternError &error) {
        outcome.refusal = error.Message();
    }
    return outcome;
}

} // namespace

// [name][chunk size][the file's bytes]
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const QString name = QString::fromLatin1(Names[data[0] % std::size(Names)]);
    const std::ptrdiff_t chunk = 1 + data[1] % 16;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    const Outcome whole = OutcomeOf([&] { return Patterns::ReadPatternFile(name, bytes); });
    // A file read in small chunks, which the sniffing reads twice by rewinding.
    MdlGame::ViewSource chunks(std::string_view(bytes.data(), std::size_t(bytes.size())), chunk);
    FUZZ_CHECK(
        SameOutcome(whole, OutcomeOf([&] { return Patterns::ReadPatternFile(name, chunks); })));
    // A pipe, whose first lines the sniffing must keep to give them again.
    PipeSource pipe(bytes, chunk);
    FUZZ_CHECK(
        SameOutcome(whole, OutcomeOf([&] { return Patterns::ReadPatternFile(name, pipe); })));

    if (!Patterns::IsGzip(bytes)) {
        // gzip is undone whatever the name says, and a final ".gz" changes nothing else.
        const QByteArray packed = Patterns::Gzip(bytes);
        FUZZ_CHECK(
            SameOutcome(whole, OutcomeOf([&] { return Patterns::ReadPatternFile(name, packed); })));
        const QString gzName = name.endsWith(QLatin1String(".gz"), Qt::CaseInsensitive)
            ? name
            : name + QStringLiteral(".gz");
        PipeSource packedPipe(packed, chunk);
        FUZZ_CHECK(SameOutcome(
            whole, OutcomeOf([&] { return Patterns::ReadPatternFile(gzName, packedPipe); })));
    }
    if (!whole.pattern)
        return 0;

    const Patterns::Pattern &pattern = *whole.pattern;
    FUZZ_CHECK(pattern.box.width >= 0 && pattern.box.height >= 0);
    Patterns::Size terrainSize = pattern.plane.value_or(pattern.box);
    if (terrainSize.width == 0)
        terrainSize.width = pattern.box.width;
    if (terrainSize.height == 0)
        terrainSize.height = pattern.box.height;
    if (static_cast<long long>(terrainSize.width) * terrainSize.height > Fuzz::MaxCells)
        return 0;
    MdlGame::TerrainArray terrain;
    try {
        terrain = Patterns::Place(pattern);
    } catch (const Patterns::PatternError &) {
        return 0;
    }
    const QByteArray rle = Patterns::Gzip(Patterns::WriteRle(terrain));
    PipeSource back(rle, chunk);
    FUZZ_CHECK(Fuzz::SameLiveCells(
        Patterns::Place(Patterns::ReadPatternFile(QStringLiteral("back"), back)), terrain));
    return 0;
}
