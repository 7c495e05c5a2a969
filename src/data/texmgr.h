#pragma once

#include "data/texinfo.h"
#include "data/textureatlas.h"
#include "data/texturesource.h"

#include <QCache>
#include <QHash>
#include <QObject>
#include <QVector>

class Art;
class Hues;
class QOffscreenSurface;
class QOpenGLContext;

// Turns tile images into OpenGL textures on first use and hands the same
// texture back on later requests. Two levels: decoded RGBA pixel blocks in
// small caches (50 per kind and drawing mode), so a texture can be rebuilt
// without decoding art again, and texture tables that cleanup() empties every
// minute. All map views share one OpenGL object space, so a texture made for
// one view serves all of them; the caller of a texture request has a context
// of that space current (the views call these while painting).
class TexMgr : public QObject, public TextureSource
{
    Q_OBJECT

public:
    static constexpr int CacheLimit = 50;
    static constexpr int CleanupInterval = 60000;
    static constexpr quint32 SolidAlpha = 0xFF000000;
    static constexpr quint32 TranslucentAlpha = 0xC8000000;

    TexMgr(Art *art, Hues *hues, QObject *parent = nullptr);
    ~TexMgr() override;

    TexInfo staticTexture(int id, int hue, bool partialHue, bool translucent) override;
    TexInfo landTexture(int id, int hue, bool partialHue, bool translucent) override;
    TexInfo texmapTexture(int id, int hue, bool partialHue, bool translucent) override;

    // Live textures of every table and atlas pages, for tests and diagnostics.
    int textureCount() const;
    int atlasPageCount() const { return m_atlas.pageCount(); }

public slots:
    void cleanup();

private:
    enum Kind { Static, Texmap, Land, KindCount };

    struct PixelBlock {
        quint16 texWidth = 0;
        quint16 texHeight = 0;
        quint16 width = 0;
        quint16 height = 0;
        QVector<quint32> pixels;
    };

    TexInfo texture(Kind kind, int id, int hue, bool partialHue, bool translucent);
    const PixelBlock *pixelBlock(Kind kind, quint32 key, int id, int hue, bool partialHue,
                                 bool translucent);
    void deleteTextures();
    bool makeSharedContextCurrent();

    Art *m_art;
    Hues *m_hues;
    QCache<quint32, PixelBlock> m_blocks[KindCount][2];
    QHash<quint32, TexInfo> m_textures[2][KindCount];
    TextureAtlas m_atlas;
    QOpenGLContext *m_context = nullptr;
    QOffscreenSurface *m_surface = nullptr;
};
