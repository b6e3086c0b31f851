// Saving and loading a 16384 x 16384 soup in both save-file versions and as a BMP picture, from
// and to memory, each against the literal codec: one call per cell on the 4-byte cells of the
// first storage, every step as first written (the row text of binary digits, the digits of the
// compressed body one by one, the picture drawn and read pixel by pixel).

#include "BenchSupport.h"
#include "MdlGame.h"
#include "Picture.h"
#include "SaveCodec.h"

#include <QImage>
#include <memory>
#include <stdexcept>

using namespace MdlGame;

namespace {

// At 4 bytes a cell the literal terrain takes 1 GiB at this size. 16384 is a multiple of 8, so
// version 1 rows have no padding bits here.
constexpr int Dim = 16384;

class CountingSink : public Codec::MessageSink
{
public:
    void Show(const Codec::ReaderMessage &) override { ++messages; }
    int messages = 0;
};

TerrainArray Soup()
{
    TerrainArray terrain(Dim, Dim);
    Bench::FillSoup(terrain);
    return terrain;
}

// Uses the same default seed as Soup, which the comparisons of bytes and cells below depend on.
std::unique_ptr<Bench::LiteralTerrain> LiteralSoup()
{
    auto terrain = std::make_unique<Bench::LiteralTerrain>(Dim, Dim);
    Bench::FillSoup(*terrain);
    return terrain;
}

// --- The literal codec ---------------------------------------------------------------------

bool Alive(Bench::LiteralTerrain &terrain, int x, int y)
{
    return terrain.At(x, y).Current == True;
}

// Thirteen bytes: the name at 0 to 5, a zero, the version at 7, both dimensions high byte first at
// 8 to 11 (16384 is 0x40 0x00) and a check byte. LiteralLoad reads the version and the dimensions
// at these offsets.
QByteArray LiteralHeader(const Bench::LiteralTerrain &terrain, int version)
{
    QByteArray header("Kotrab");
    header += char(0);
    header += char(version);
    for (const int dim : { terrain.DimX(), terrain.DimY() }) {
        header += char((dim >> 8) & 0xFF);
        header += char(dim & 0xFF);
    }
    std::uint8_t check = 255;
    for (const char byte : header)
        check ^= std::uint8_t(byte);
    header += char(check);
    return header;
}

QByteArray LiteralSave(Bench::LiteralTerrain &terrain, int version)
{
    QByteArray file = LiteralHeader(terrain, version);
    const int dimX = terrain.DimX();
    if (version == 1) {
        for (int y = 0; y < terrain.DimY(); ++y) {
            std::uint8_t check = 255;
            for (int k = 0; k < (dimX + 7) / 8; ++k) {
                std::uint8_t byte = 0;
                // The leftmost cell goes into the highest bit and missing cells become 0: with 10
                // columns the second byte holds cells 8 and 9 in its top two bits. The x < dimX
                // test comes first, so that no cell past the row is read.
                for (int bit = 0; bit < 8; ++bit) {
                    const int x = 8 * k + bit;
                    byte = std::uint8_t(byte << 1 | (x < dimX && Alive(terrain, x, y)));
                }
                file += char(byte);
                check ^= byte;
            }
            file += char(check);
        }
        return file;
    }
    // Digits are paired across rows, as a row can have an odd number of them; first marks how many
    // are already in the file.
    std::vector<int> pending;
    std::size_t first = 0;
    for (int y = 0; y < terrain.DimY(); ++y) {
        std::vector<int> digits;
        int state = 0;
        int n = 0;
        for (int x = 0; x < dimX; ++x) {
            const int s = Alive(terrain, x, y);
            if (x == 0) {
                state = s;
                n = 1;
            } else if (s != state) {
                // A run's digit holds its length less one above the state bit: three live cells
                // give 2 * 2 + 1 = 5.
                if (n > 0)
                    digits.push_back(2 * (n - 1) + state);
                state = s;
                n = 1;
            } else if (++n == 8) {
                // The same formula for a full run of eight, the longest a digit can hold. n = 0
                // then means that nothing is waiting, so a change of state or the row's end writes
                // no empty run: eleven live cells give 15, then 5.
                digits.push_back(14 + s);
                n = 0;
            }
        }
        if (n > 0)
            digits.push_back(2 * (n - 1) + state);
        int check = 15;
        for (const int digit : digits)
            check ^= digit;
        digits.push_back(check);
        pending.insert(pending.end(), digits.begin(), digits.end());
        for (; pending.size() - first >= 2; first += 2)
            file += char(pending[first] << 4 | pending[first + 1]);
    }
    // An odd total leaves one digit, written in the high half with the low half zero.
    if (pending.size() > first)
        file += char(pending[first] << 4);
    return file;
}

// The file is the real writer's, whose header the literal reader trusts.
std::unique_ptr<Bench::LiteralTerrain> LiteralLoad(QByteArrayView file, int &damagedRows)
{
    const int dimX = std::uint8_t(file[8]) * 256 + std::uint8_t(file[9]);
    const int dimY = std::uint8_t(file[10]) * 256 + std::uint8_t(file[11]);
    auto terrain = std::make_unique<Bench::LiteralTerrain>(dimX, dimY);
    qsizetype at = Codec::SaveFileHeaderSize;
    if (file[7] == 1) {
        const int bytes = (dimX + 7) / 8;
        for (int y = 0; y < dimY; ++y) {
            std::uint8_t check = 255;
            QString text;
            // Runs one byte past the cells to take in the row's check byte, which brings check to
            // 0 when the two agree.
            for (int k = 0; k <= bytes; ++k) {
                const std::uint8_t byte = std::uint8_t(file[at + k]);
                check ^= byte;
                if (k < bytes)
                    text += Codec::ToBinaryDigits(byte, 8);
            }
            at += bytes + 1;
            damagedRows += check != 0;
            for (int x = 0; x < dimX; ++x)
                terrain->At(x, y).Current = text[x] == u'1' ? True : False;
        }
        return terrain;
    }
    // Counts half bytes from here on, the high half of each byte first, because a row may begin in
    // the middle of a byte.
    qsizetype digitIndex = 2 * at;
    const auto next = [&] {
        const std::uint8_t byte = std::uint8_t(file[digitIndex / 2]);
        return digitIndex++ % 2 == 0 ? byte >> 4 : byte & 15;
    };
    for (int y = 0; y < dimY; ++y) {
        int c = 15;
        // Nothing marks a row's end but the run lengths adding up to dimX. A last run that is too
        // long is cut off at the edge by the inner loop's test.
        for (int f = 0; f < dimX;) {
            const int d = next();
            c ^= d;
            const int length = d / 2 + 1;
            for (int x = f; x < f + length && x < dimX; ++x)
                terrain->At(x, y).Current = d % 2 ? True : False;
            f += length;
        }
        // This call also steps over the check digit, so that the next row starts at its first run.
        damagedRows += next() != c;
    }
    return terrain;
}

QByteArray LiteralSaveBmp(Bench::LiteralTerrain &terrain)
{
    QImage picture(terrain.DimX(), terrain.DimY(), QImage::Format_RGB32);
    for (int x = 0; x < terrain.DimX(); ++x)
        for (int y = 0; y < terrain.DimY(); ++y)
            picture.setPixel(x, y, Alive(terrain, x, y) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return Codec::EncodeBmp(picture);
}

std::unique_ptr<Bench::LiteralTerrain> LiteralLoadBmp(QByteArrayView file)
{
    const QImage picture = Codec::DecodePicture(file);
    auto terrain = std::make_unique<Bench::LiteralTerrain>(picture.width(), picture.height());
    // The mask drops the alpha, which would otherwise make black pixels nonzero; every colour but
    // black counts as alive.
    for (int x = 0; x < terrain->DimX(); ++x)
        for (int y = 0; y < terrain->DimY(); ++y)
            terrain->At(x, y).Current = (picture.pixel(x, y) & 0x00FFFFFF) == 0 ? False : True;
    return terrain;
}

// Whether the literal terrain holds the soup, as the real codec's result is checked against it.
bool SameCells(Bench::LiteralTerrain &literal, const TerrainArray &terrain)
{
    // Has to come first: the loops index the literal terrain with the other one's dimensions.
    if (literal.DimX() != terrain.DimX() || literal.DimY() != terrain.DimY())
        return false;
    for (int x = 0; x < terrain.DimX(); ++x)
        for (int y = 0; y < terrain.DimY(); ++y)
            if (Alive(literal, x, y) != terrain.Get(x, y))
                return false;
    return true;
}

// --- The cases -----------------------------------------------------------------------------

void Save(benchmark::State &state, int version)
{
    const TerrainArray terrain = Soup();
    for (auto _ : state)
        benchmark::DoNotOptimize(Codec::WriteSaveFile(terrain, version));
}

// The comparison with the real writer comes after the loop and is not timed. A mismatch fails the
// run, which then has no entry for the closing table and leaves the real writer's row without a
// ratio.
void LiteralSaveCase(benchmark::State &state, int version)
{
    const auto terrain = LiteralSoup();
    QByteArray file;
    for (auto _ : state)
        file = LiteralSave(*terrain, version);
    // A baseline that wrote other bytes would measure something else.
    if (file != Codec::WriteSaveFile(Soup(), version))
        state.SkipWithError("the literal writer's bytes differ from the writer's");
}

void Load(benchmark::State &state, int version)
{
    const QByteArray bytes = Codec::WriteSaveFile(Soup(), version);
    state.counters["MiB"] = double(bytes.size()) / (1 << 20);
    for (auto _ : state) {
        // A fresh sink in each iteration; a single message from the reader fails the case even if
        // the result is Loaded.
        CountingSink sink;
        if (Codec::ReadSaveFile(bytes, sink) != Codec::ReadResult::Loaded || sink.messages)
            state.SkipWithError("the save file did not load cleanly");
    }
}

// Both readers are given the real writer's bytes. damaged adds up over the iterations, and the
// cells are compared after the timed loop.
void LiteralLoadCase(benchmark::State &state, int version)
{
    const TerrainArray soup = Soup();
    const QByteArray bytes = Codec::WriteSaveFile(soup, version);
    std::unique_ptr<Bench::LiteralTerrain> loaded;
    int damaged = 0;
    for (auto _ : state)
        loaded = LiteralLoad(bytes, damaged);
    if (damaged || !SameCells(*loaded, soup))
        state.SkipWithError("the literal reader did not load the soup");
}

std::string Literal(const std::string &name)
{
    return name + " literal";
}

} // namespace

int main(int argc, char **argv)
{
    const std::string size = " " + Bench::Size(Dim, Dim);
    for (int version : { 1, 2 }) {
        const std::string save = "save version " + std::to_string(version) + size;
        const std::string load = "load version " + std::to_string(version) + size;
        // The literal case is registered under the exact name that the next one gives as its
        // baseline. version is captured by value because the body runs only in Bench::Main, when
        // the loop variable is gone.
        Bench::Add({ .name = Literal(save) },
            [version](benchmark::State &s) { LiteralSaveCase(s, version); })->Iterations(1);
        // No cell count is given, so the ratio is that of plain times per iteration.
        Bench::Add({ .name = save, .baseline = Literal(save), .maxMs = 500 },
            [version](benchmark::State &s) { Save(s, version); })->Iterations(3);
        Bench::Add({ .name = Literal(load) },
            [version](benchmark::State &s) { LiteralLoadCase(s, version); })->Iterations(1);
        Bench::Add({ .name = load, .baseline = Literal(load), .maxMs = 500 },
            [version](benchmark::State &s) { Load(s, version); })->Iterations(3);
    }
    const std::string saveBmp = "save BMP" + size;
    const std::string loadBmp = "load BMP" + size;
    Bench::Add({ .name = Literal(saveBmp) }, [](benchmark::State &state) {
        const auto terrain = LiteralSoup();
        for (auto _ : state)
            benchmark::DoNotOptimize(LiteralSaveBmp(*terrain));
    })->Iterations(1);
    Bench::Add({ .name = saveBmp, .baseline = Literal(saveBmp), .maxMs = 500 },
        [](benchmark::State &state) {
            // Exporting the picture and encoding it are both timed; filling the terrain is not.
            const TerrainArray terrain = Soup();
            for (auto _ : state)
                benchmark::DoNotOptimize(Codec::EncodeBmp(Codec::ExportImage(terrain)));
        })->Iterations(3);
    Bench::Add({ .name = Literal(loadBmp) }, [](benchmark::State &state) {
        const TerrainArray soup = Soup();
        const QByteArray bmp = Codec::EncodeBmp(Codec::ExportImage(soup));
        std::unique_ptr<Bench::LiteralTerrain> loaded;
        for (auto _ : state)
            loaded = LiteralLoadBmp(bmp);
        if (!SameCells(*loaded, soup))
            state.SkipWithError("the literal picture reader did not load the soup");
    })->Iterations(1);
    Bench::Add({ .name = loadBmp, .baseline = Literal(loadBmp), .maxMs = 500 },
        [](benchmark::State &state) {
            // The picture is encoded before the timed loop, which covers decoding and importing.
            const QByteArray bmp = Codec::EncodeBmp(Codec::ExportImage(Soup()));
            for (auto _ : state)
                Codec::ImportImage(Codec::DecodePicture(bmp));
        })->Iterations(3);
    return Bench::Main(argc, argv);
}
