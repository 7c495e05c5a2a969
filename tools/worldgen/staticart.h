#pragma once

#include "image16.h"

// Draws the static art of the sample world (the ids of StaticTiles) as
// shaded isometric shapes. The same id always gives the same picture.
class StaticArt
{
public:
    static Image16 draw(int id);
};
