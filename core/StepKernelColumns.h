#pragma once

// What every kernel provides to the column pass of StepKernel.cpp. A byte column holds 0 or 1
// per row, with a zero byte before row 0 and after the last row, so the neighbours of any row
// can be read without bounds tests.

#include "Cell.h"

#include <cstdint>

namespace MdlGame::StepKernel {

struct ColumnOps
{
    // Rows handled per vector; the pass finishes each column's remaining rows with the scalar ops.
    int width;
    // Writes rows [0, rows) of the column's alive bytes.
    void (*toBytes)(const Cell *column, int rows, std::uint8_t *bytes);
    // Computes rows [0, rows) of a column from the bytes of its left, own and right columns,
    // writes both flags of each cell and returns how many are alive.
    std::int64_t (*compute)(const std::uint8_t *left, const std::uint8_t *own,
        const std::uint8_t *right, int rows, Cell *column);
};

extern const ColumnOps ScalarOps;
#if defined(__x86_64__)
extern const ColumnOps Sse41Ops;
extern const ColumnOps Avx2Ops;
#endif

} // namespace MdlGame::StepKernel
