#include "data/textureatlas.h"

#include <qopengl.h>

TextureAtlas::Region TextureAtlas::add(int width, int height, const quint32 *pixels)
{
    if (width <= 0 || height <= 0 || width > PageSide || height > PageSide)
        return {};
    int x = 0;
    int y = 0;
    Page *target = nullptr;
    for (Page &page : m_pages) {
        if (place(page, width, height, x, y)) {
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
        place(*target, width, height, x, y);
    }
    glBindTexture(GL_TEXTURE_2D, target->name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    const float side = PageSide;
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
