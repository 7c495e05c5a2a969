#pragma once

#include <QtGlobal>

#include <vector>

// Large OpenGL textures ("pages") that hold many tile textures side by side,
// so the map view can draw long runs of differently textured quads with one
// texture bound. Tile textures have power-of-two sides, so each page is cut
// into shelves of one height each and a texture goes on the first shelf of
// its height with room left. Each texture is surrounded by a border of its
// opposite edges, so sampling at its edges gives what the tile's own
// repeating texture gives. A context of the shared object space must be
// current for every call.
class TextureAtlas
{
public:
    static constexpr int PageSide = 2048;
    // Texels around each texture holding its opposite edges.
    static constexpr int Border = 1;

    struct Region {
        quint32 page = 0; // 0 = not placed
        float s0 = 0;
        float t0 = 0;
        float s1 = 0;
        float t1 = 0;
    };

    // Uploads width x height RGBA words into a page and returns where they
    // went; a texture larger than a page is not placed.
    Region add(int width, int height, const quint32 *pixels);
    // Deletes every page.
    void clear();
    // Drops the pages without deleting them, when no context is at hand.
    void forget() { m_pages.clear(); }
    int pageCount() const { return int(m_pages.size()); }

private:
    struct Shelf {
        int y;
        int height;
        int usedWidth;
    };
    struct Page {
        quint32 name;
        std::vector<Shelf> shelves;
        int usedHeight;
    };

    bool place(Page &page, int width, int height, int &x, int &y);

    std::vector<Page> m_pages;
    std::vector<quint32> m_scratch;
};
