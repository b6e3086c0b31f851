#pragma once

// A 25 % soup from a seed: the same terrain in every test that asks for the same seed.

#include "Terrain.h"

#include <random>

inline MdlGame::TerrainArray TestSoup(int width, int height, unsigned seed)
{
    MdlGame::TerrainArray terrain(width, height);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (random() % 4 == 0)
                terrain.Set(x, y, true);
    return terrain;
}
