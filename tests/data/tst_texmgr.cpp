/*
 * Checks TexMgr, which turns art into OpenGL textures. It serves static, land and texture-map art,
 * optionally hued and translucent. initTestCase writes small art, texmap and hues files once,
 * loads them into m_art and m_hues, and makes an offscreen context current. The tests then check
 * texture sizes, caching of identical requests, alpha values and copies packed into an atlas page
 * with one-texel wrapped borders. They also check warnings for bad ids and rebuilding from cached
 * pixels after cleanup().
 */
#include "app/glformat.h"
#include "artwriter.h"
#include "data/art.h"
#include "data/hues.h"
#include "data/texmgr.h"
#include "hueswriter.h"
#include "testenvironment.h"
#include "texmapwriter.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QTemporaryDir>
#include <QtTest>
#include <qopengl.h>

#include <memory>

class TestTexMgr : public QObject
{
    Q_OBJECT

public:
    // Runs before QTEST_MAIN builds the application object.
    static void initMain()
    {
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
    }

private:
    // 31 << 10 is 0x7C00, a five-bit colour with only its red part at full strength. It is read
    // back as 0xF8 red.
    static constexpr quint16 Red = 31 << 10;

    QTemporaryDir m_dir;
    Art m_art;
    Hues m_hues;
    QOffscreenSurface m_surface;
    // Created and made current once in initTestCase, then used by every test that touches OpenGL.
    QOpenGLContext m_context;

    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

    // Also used to restore the art after cleanupRebuildsFromCachedPixels loads missing files.
    bool loadArt()
    {
        return m_art.load(path("artidx.mul"), path("art.mul"), path("texidx.mul"),
                          path("texmaps.mul"));
    }

