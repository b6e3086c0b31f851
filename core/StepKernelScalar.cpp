#include "StepKernelColumns.h"

#include <cstring>

namespace MdlGame::StepKernel {

namespace {

void ToBytes(const Cell *column, int rows, std::uint8_t *bytes)
{
    for (int y = 0; y < rows; ++y)
        bytes[y] = std::uint8_t(std::uint16_t(column[y].Current) >> 15);
}

std::uint64_t Load8(const std::uint8_t *bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

void Store(Cell &cell, std::uint8_t alive)
{
    const Bool16 flag = alive ? True : False;
    cell.Next = flag;
    cell.Current = flag;
}

// Eight rows at once, one byte each: a sum of eight 0/1 bytes never carries into the next
// byte, and after the "| alive" every byte is at most 9, so "equals 3" is a zero test of the
// byte xor 3 that cannot borrow either.
std::int64_t Compute(const std::uint8_t *left, const std::uint8_t *own, const std::uint8_t *right,
    int rows, Cell *column)
{
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t high = 0x8080808080808080u;
    std::int64_t live = 0;
    int y = 0;
    for (; y + 8 <= rows; y += 8) {
        const std::uint64_t sum = Load8(left + y - 1) + Load8(left + y) + Load8(left + y + 1)
            + Load8(own + y - 1) + Load8(own + y + 1) + Load8(right + y - 1) + Load8(right + y)
            + Load8(right + y + 1);
        const std::uint64_t differs = (sum | Load8(own + y)) ^ (3 * ones);
        const std::uint64_t born = (~(differs + 0x7F * ones) & high) >> 7;
        std::uint8_t alive[8];
        std::memcpy(alive, &born, sizeof alive);
        for (int i = 0; i < 8; ++i) {
            Store(column[y + i], alive[i]);
            live += alive[i];
        }
    }
    for (; y < rows; ++y) {
        const int sum = left[y - 1] + left[y] + left[y + 1] + own[y - 1] + own[y + 1] + right[y - 1]
            + right[y] + right[y + 1];
        const std::uint8_t alive = (sum | own[y]) == 3;
        Store(column[y], alive);
        live += alive;
    }
    return live;
}

} // namespace

const ColumnOps ScalarOps { 1, ToBytes, Compute };

} // namespace MdlGame::StepKernel
