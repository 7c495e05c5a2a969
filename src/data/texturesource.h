#pragma once

#include "data/texinfo.h"

// Where the map view gets the texture of a tile: the texture manager in the
// program, a recording stand-in where the drawing order is tested without
// OpenGL. texture 0 in the answer means there is nothing to draw.
class TextureSource
{
public:
    virtual ~TextureSource() = default;
    virtual TexInfo staticTexture(int id, int hue, bool partialHue, bool translucent) = 0;
    virtual TexInfo landTexture(int id, int hue, bool partialHue, bool translucent) = 0;
    virtual TexInfo texmapTexture(int id, int hue, bool partialHue, bool translucent) = 0;
};