    // The texture's pixels as OpenGL holds them, one RGBA word each.
    static QVector<quint32> texturePixels(const TexInfo &info)
    {
        // One word per texel of the padded texture (texWidth by texHeight), not of the image.
        QVector<quint32> pixels(info.texWidth * info.texHeight);
        glBindTexture(GL_TEXTURE_2D, info.texture);
        // On a little-endian host each word reads, from high byte to low, alpha, blue, green, red.
        // 0xFF0000F8 is therefore opaque red.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

private slots:
    void initTestCase()
    {
        ArtWriter art;
        // Static 100 is a 45 by 10 image that is entirely red.
        art.setStatic(100, 45, 10, QVector<quint16>(45 * 10, Red));
        art.setLand(7, QVector<quint16>(44 * 44, Red));
        TexMapWriter texmaps;
        texmaps.setTexmap(3, 64, QVector<quint16>(64 * 64, Red));
        texmaps.setTexmap(4, 128, QVector<quint16>(128 * 128, Red));
        HuesWriter hues;
        // Hue 2 maps every colour to 31, which is full blue in the five-bit format.
        hues.setHue(2, QVector<quint16>(32, 31));
        QVERIFY(art.write(path("artidx.mul"), path("art.mul")));
        QVERIFY(texmaps.write(path("texidx.mul"), path("texmaps.mul")));
        QVERIFY(hues.write(path("hues.mul")));
        QVERIFY(loadArt());
        QVERIFY(m_hues.load(path("hues.mul")));

        // The surface takes the global share context's format, and the context shares with it.
        m_surface.setFormat(QOpenGLContext::globalShareContext()->format());
        m_surface.create();
        m_context.setShareContext(QOpenGLContext::globalShareContext());
        QVERIFY(m_context.create());
        // Stays current through all later tests; two tests release it briefly around cleanup().
        QVERIFY(m_context.makeCurrent(&m_surface));
    }

    void sizes_data()
    {
        QTest::addColumn<char>("kind");
        QTest::addColumn<int>("id");
        QTest::addColumn<QSize>("texture");
        QTest::addColumn<QSize>("image");

        // The texture sizes round each side up to a power of two: 45 by 10 becomes 64 by 32 and 44
        // becomes 64. width and height keep the image size.
        QTest::newRow("45x10 static") << 's' << 100 << QSize(64, 32) << QSize(45, 10);
        QTest::newRow("land") << 'l' << 7 << QSize(64, 64) << QSize(44, 44);
        QTest::newRow("64 texture map") << 't' << 3 << QSize(64, 64) << QSize(64, 64);
        QTest::newRow("128 texture map") << 't' << 4 << QSize(128, 128) << QSize(128, 128);
    }

    void sizes()
    {
        QFETCH(char, kind);
        QFETCH(int, id);
        QFETCH(QSize, texture);
        QFETCH(QSize, image);
        TexMgr textures(&m_art, &m_hues);
        // The second argument is the hue (0 for none); the last argument asks for translucency.
        const TexInfo info = kind == 's'   ? textures.staticTexture(id, 0, false, false)
                             : kind == 'l' ? textures.landTexture(id, 0, false, false)
                                           : textures.texmapTexture(id, 0, false, false);
        QVERIFY(info.texture != 0);
        QCOMPARE(QSize(info.texWidth, info.texHeight), texture);
        QCOMPARE(QSize(info.width, info.height), image);
        QVERIFY(glIsTexture(info.texture));
    }

    void sameRequestSameTexture()
    {
        TexMgr textures(&m_art, &m_hues);
        const TexInfo first = textures.staticTexture(100, 0, false, false);
        // The same id, hue and flags give back the same texture name.
        QCOMPARE(textures.staticTexture(100, 0, false, false).texture, first.texture);
        const TexInfo hued = textures.staticTexture(100, 2, false, false);
        QVERIFY(hued.texture != first.texture);
        // Hue 2 turns red into blue, 0xFFF80000 on a little-endian host.
        QCOMPARE(texturePixels(hued).at(0), 0xFFF80000u); // hue 2 is pure blue
        // Land and static ids live in separate tables.
        QVERIFY(textures.landTexture(7, 0, false, false).texture != first.texture);
        // Three textures: plain static 100, hued static 100 and land 7.
        QCOMPARE(textures.textureCount(), 3);
    }

    void solidAndTranslucentAlpha()
    {
        TexMgr textures(&m_art, &m_hues);
        const TexInfo solid = textures.staticTexture(100, 0, false, false);
        const TexInfo translucent = textures.staticTexture(100, 0, false, true);
        QVERIFY(solid.texture != translucent.texture);
        const QVector<quint32> solidPixels = texturePixels(solid);
        const QVector<quint32> translucentPixels = texturePixels(translucent);
        // Solid texels have alpha 0xFF; translucent ones get 0xC8, which is 200.
        QCOMPARE(solidPixels.at(0), 0xFF0000F8u);
        QCOMPARE(translucentPixels.at(0), 0xC80000F8u);
        // Outside the 45 x 10 image the texture is transparent.
        QCOMPARE(solidPixels.at(45), 0u);
        // Rows are texWidth = 64 texels apart, so 10 * 64 is column 0 of row 10, just below the
        // image.
        QCOMPARE(solidPixels.at(10 * 64), 0u);
    }

    void atlasHoldsTheSameTexture()
    {
        TexMgr textures(&m_art, &m_hues);
        const TexInfo land = textures.landTexture(7, 0, false, false);
        const TexInfo stat = textures.staticTexture(100, 2, false, true);
        QVERIFY(land.atlas != 0);
        QCOMPARE(stat.atlas, land.atlas);
        // Both textures fit in one page.
        QCOMPARE(textures.atlasPageCount(), 1);

        // The whole page is read back so that each slot and its border can be checked.
        const int side = TextureAtlas::PageSide;
        QVector<quint32> page(side * side);
        glBindTexture(GL_TEXTURE_2D, land.atlas);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, page.data());
        for (const TexInfo &info : {land, stat}) {
            // s0 and t0 are fractions of the page, so multiplying by PageSide gives the slot's
            // texel offset.
            const int x0 = qRound(info.s0 * side);
            const int y0 = qRound(info.t0 * side);
            // The slot spans the full padded texture, not just the image.
            QCOMPARE(qRound(info.s1 * side) - x0, info.texWidth);
            QCOMPARE(qRound(info.t1 * side) - y0, info.texHeight);
            const QVector<quint32> own = texturePixels(info);
            for (int y = 0; y < info.texHeight; ++y) {
                for (int x = 0; x < info.texWidth; ++x)
                    QCOMPARE(page.at((y0 + y) * side + x0 + x), own.at(y * info.texWidth + x));
            }
            // One texel past each edge the page repeats the opposite edge, as
            // the tile's own texture does when sampled there.
            const int w = info.texWidth;
            const int h = info.texHeight;
            // Columns -1 and w on every row from -1 to h, corners included. For example, with w =
            // 64 column -1 holds column 63 and column 64 holds column 0.
            for (int y = -1; y <= h; ++y) {
                for (int x : {-1, w}) {
                    QCOMPARE(page.at((y0 + y) * side + x0 + x),
                             own.at(((y + h) % h) * w + (x + w) % w));
                }
            }
            // Rows -1 and h for the inner columns take the opposite edge row of the same column.
            for (int x = 0; x < w; ++x) {
                for (int y : {-1, h})
                    QCOMPARE(page.at((y0 + y) * side + x0 + x), own.at(((y + h) % h) * w + x));
            }
        }

        // cleanup() is called with no context current, as it is when run from a timer.
        m_context.doneCurrent();
        textures.cleanup();
        QVERIFY(m_context.makeCurrent(&m_surface));
        // After cleanup the page count is 0 and the page's texture name no longer exists.
        QCOMPARE(textures.atlasPageCount(), 0);
        QVERIFY(!glIsTexture(land.atlas));
    }

