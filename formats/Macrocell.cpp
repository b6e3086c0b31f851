#include "Collect.h"
#include "LineReaders.h"
#include "PatternFormats.h"
#include "RowScan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <limits>
#include <memory>
#include <new>

namespace Patterns {

namespace {

// Leaves are 8 x 8 blocks (level 3); a node of level k covers 2^k x 2^k cells. Beyond level 62
// a node's extent no longer fits the 64-bit arithmetic of the box.
constexpr int LeafLevel = 3;
constexpr int MaxLevel = 62;

[[noreturn]] void Fail(const QString &message)
{
    throw PatternError(QStringLiteral("Macrocell (.mc) : ") + message);
}

struct Box
{
    std::int64_t minX = 0, minY = 0, maxX = -1, maxY = -1;
    bool Empty() const { return maxX < minX; }
    void Add(const Box &other, std::int64_t dx, std::int64_t dy)
    {
        if (other.Empty())
            return;
        const Box moved { other.minX + dx, other.minY + dy, other.maxX + dx, other.maxY + dy };
        if (Empty()) {
            *this = moved;
            return;
        }
        minX = std::min(minX, moved.minX), minY = std::min(minY, moved.minY);
        maxX = std::max(maxX, moved.maxX), maxY = std::max(maxY, moved.maxY);
    }
};

struct Node
{
    int level = 0;
    Box box; // of the live cells, relative to the node's top-left corner
    std::array<std::uint32_t, 4> children {}; // nw, ne, sw, se; 0 is the empty node
    std::uint64_t rows = 0; // a leaf's rows: bit 8 y + x for cell (x, y)
};

// An array grown a block at a time: no copy of what it holds as it grows, so a file of tens of
// millions of nodes never needs its nodes twice over.
template <typename T>
class Blocks
{
public:
    void push_back(T value)
    {
        if (size_ % Block == 0)
            blocks_.push_back(std::make_unique<T[]>(Block));
        blocks_.back()[size_ % Block] = value;
        ++size_;
    }
    T operator[](std::size_t i) const { return blocks_[i / Block][i % Block]; }
    T &back() { return blocks_.back()[(size_ - 1) % Block]; }

private:
    static constexpr std::size_t Block = std::size_t(1) << 16;
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::size_t size_ = 0;
};

// The nodes as read, in as few bytes as each needs: a leaf its 64 cells (its box comes from
// them), a branch its four children, its level and its box, in 16-bit coordinates up to level
// 16, else in a side table. Which nodes are leaves is one bit each, counted per 64, so that a
// node's place among the leaves or the branches is found without an index per node: a 32767 x
// 32767 soup's 22 million nodes take under 300 MB instead of 1.4 GB.
class Nodes
{
public:
    Nodes() { Add(Node {}); } // node 0: empty, of whatever level its parent needs

    std::size_t size() const { return size_; }
    int Level(std::size_t n) const { return IsLeaf(n) ? LeafLevel : levels_[BranchIndex(n)]; }

    void Add(const Node &node)
    {
        if (size_ % 64 == 0) {
            leafBits_.push_back(0);
            leavesBefore_.push_back(std::uint32_t(leafCount_));
        }
        if (node.level == LeafLevel) {
            leafBits_.back() |= std::uint64_t(1) << (size_ % 64);
            leaves_.push_back(node.rows);
            ++leafCount_;
        } else {
            levels_.push_back(std::uint8_t(node.level));
            branches_.push_back(node.children[0] | std::uint64_t(node.children[1]) << 32);
            branches_.push_back(node.children[2] | std::uint64_t(node.children[3]) << 32);
            const Box &box = node.box;
            if (node.level > SmallLevel) {
                branches_.push_back(big_.size());
                big_.push_back(box);
            } else if (box.Empty()) {
                branches_.push_back(EmptySmallBox);
            } else {
                branches_.push_back(std::uint64_t(box.minX) | std::uint64_t(box.minY) << 16
                    | std::uint64_t(box.maxX) << 32 | std::uint64_t(box.maxY) << 48);
            }
        }
        ++size_;
    }

    Node operator[](std::size_t n) const
    {
        Node node;
        if (IsLeaf(n)) {
            node.level = LeafLevel;
            node.rows = leaves_[LeafIndex(n)];
            node.box = LeafBox(node.rows);
            return node;
        }
        const std::size_t branch = BranchIndex(n);
        node.level = levels_[branch];
        const std::uint64_t first = branches_[3 * branch], second = branches_[3 * branch + 1];
        const std::uint64_t box = branches_[3 * branch + 2];
        node.children = { std::uint32_t(first), std::uint32_t(first >> 32), std::uint32_t(second),
            std::uint32_t(second >> 32) };
        if (node.level > SmallLevel)
            node.box = big_[std::size_t(box)];
        else if (box != EmptySmallBox)
            node.box = { std::int64_t(box & 0xFFFF), std::int64_t(box >> 16 & 0xFFFF),
                std::int64_t(box >> 32 & 0xFFFF), std::int64_t(box >> 48) };
        return node;
    }

