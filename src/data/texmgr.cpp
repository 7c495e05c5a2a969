/*
 * Hands out one OpenGL texture per kind, id, hue and drawing mode, made on the first request.
 * texture() looks in the table for its mode and kind; on a miss, pixelBlock() yields decoded RGBA
 * words from its cache or from Art, and texture() uploads them as a texture of their own and into
 * the shared atlas before storing the result. cleanup(), run by a timer, deletes every stored
 * texture and atlas page but keeps the pixel caches.
 */
#include "data/texmgr.h"

#include "data/art.h"
#include "data/hues.h"

#include <QDebug>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QTimer>
#include <qopengl.h>

TexMgr::TexMgr(Art *art, Hues *hues, QObject *parent)
    : QObject(parent)
    , m_art(art)
    , m_hues(hues)
{
    // Each of the three kinds has a solid and a translucent cache; each block costs 1, so a cache
    // holds at most 50.
    for (auto &kind : m_blocks) {
        for (auto &cache : kind)
            cache.setMaxCost(CacheLimit);
    }
    // A one-shot timer; cleanup() arms the next one, so cleanups repeat for the object's lifetime.
    QTimer::singleShot(CleanupInterval, this, &TexMgr::cleanup);
}

TexMgr::~TexMgr()
{
    // Frees the remaining names and pages, borrowing a context of the shared space when none is
    // current.
    deleteTextures();
}

TexInfo TexMgr::staticTexture(int id, int hue, bool partialHue, bool translucent)
{
    return texture(Static, id, hue, partialHue, translucent);
}

TexInfo TexMgr::landTexture(int id, int hue, bool partialHue, bool translucent)
{
    return texture(Land, id, hue, partialHue, translucent);
}

TexInfo TexMgr::texmapTexture(int id, int hue, bool partialHue, bool translucent)
{
    return texture(Texmap, id, hue, partialHue, translucent);
}

int TexMgr::textureCount() const
{
    int count = 0;
    for (const auto &mode : m_textures) {
        for (const auto &table : mode)
            count += int(table.size());
    }
    return count;
}

TexInfo TexMgr::texture(Kind kind, int id, int hue, bool partialHue, bool translucent)
{
    // The partial hue flag is not part of the key: a tile id is always drawn
    // with the same flag from its tile data.
    const quint32 key = (quint32(hue) << 16) | (quint32(id) & 0xFFFF);
    // Tables are indexed [mode][kind], block caches [kind][mode]. Example key: id 0x1234 with hue
    // 5 gives 0x00051234.
    QHash<quint32, TexInfo> &table = m_textures[translucent ? 1 : 0][kind];
    const auto found = table.constFind(key);
    if (found != table.constEnd())
        return *found;

    const PixelBlock *block = pixelBlock(kind, key, id, hue, partialHue, translucent);
    // A failure is not stored, so each later request decodes and warns again; the zero TexInfo
    // means nothing to draw.
    if (!block) {
        switch (kind) {
        case Static:
            qWarning("Bad statics id: %d", id);
            break;
        case Land:
            qWarning("Bad Terrain id: %d", id);
            break;
        default:
            qWarning("Bad Texmap id: %d", id);
            break;
        }
        return {};
    }

    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, block->texWidth, block->texHeight, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, block->pixels.constData());

    TexInfo info{name, block->texWidth, block->texHeight, block->width, block->height};
    // The same pixels also go into an atlas page; a block too big for a page leaves atlas at 0.
    const TextureAtlas::Region region =
        m_atlas.add(block->texWidth, block->texHeight, block->pixels.constData());
    info.atlas = region.page;
    info.s0 = region.s0;
    info.t0 = region.t0;
    info.s1 = region.s1;
    info.t1 = region.t1;
    // add() binds the atlas page, so the tile's own texture is bound again, as it was after its
    // upload.
    glBindTexture(GL_TEXTURE_2D, name);
    table.insert(key, info);
    return info;
}