    // A bad id is warned about on each request and never cached as a result.
    void badIdWarnsEveryTime()
    {
        TexMgr textures(&m_art, &m_hues);
        for (int i = 0; i < 2; ++i) {
            // Each iteration expects its own warning, so a repeated request must warn again.
            QTest::ignoreMessage(QtWarningMsg, "Bad statics id: 555");
            QCOMPARE(textures.staticTexture(555, 0, false, false).texture, 0u);
        }
        QTest::ignoreMessage(QtWarningMsg, "Bad Terrain id: 8");
        QCOMPARE(textures.landTexture(8, 0, false, false).texture, 0u);
        QTest::ignoreMessage(QtWarningMsg, "Bad Texmap id: 9");
        // A bad texmap id gives an empty result, here shown by a zero width.
        QCOMPARE(textures.texmapTexture(9, 0, false, false).width, 0);
        // Failed requests add nothing to the texture count.
        QCOMPARE(textures.textureCount(), 0);
    }

    void cleanupRebuildsFromCachedPixels()
    {
        TexMgr textures(&m_art, &m_hues);
        const TexInfo before = textures.staticTexture(100, 0, false, false);
        // Kept for comparison with the texture rebuilt after cleanup.
        const QVector<quint32> pixels = texturePixels(before);

        // Cleanup runs from a timer, with no context current.
        m_context.doneCurrent();
        textures.cleanup();
        // cleanup() drops every texture, even though no context was current during the call.
        QCOMPARE(textures.textureCount(), 0);
        QVERIFY(m_context.makeCurrent(&m_surface));
        QVERIFY(!glIsTexture(before.texture));

        // With the art gone, the texture comes back from the pixel cache.
        m_art.load(path("missing-idx"), path("missing"), path("missing-tidx"), path("missing-t"));
        // The texture comes back with the same sizes and pixels from the pixels cached before
        // cleanup.
        const TexInfo after = textures.staticTexture(100, 0, false, false);
        // The real art is reloaded before the checks, because a failing check would leave the
        // function early and break the tests that follow.
        QVERIFY(loadArt());
        QVERIFY(after.texture != 0);
        QCOMPARE(after.texWidth, before.texWidth);
        QCOMPARE(after.texHeight, before.texHeight);
        QCOMPARE(after.width, before.width);
        QCOMPARE(after.height, before.height);
        QCOMPARE(texturePixels(after), pixels);
    }
};

// Builds a GUI application object, which the offscreen surface and the OpenGL context need.
QTEST_MAIN(TestTexMgr)
#include "tst_texmgr.moc"