    static Box LeafBox(std::uint64_t rows)
    {
        if (rows == 0)
            return {};
        std::uint64_t columns = 0;
        for (int r = 0; r < 8; ++r)
            columns |= rows >> (8 * r) & 0xFF;
        return { std::countr_zero(columns), std::countr_zero(rows) / 8,
            63 - std::countl_zero(columns), (63 - std::countl_zero(rows)) / 8 };
    }

private:
    static constexpr int SmallLevel = 16;
    static constexpr std::uint64_t EmptySmallBox = 0xFFFF; // minX 65535 past maxX 0

    bool IsLeaf(std::size_t n) const { return leafBits_[n / 64] >> (n % 64) & 1; }
    std::size_t LeafIndex(std::size_t n) const
    {
        const std::uint64_t before = leafBits_[n / 64] & ((std::uint64_t(1) << (n % 64)) - 1);
        return leavesBefore_[n / 64] + std::size_t(std::popcount(before));
    }
    std::size_t BranchIndex(std::size_t n) const { return n - LeafIndex(n); }

    Blocks<std::uint64_t> leafBits_; // bit n % 64 of word n / 64: node n is a leaf
    Blocks<std::uint32_t> leavesBefore_; // per word of leafBits_: the leaves before it
    Blocks<std::uint64_t> leaves_; // a leaf's rows
    Blocks<std::uint8_t> levels_; // per branch
    Blocks<std::uint64_t> branches_; // per branch: children 0 and 1, children 2 and 3, the box
    std::vector<Box> big_;
    std::size_t size_ = 0;
    std::size_t leafCount_ = 0;
};

Node ReadLeaf(QByteArrayView line, qint64 lineNumber)
{
    Node leaf;
    leaf.level = LeafLevel;
    int x = 0, y = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '$') {
            ++y, x = 0;
            continue;
        }
        if (c != '.' && c != '*')
            Fail(QStringLiteral("caractère « %1 » inattendu dans la feuille de la ligne %2 : "
                                "seuls « . », « * » et « $ » sont permis.")
                     .arg(Detail::Shown(line.sliced(i, 1)))
                     .arg(lineNumber));
        if (x >= 8 || y >= 8)
            Fail(QStringLiteral("la feuille de la ligne %1 dépasse 8 x 8 cellules.")
                     .arg(lineNumber));
        if (c == '*')
            leaf.rows |= std::uint64_t(1) << (8 * y + x);
        ++x;
    }
    leaf.box = Nodes::LeafBox(leaf.rows);
    return leaf;
}

Node ReadBranch(QByteArrayView line, qint64 lineNumber, const Nodes &nodes)
{
    std::array<std::int64_t, 5> values {};
    const char *pos = line.data(), *end = line.data() + line.size();
    for (std::int64_t &value : values) {
        while (pos < end && (*pos == ' ' || *pos == '\t'))
            ++pos;
        const auto [next, error] = std::from_chars(pos, end, value);
        if (error != std::errc() || value < 0)
            Fail(QStringLiteral("ligne %1 « %2 » illisible : attendu un nœud « niveau nw ne sw "
                                "se », cinq nombres entiers.")
                     .arg(lineNumber)
                     .arg(Detail::Shown(line)));
        pos = next;
    }
    while (pos < end && (*pos == ' ' || *pos == '\t'))
        ++pos;
    if (pos != end)
        Fail(QStringLiteral("ligne %1 « %2 » illisible : attendu un nœud « niveau nw ne sw se », "
                            "cinq nombres entiers.")
                 .arg(lineNumber)
                 .arg(Detail::Shown(line)));
    Node node;
    if (values[0] <= LeafLevel)
        Fail(QStringLiteral("nœud de niveau %1 à la ligne %2 : seul le format à deux états "
                            "(feuilles de 8 x 8 cellules, nœuds de niveau 4 et plus) est lu.")
                 .arg(values[0])
                 .arg(lineNumber));
    if (values[0] > MaxLevel)
        Fail(QStringLiteral("nœud de niveau %1 à la ligne %2 : au plus %3.")
                 .arg(values[0])
                 .arg(lineNumber)
                 .arg(MaxLevel));
    node.level = int(values[0]);
    const std::int64_t half = std::int64_t(1) << (node.level - 1);
    for (int i = 0; i < 4; ++i) {
        const std::int64_t index = values[std::size_t(i) + 1];
        // Only earlier nodes can be named, so the tree has no cycle and every box is known.
        if (index >= std::int64_t(nodes.size()))
            Fail(QStringLiteral("le nœud de la ligne %1 désigne le nœud n°%2, qui ne le précède "
                                "pas : un nœud ne désigne que des nœuds déjà lus.")
                     .arg(lineNumber)
                     .arg(index));
        if (index == 0)
            continue;
        const int childLevel = nodes.Level(std::size_t(index));
        if (childLevel != node.level - 1)
            Fail(QStringLiteral("le nœud de niveau %1 de la ligne %2 désigne le nœud n°%3 de "
                                "niveau %4 : attendu le niveau %5.")
                     .arg(node.level)
                     .arg(lineNumber)
                     .arg(index)
                     .arg(childLevel)
                     .arg(node.level - 1));
        node.children[std::size_t(i)] = std::uint32_t(index);
        node.box.Add(nodes[std::size_t(index)].box, (i & 1) * half, (i >> 1) * half);
    }
    return node;
}

