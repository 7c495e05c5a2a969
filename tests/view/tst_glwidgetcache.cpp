#include "app/glformat.h"
#include "data/art.h"
#include "data/hues.h"
#include "data/texmgr.h"
#include "data/tiledata.h"
#include "facet/facet.h"
#include "facet/mapblock.h"
#include "testenvironment.h"
#include "view/glwidget.h"
#include "worldgen.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Frames of the small sample world drawn from the block cache against frames
// drawn from a facet that keeps no block, so every block request reads the
// files again: a cache that hands out a stale, misplaced or half-built block
// shows as a pixel that differs.
class TestGLWidgetCache : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
    }

private slots:
    void initTestCase()
    {
        WorldGen world(1, true);
        QVERIFY(world.writeGameFiles(m_dir.path()));
        const auto file = [this](const char *name) { return m_dir.filePath(QLatin1String(name)); };
        QVERIFY(m_art.load(file("artidx.mul"), file("art.mul"), file("texidx.mul"), file("texmaps.mul")));
        QVERIFY(m_tileData.load(file("tiledata.mul")));
        QVERIFY(m_hues.load(file("hues.mul")));
        m_textures = std::make_unique<TexMgr>(&m_art, &m_hues);
        m_densest = densestBlockCentre();
    }

    void framesFromTheCacheMatchFramesFromTheFiles_data()
    {
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<int>("scaleStep");
        // (-1, -1) stands for the densest part of the map.
        QTest::addColumn<QPoint>("cell");
        // The default budget holds every block of these views; a budget of
        // a few blocks makes every frame evict and read blocks back.
        const qint64 fewBlocks = 48 * 1024;
        for (const auto &[name, budget] : {std::pair{"default budget", Facet::DefaultCacheBudget},
                                          std::pair{"few blocks", fewBlocks}}) {
            for (int step : {0, 3}) {
                const QByteArray scale = step == 0 ? "100 %" : "25 %";
                QTest::addRow("%s, %s, densest part", name, scale.constData())
                    << budget << step << QPoint(-1, -1);
                QTest::addRow("%s, %s, north-west corner", name, scale.constData())
                    << budget << step << QPoint(3, 2);
                QTest::addRow("%s, %s, south-east corner", name, scale.constData())
                    << budget << step << QPoint(125, 4093);
            }
        }
    }

    void framesFromTheCacheMatchFramesFromTheFiles()
    {
        QFETCH(qint64, budget);
        QFETCH(int, scaleStep);
        QFETCH(QPoint, cell);
        Facet cached(m_dir.path(), 0, &m_tileData, nullptr);
        Facet uncached(m_dir.path(), 0, &m_tileData, nullptr);
        QVERIFY(cached.isValid() && uncached.isValid());
        cached.setCacheBudget(budget);
        uncached.setCacheBudget(0);
        GLWidget cachedView(&m_art, &m_tileData, &cached, 0, m_textures.get());
        GLWidget uncachedView(&m_art, &m_tileData, &uncached, 0, m_textures.get());
        const QPoint centre = cell == QPoint(-1, -1) ? m_densest : cell;
        for (GLWidget *view : {&cachedView, &uncachedView}) {
            view->resize(480, 360);
            view->setScale(scaleStep);
            view->show();
            QVERIFY(QTest::qWaitForWindowExposed(view));
        }
        // The cached view comes to the cell by way of other places, so the
        // cache holds blocks it read for other frames.
        for (const QPoint &detour : {QPoint(20, 30), QPoint(-30, 8), QPoint(0, 0)}) {
            cachedView.gotoPoint(centre + detour);
            cachedView.grabFramebuffer();
        }
        uncachedView.gotoPoint(centre);
        const QImage fromFiles = uncachedView.grabFramebuffer();
        QVERIFY(uncachedView.cellPicks().size() > 0);
        QVERIFY(centre != m_densest || uncachedView.staticsPicks().size() > 20);
        QVERIFY(!fromFiles.isNull());
        const QImage fromCache = cachedView.grabFramebuffer();
        QCOMPARE(cachedView.drawList().quadCount(), uncachedView.drawList().quadCount());
        QCOMPARE(fromCache.size(), fromFiles.size());
        for (int y = 0; y < fromFiles.height(); ++y) {
            for (int x = 0; x < fromFiles.width(); ++x) {
                if (fromCache.pixel(x, y) != fromFiles.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
            }
        }
    }

private:
    // The middle of the block of map 0 with the most statics, so the frames
    // hold many statics over varied ground.
    QPoint densestBlockCentre()
    {
        Facet facet(m_dir.path(), 0, &m_tileData, nullptr);
        QPoint best;
        qsizetype most = -1;
        for (int bx = 0; bx < facet.blockWidth(); ++bx) {
            for (int by = 0; by < facet.blockHeight(); ++by) {
                const qsizetype count = facet.block(bx * 8, by * 8, 0)->staticsCount();
                if (count > most) {
                    most = count;
                    best = QPoint(bx * 8 + 4, by * 8 + 4);
                }
            }
        }
        return best;
    }

    QTemporaryDir m_dir;
    Art m_art;
    TileData m_tileData;
    Hues m_hues;
    std::unique_ptr<TexMgr> m_textures;
    QPoint m_densest;
};

QTEST_MAIN(TestGLWidgetCache)
#include "tst_glwidgetcache.moc"