const TexMgr::PixelBlock *TexMgr::pixelBlock(Kind kind, quint32 key, int id, int hue,
                                             bool partialHue, bool translucent)
{
    const quint32 alpha = translucent ? TranslucentAlpha : SolidAlpha;
    // Hue 0, or no Hues, means no recolouring.
    const quint16 *hueColors = m_hues && hue > 0 ? m_hues->colors(hue) : nullptr;
    QCache<quint32, PixelBlock> &cache = m_blocks[kind][translucent ? 1 : 0];
    // Blocks share the texture tables' key, so a texture dropped by cleanup() is rebuilt without
    // decoding art again.
    if (const PixelBlock *cached = cache.object(key))
        return cached;
    if (!m_art)
        return nullptr;

    int texWidth = 0;
    int texHeight = 0;
    int width = 0;
    int height = 0;
    const quint32 *pixels = nullptr;
    switch (kind) {
    case Static:
        pixels = m_art->staticPixels(id, texWidth, texHeight, width, height, hueColors, partialHue,
                                     alpha);
        break;
    case Land:
        pixels = m_art->landPixels(id, texWidth, texHeight, width, height, hueColors, partialHue,
                                   alpha);
        break;
    default:
        pixels = m_art->texmapPixels(id, texWidth, texHeight, width, height, hueColors,
                                     partialHue, alpha);
        break;
    }
    // Art gave nothing usable: nothing is cached, so the next request asks Art again.
    if (!pixels || texWidth <= 0 || texHeight <= 0)
        return nullptr;

    auto *block = new PixelBlock;
    block->texWidth = quint16(texWidth);
    block->texHeight = quint16(texHeight);
    block->width = quint16(width);
    block->height = quint16(height);
    // Copies all texWidth x texHeight words, padding included, because the upload takes the whole
    // block.
    block->pixels = QVector<quint32>(pixels, pixels + qsizetype(texWidth) * texHeight);
    // insert() takes ownership and may drop the least recently used block.
    cache.insert(key, block, 1);
    // Looked up through the cache because the block now belongs to it.
    return cache.object(key);
}

void TexMgr::cleanup()
{
    deleteTextures();
    QTimer::singleShot(CleanupInterval, this, &TexMgr::cleanup);
}

void TexMgr::deleteTextures()
{
    if (textureCount() == 0)
        return;
    // The timer runs outside any paint, so no context may be current; the
    // names belong to the shared object space, so a context of that space
    // must be current while they are deleted.
    QOpenGLContext *previous = QOpenGLContext::currentContext();
    QSurface *previousSurface = previous ? previous->surface() : nullptr;
    QOpenGLContext *global = QOpenGLContext::globalShareContext();
    // A current context of the global share group can delete the names itself; otherwise the
    // private one is made current.
    const bool shared = previous && global && previous->shareGroup() == global->shareGroup();
    if (!shared && !makeSharedContextCurrent()) {
        // Without a context the names cannot be freed; forgetting them is
        // all that is left, so the next request makes new ones.
        for (auto &mode : m_textures) {
            for (auto &table : mode)
                table.clear();
        }
        m_atlas.forget();
        return;
    }
    for (auto &mode : m_textures) {
        for (Kind kind : {Static, Texmap, Land}) {
            for (const TexInfo &info : std::as_const(mode[kind])) {
                const GLuint name = info.texture;
                glDeleteTextures(1, &name);
            }
            mode[kind].clear();
        }
    }
    // Pages go under the same context, before the previous one is restored.
    m_atlas.clear();
    // Leave the previous context current again, or none if none was.
    if (!shared) {
        if (previous)
            previous->makeCurrent(previousSurface);
        else
            m_context->doneCurrent();
    }
}

// Makes current an offscreen context sharing the global share context's objects. It is created on
// the first call with that context's format and kept afterwards; returns false when any step
// fails.
bool TexMgr::makeSharedContextCurrent()
{
    QOpenGLContext *global = QOpenGLContext::globalShareContext();
    if (!global)
        return false;
    if (!m_context) {
        m_surface = new QOffscreenSurface(nullptr, this);
        m_surface->setFormat(global->format());
        m_surface->create();
        m_context = new QOpenGLContext(this);
        m_context->setFormat(global->format());
        m_context->setShareContext(global);
        if (!m_context->create()) {
            delete m_context;
            m_context = nullptr;
            return false;
        }
    }
    return m_context->makeCurrent(m_surface);
}