// Sets the live cells of node, whose top-left corner is (x, y) relative to the pattern's box,
// in a bitmap of the box; only nodes holding live cells are visited, so the work is bounded by
// the box however much the tree shares.
class Expander
{
public:
    Expander(const Nodes &nodes, Size box)
        : nodes_(nodes)
        , width_(box.width)
        , stride_((std::size_t(box.width) + 63) / 64)
        , bits_(stride_ * std::size_t(box.height))
    { }

    void Visit(const Node &node, std::int64_t x, std::int64_t y)
    {
        if (node.box.Empty())
            return;
        if (node.level == LeafLevel) {
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c)
                    if (node.rows >> (8 * r + c) & 1)
                        Set(x + c, y + r);
            return;
        }
        const std::int64_t half = std::int64_t(1) << (node.level - 1);
        for (int i = 0; i < 4; ++i)
            if (node.children[std::size_t(i)])
                Visit(nodes_[node.children[std::size_t(i)]], x + (i & 1) * half,
                    y + (i >> 1) * half);
    }

    // The live cells into cells, row by row from the top.
    void AddTo(Cells &cells) const
    {
        const std::size_t rows = stride_ ? bits_.size() / stride_ : 0;
        for (std::size_t y = 0; y < rows; ++y) {
            const std::uint64_t *row = bits_.data() + y * stride_;
            for (int x = 0; x < width_;) {
                const std::uint64_t rest = row[std::size_t(x) / 64] >> (x % 64);
                if (rest == 0) {
                    x = (x / 64 + 1) * 64; // the rest of this word is dead
                    continue;
                }
                x += std::countr_zero(rest);
                int end = x + 1;
                while (end < width_ && (row[std::size_t(end) / 64] >> (end % 64) & 1))
                    ++end;
                cells.Add(x, std::int64_t(y), end - x);
                x = end;
            }
        }
    }

private:
    void Set(std::int64_t x, std::int64_t y)
    {
        bits_[std::size_t(y) * stride_ + std::size_t(x) / 64] |= std::uint64_t(1) << (x % 64);
    }

    const Nodes &nodes_;
    int width_;
    std::size_t stride_;
    std::vector<std::uint64_t> bits_;
};

using Quad = std::array<std::uint32_t, 4>;

struct QuadHash
{
    std::size_t operator()(const Quad &quad) const
    {
        std::uint64_t h = 0x9e3779b97f4a7c15ull;
        for (std::uint32_t value : quad)
            h = (h ^ value) * 0x100000001b3ull;
        return std::size_t(h ^ (h >> 29));
    }
};

} // namespace

Pattern ReadMacrocell(MdlGame::ByteSource &source)
{
    return ReadMacrocell(source, std::int64_t(MaxDimension) * MaxDimension);
}

Pattern ReadMacrocell(QByteArrayView bytes)
{
    MdlGame::ViewSource source = Detail::SourceOf(bytes);
    return ReadMacrocell(source);
}

Pattern ReadMacrocell(QByteArrayView bytes, std::int64_t maxCells)
{
    MdlGame::ViewSource source = Detail::SourceOf(bytes);
    return ReadMacrocell(source, maxCells);
}

