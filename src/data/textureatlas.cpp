#include "data/textureatlas.h"

#include <qopengl.h>

TextureAtlas::Region TextureAtlas::add(int width, int height, const quint32 *pixels)
{
    const int outerWidth = width + 2 * Border;
    const int outerHeight = height + 2 * Border;
    if (width <= 0 || height <= 0 || outerWidth > PageSide || outerHeight > PageSide)
        return {};
    int x = 0;
    int y = 0;
    Page *target = nullptr;
    for (Page &page : m_pages) {
        if (place(page, outerWidth, outerHeight, x, y)) {
            target = &page;
            break;
        }
    }
    if (!target) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, 4, PageSide, PageSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        m_pages.push_back({name, {}, 0});
        target = &m_pages.back();
        place(*target, outerWidth, outerHeight, x, y);
    }

    // The texture goes in with a border that repeats its opposite edges, as
    // a texture of its own repeats: a fragment exactly on a quad's edge (the
    // lower-left edge of a stretched ground cell takes such fragments) samples
    // one texel past the image and must find the same texel there as in the
    // tile's own texture, not a neighbour's texel or unused page.
    m_scratch.resize(size_t(outerWidth) * outerHeight);
    for (int row = 0; row < outerHeight; ++row) {
        const int sourceRow = (row - Border + height) % height;
        const quint32 *source = pixels + size_t(sourceRow) * width;
        quint32 *line = m_scratch.data() + size_t(row) * outerWidth;
        for (int column = 0; column < outerWidth; ++column)
            line[column] = source[(column - Border + width) % width];
    }
    glBindTexture(GL_TEXTURE_2D, target->name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, outerWidth, outerHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                    m_scratch.data());
    const float side = PageSide;
    x += Border;
    y += Border;
    return {target->name, x / side, y / side, (x + width) / side, (y + height) / side};
}

bool TextureAtlas::place(Page &page, int width, int height, int &x, int &y)
{
    for (Shelf &shelf : page.shelves) {
        if (shelf.height == height && shelf.usedWidth + width <= PageSide) {
            x = shelf.usedWidth;
            y = shelf.y;
            shelf.usedWidth += width;
            return true;
        }
    }
    if (page.usedHeight + height > PageSide)
        return false;
    page.shelves.push_back({page.usedHeight, height, width});
    x = 0;
    y = page.usedHeight;
    page.usedHeight += height;
    return true;
}

void TextureAtlas::clear()
{
    for (const Page &page : m_pages) {
        const GLuint name = page.name;
        glDeleteTextures(1, &name);
    }
    m_pages.clear();
}
