#pragma once

#include "image16.h"
#include "noise.h"
#include "tileset.h"

#include <QColor>

// Draws the land art of the sample world: the 44 x 44 diamonds of every land
// id of TileSet (plain kinds and edge tiles) and the square texture map of
// every kind. Patterns repeat once per cell, so neighbouring tiles join.
class LandArt
{
public:
    LandArt();

    Image16 land(int id) const;
    Image16 texmap(LandKind kind) const;

    // Colour of a kind at point (u, v) of a cell (both 0..1); `grain` varies
    // the fine speckle between the variants of a kind.
    QColor colour(LandKind kind, double u, double v, int grain) const;

private:
    Image16 diamond(LandKind from, LandKind to, int slot, int grain) const;
    Noise m_noise;
};
