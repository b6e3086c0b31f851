// Steps a 25 % soup a few times and prints the process's peak resident memory, so the cost of
// a terrain can be told from the program's own: jdlv_peak_memory DIMX DIMY STEPS [literal]

#include "BenchSupport.h"
#include "MdlGame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s DIMX DIMY STEPS [literal]\n", argv[0]);
        return 2;
    }
    const bool literal = argc > 4 && std::strcmp(argv[4], "literal") == 0;
    const int dimX = std::atoi(argv[1]), dimY = std::atoi(argv[2]), steps = std::atoi(argv[3]);
    if (literal) {
        Bench::LiteralTerrain terrain(dimX, dimY);
        Bench::FillSoup(terrain);
        for (int i = 0; i < steps; ++i)
            Bench::LiteralStep(terrain);
    } else {
        MdlGame::ResizeTerrain(dimX, dimY);
        Bench::FillSoup(MdlGame::Terrain);
        for (int i = 0; i < steps; ++i)
            MdlGame::NextGeneration();
    }
    std::printf("core %sx%s, %s steps: %s\n", argv[1], argv[2], literal ? "literal" : "program",
        Bench::PeakResident().c_str());
    return 0;
}