Pattern ReadMacrocell(MdlGame::ByteSource &source, std::int64_t maxCells)
{
    Detail::TextLines lines(source);
    QByteArrayView line;
    if (!lines.Next(line) || !line.trimmed().startsWith("[M2]"))
        Fail(QStringLiteral("la première ligne doit commencer par « [M2] »."));
    Nodes nodes;
    while (lines.Next(line)) {
        const QByteArrayView trimmed = line.trimmed();
        if (trimmed.isEmpty()) {
            if (lines.Cut() && !lines.RestIsBlank())
                Fail(Detail::TooLongLine(lines.Number()));
            continue;
        }
        if (trimmed.startsWith("#R")) {
            if (const auto fault = Detail::RuleLineFault(
                    lines, trimmed, u"B3/S23 (naissance à 3 voisines, survie à 2 ou 3)"))
                Fail(*fault);
            continue;
        }
        if (trimmed.startsWith('#'))
            continue;
        const char first = trimmed[0];
        if (first == '.' || first == '*' || first == '$')
            nodes.Add(ReadLeaf(trimmed, lines.Number()));
        else if (first >= '0' && first <= '9')
            nodes.Add(ReadBranch(trimmed, lines.Number(), nodes));
        else
            Fail(QStringLiteral("ligne %1 « %2 » illisible : ni feuille, ni nœud, ni "
                                "commentaire « # ».")
                     .arg(lines.Number())
                     .arg(Detail::Shown(trimmed)));
        if (lines.Cut() && !lines.RestIsBlank())
            Fail(Detail::TooLongLine(lines.Number()));
        if (nodes.size() > std::numeric_limits<std::uint32_t>::max() / 2)
            Fail(QStringLiteral("trop de nœuds."));
    }
    Pattern pattern;
    if (nodes.size() == 1 || nodes[nodes.size() - 1].box.Empty())
        return pattern;
    // The root is the last node; its box is known without expanding anything.
    const Node root = nodes[nodes.size() - 1];
    const std::int64_t width = root.box.maxX - root.box.minX + 1;
    const std::int64_t height = root.box.maxY - root.box.minY + 1;
    if (width > MaxDimension || height > MaxDimension)
        Fail(QStringLiteral("les cellules vivantes s'étendent sur %1 x %2 cellules : au plus %3 "
                            "dans chaque sens.")
                 .arg(width)
                 .arg(height)
                 .arg(MaxDimension));
    if (width * height > maxCells)
        Fail(QStringLiteral("les cellules vivantes s'étendent sur %1 x %2 cellules : au plus %3 "
                            "cellules en tout.")
                 .arg(width)
                 .arg(height)
                 .arg(maxCells));
    pattern.box = { int(width), int(height) };
    Expander expander(nodes, pattern.box);
    expander.Visit(root, -root.box.minX, -root.box.minY);
    nodes = Nodes(); // the bits hold it all now
    expander.AddTo(pattern.cells);
    return pattern;
}

namespace {

// Numbers for distinct keys, in the order they first come: an open-addressed table of numbers
// into the keys kept in order, both sized once from a bound on how many keys can come, so that a
// terrain of sixteen million distinct leaves costs about 13 bytes each and no regrowth.
template <typename Key, typename Hash>
class Numbering
{
public:
    explicit Numbering(std::size_t bound)
        : size_(bound + bound / 3 + 16)
        , slots_(size_, 0)
    {
        keys_.reserve(bound);
    }
    // The key's number (the first key's is first), and whether it is new.
    std::pair<std::uint32_t, bool> Find(const Key &key, std::uint32_t first)
    {
        // The hash's low 32 bits scaled to the table: no power of two needed, so the table
        // stays three quarters full at most rather than half.
        std::size_t slot = std::size_t((std::uint64_t(std::uint32_t(Hash {}(key))) * size_) >> 32);
        for (;; slot = slot + 1 == size_ ? 0 : slot + 1) {
            const std::uint32_t index = slots_[slot];
            if (index == 0) {
                keys_.push_back(key);
                slots_[slot] = std::uint32_t(keys_.size());
                return { first + std::uint32_t(keys_.size()) - 1, true };
            }
            if (keys_[index - 1] == key)
                return { first + index - 1, false };
        }
    }

private:
    std::size_t size_;
    std::vector<std::uint32_t> slots_; // 0 empty, else 1 + the key's place in keys_
    std::vector<Key> keys_;
};

struct LeafHash
{
    std::size_t operator()(std::uint64_t leaf) const
    {
        const std::uint64_t h = leaf * 0x9e3779b97f4a7c15ull;
        return std::size_t(h ^ (h >> 32));
    }
};

} // namespace

