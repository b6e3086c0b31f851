#pragma once

// The generation step over the whole terrain, in one pass over the columns. Kernels for wider
// vector units are picked at run time from what the processor has; all give identical results.

#include "Terrain.h"

#include <cstdint>
#include <vector>

namespace MdlGame::StepKernel {

enum class Kind { Scalar, Sse41, Avx2 };

const char *Name(Kind kind);
bool Available(Kind kind);
std::vector<Kind> AvailableKinds();

// The kernel Step uses: the best available one, unless forced.
Kind Active();
// Throws std::invalid_argument when this processor cannot run the kind.
void Force(Kind kind);
void ChooseBest();

// Computes the next generation of every cell, writes it to both flags and returns the number
// of live cells.
std::int64_t Step(TerrainArray &terrain);
std::int64_t StepWith(Kind kind, TerrainArray &terrain);

} // namespace MdlGame::StepKernel
