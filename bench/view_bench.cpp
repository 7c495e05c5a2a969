// Times frames of the map view: a 1920 x 1080 view of the densest part of the
// sample world at scale 1.0 and 0.25, against a floor measured in the same
// run and context: the same number of textured quads, prebuilt in one vertex
// array and submitted in one call with one texture. Prints both ratios.
//
// usage: view_bench [world folder]   (without one, the small sample world is
// generated into a temporary folder). Run under a display, e.g.
// QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24" view_bench

#include "app/glformat.h"
#include "data/art.h"
#include "data/hues.h"
#include "data/texmgr.h"
#include "data/tiledata.h"
#include "facet/facet.h"
#include "facet/mapblock.h"
#include "view/glwidget.h"
#include "worldgen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <qopengl.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Frames = 20;

// The map view with its paint and a floor drawing callable from outside.
class BenchView : public GLWidget
{
public:
    using GLWidget::GLWidget;

    double frameMs()
    {
        makeCurrent();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < Frames; ++i) {
            paintGL();
            glFinish();
        }
        const double ms = timer.nsecsElapsed() / 1e6 / Frames;
        doneCurrent();
        return ms;
    }

    // The frame's quads, copied once, drawn with one texture in one call.
    double floorMs()
    {
        makeCurrent();
        paintGL();
        const DrawList &list = drawList();
        const std::vector<qint32> vertices = list.vertices();
        const std::vector<float> texCoords = list.texCoords();
        const GLuint texture = list.runs().empty() ? 0 : list.runs().front().texture;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < Frames; ++i) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glScaled(scale(), scale(), scale());
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
            glBindTexture(GL_TEXTURE_2D, texture);
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glVertexPointer(2, GL_INT, 0, vertices.data());
            glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
            glDrawArrays(GL_QUADS, 0, GLsizei(vertices.size() / 2));
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glDisableClientState(GL_VERTEX_ARRAY);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glFinish();
        }
        const double ms = timer.nsecsElapsed() / 1e6 / Frames;
        doneCurrent();
        return ms;
    }
};

// The facet cell at the middle of the 8 x 8 block window holding the most
// statics.
QPoint densestCell(Facet &facet, int &count)
{
    const int bw = facet.blockWidth();
    const int bh = facet.blockHeight();
    std::vector<int> perBlock(std::size_t(bw) * bh);
    for (int bx = 0; bx < bw; ++bx) {
        for (int by = 0; by < bh; ++by) {
            MapBlock *block = facet.block(bx * 8, by * 8, 0);
            int n = 0;
            for (int x = 0; x < 8; ++x) {
                for (int y = 0; y < 8; ++y)
                    n += int(block->cellStatics(x, y).size());
            }
            perBlock[std::size_t(bx) * bh + by] = n;
        }
    }
    constexpr int Window = 8;
    QPoint best;
    count = -1;
    for (int bx = 0; bx + Window <= bw; ++bx) {
        for (int by = 0; by + Window <= bh; ++by) {
            int n = 0;
            for (int i = 0; i < Window; ++i) {
                for (int j = 0; j < Window; ++j)
                    n += perBlock[std::size_t(bx + i) * bh + by + j];
            }
            if (n > count) {
                count = n;
                best = QPoint((bx + Window / 2) * 8, (by + Window / 2) * 8);
            }
        }
    }
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    GLFormat::setDefaults();
    QApplication app(argc, argv);

    QTemporaryDir generated;
    QString folder;
    if (argc > 1) {
        folder = QString::fromLocal8Bit(argv[1]);
    } else {
        std::puts("generating the small sample world ...");
        WorldGen world(1, true);
        if (!world.writeGameFiles(generated.path())) {
            std::fputs("cannot generate the sample world\n", stderr);
            return 1;
        }
        folder = generated.path();
    }
    const auto file = [&folder](const char *name) { return folder + u'/' + QLatin1String(name); };

    Art art;
    TileData tileData;
    Hues hues;
    if (!art.load(file("artidx.mul"), file("art.mul"), file("texidx.mul"), file("texmaps.mul"))
        || !tileData.load(file("tiledata.mul")) || !hues.load(file("hues.mul"))) {
        std::fputs("cannot load the world's art, tile data or hues\n", stderr);
        return 1;
    }

    // The densest part of any facet of the world.
    std::unique_ptr<Facet> facet;
    QPoint centre;
    int densest = -1;
    for (int mapIndex : {0, 2, 3, 4}) {
        auto candidate = std::make_unique<Facet>(folder, mapIndex, &tileData, nullptr);
        if (!candidate->isValid())
            continue;
        int count = 0;
        const QPoint cell = densestCell(*candidate, count);
        if (count > densest) {
            densest = count;
            centre = cell;
            facet = std::move(candidate);
        }
    }
    if (!facet) {
        std::fputs("the world has no facet\n", stderr);
        return 1;
    }
    std::printf("map %d, centre %d,%d, %d statics in the 64 x 64 cells around it\n",
                facet->mapIndex(), centre.x(), centre.y(), densest);

    TexMgr textures(&art, &hues);
    BenchView view(&art, &tileData, facet.get(), 0, &textures);
    view.resize(1920, 1080);
    view.gotoPoint(centre);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        std::fputs("the view was not shown\n", stderr);
        return 1;
    }

    bool withinTarget = true;
    for (int step : {0, 3}) {
        view.setScale(step);
        view.grabFramebuffer(); // makes every texture of the frame
        const double frame = view.frameMs();
        const double floor = view.floorMs();
        const double ratio = frame / floor;
        // The frame's work without OpenGL drawing: walking the cells and
        // building the quads and pick lists.
        SceneBuilder builder(&textures);
        QElapsedTimer buildTimer;
        buildTimer.start();
        for (int i = 0; i < Frames; ++i)
            builder.build(facet.get(), 0, view.viewGeometry(), view.options(), &view.selection());
        const double build = buildTimer.nsecsElapsed() / 1e6 / Frames;
        withinTarget = withinTarget && ratio <= 2.0;
        std::printf("scale %.2f: %d quads in %zu texture runs, %d cells; frame %.2f ms, floor "
                    "%.2f ms, ratio %.2f (building %.2f ms)\n",
                    view.scale(), view.drawList().quadCount(), view.drawList().runs().size(),
                    int(view.cellPicks().size()), frame, floor, ratio, build);
    }
    std::printf("target of at most 2 times the floor: %s\n", withinTarget ? "met" : "missed");
    return 0;
}