void WriteMacrocell(const MdlGame::TerrainArray &terrain, MdlGame::ByteSink &out)
{
    const int dimX = terrain.DimX(), dimY = terrain.DimY();
    int level = LeafLevel;
    while ((1 << level) < std::max(dimX, dimY))
        ++level;
    out.Put("[M2] (Jeu de la vie)\n#R B3/S23\n");
    std::uint32_t count = 0; // lines written, so the next node's number is count + 1

    // Leaves, one 64-bit word each (row r in bits 8r..8r+7), numbered as they first appear; a
    // band of eight rows of them at a time.
    int side = 1 << (level - LeafLevel);
    std::vector<std::uint32_t> grid(std::size_t(side) * std::size_t(side));
    {
        const std::size_t leafColumns = (std::size_t(dimX) + 7) / 8;
        const std::size_t possible = leafColumns * ((std::size_t(dimY) + 7) / 8);
        Numbering<std::uint64_t, LeafHash> numbers(
            std::min<std::size_t>(possible, std::size_t(terrain.LiveCount())));
        std::vector<std::uint64_t> band(leafColumns);
        const auto number = [&](int bandY) {
            std::uint32_t *numbered = grid.data() + std::size_t(bandY) * std::size_t(side);
            for (std::size_t i = 0; i < leafColumns; ++i) {
                const std::uint64_t leaf = band[i];
                if (!leaf)
                    continue;
                band[i] = 0;
                const auto [leafNumber, added] = numbers.Find(leaf, 1);
                if (added) {
                    ++count;
                    int lastRow = 7;
                    while ((leaf >> (lastRow * 8) & 0xff) == 0)
                        --lastRow;
                    for (int r = 0; r <= lastRow; ++r) {
                        const unsigned bits = unsigned(leaf >> (r * 8) & 0xff);
                        for (int x = 0; bits >> x; ++x)
                            out.Put((bits >> x & 1) ? '*' : '.');
                        out.Put('$');
                    }
                    out.Put('\n');
                }
                numbered[i] = leafNumber;
            }
        };
        Detail::ForEachRow(terrain, [&](int y, const std::uint8_t *row) {
            for (int x = 0; x < dimX; ++x)
                if (row[x])
                    band[std::size_t(x) / 8] |= std::uint64_t(1) << ((y % 8) * 8 + x % 8);
            if (y % 8 == 7 || y == dimY - 1)
                number(y / 8);
        });
    }

    // Each level's nodes from four of the level below, equal nodes written once.
    for (int k = LeafLevel + 1; k <= level; ++k) {
        const int next = side / 2;
        std::vector<std::uint32_t> parents(std::size_t(next) * std::size_t(next));
        const std::size_t below = std::size_t(
            std::count_if(grid.begin(), grid.end(), [](std::uint32_t n) { return n != 0; }));
        Numbering<Quad, QuadHash> numbers(std::min(parents.size(), below));
        const std::uint32_t first = count + 1;
        for (int y = 0; y < next; ++y)
            for (int x = 0; x < next; ++x) {
                const auto at = [&](int dx, int dy) {
                    return grid[std::size_t(2 * y + dy) * std::size_t(side) + std::size_t(2 * x + dx)];
                };
                const Quad children { at(0, 0), at(1, 0), at(0, 1), at(1, 1) };
                if (children == Quad {})
                    continue;
                const auto [nodeNumber, added] = numbers.Find(children, first);
                if (added) {
                    ++count;
                    char text[80];
                    char *end = std::to_chars(text, text + 4, k).ptr;
                    for (std::uint32_t child : children) {
                        *end++ = ' ';
                        end = std::to_chars(end, end + 12, child).ptr;
                    }
                    *end++ = '\n';
                    out.Put(text, std::size_t(end - text));
                }
                parents[std::size_t(y) * std::size_t(next) + std::size_t(x)] = nodeNumber;
            }
        grid = std::move(parents);
        side = next;
    }
    // A terrain of one leaf, or an empty one, still needs a node for a reader to find its root.
    if (level == LeafLevel || count == 0) {
        char text[80];
        char *end = std::to_chars(text, text + 80, LeafLevel + 1).ptr;
        for (std::uint32_t child : { grid.empty() ? 0u : grid[0], 0u, 0u, 0u }) {
            *end++ = ' ';
            end = std::to_chars(end, end + 12, child).ptr;
        }
        *end++ = '\n';
        out.Put(text, std::size_t(end - text));
    }
}

QByteArray WriteMacrocell(const MdlGame::TerrainArray &terrain)
{
    return Codec::Collect([&](MdlGame::ByteSink &sink) { WriteMacrocell(terrain, sink); });
}

} // namespace Patterns
