// Times frames of the map view: a 1920 x 1080 view of the densest part of
// Felucca (map 0) at scale 1.0 and 0.25, against a floor measured in the same
// run and context: the same number of textured quads, prebuilt in one vertex
// array and submitted in one call with one texture. Each round times both
// scales; the median ratio of the rounds is what counts, since other work on
// the machine slows single rounds. Prints the frame against the floor and the
// scene building (walking the cells, building quads and pick lists, no
// OpenGL) against the frame.
//
// usage: view_bench [--small] [world folder]   (without a folder, the full
// sample world, or with --small the small one, is generated into a temporary
// folder). Run under a display, e.g.
// QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24" view_bench /tmp/world

#include "app/glformat.h"
#include "data/art.h"
#include "data/hues.h"
#include "data/texmgr.h"
#include "data/tiledata.h"
#include "facet/facet.h"
#include "view/glwidget.h"
#include "worldgen.h"

#include <QApplication>
#include <QFile>
#include <QtEndian>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <qopengl.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Frames = 10;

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

// The cell at the middle of the 8 x 8 block window holding the most statics,
// counted from the lengths in the statics index, which is far quicker than
// reading every block of a full-size map.
QPoint densestCell(const QString &staticsIndex, int blockWidth, int blockHeight, qint64 &count)
{
    QFile file(staticsIndex);
    const QByteArray index = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    std::vector<qint64> perBlock(std::size_t(blockWidth) * blockHeight);
    for (std::size_t b = 0; b < perBlock.size() && qsizetype(b * 12 + 12) <= index.size(); ++b) {
        const uchar *record = reinterpret_cast<const uchar *>(index.constData()) + b * 12;
        const qint32 offset = qFromLittleEndian<qint32>(record);
        const qint32 length = qFromLittleEndian<qint32>(record + 4);
        if (offset >= 0 && length > 0)
            perBlock[b] = length / 7;
    }
    constexpr int Window = 8;
    QPoint best;
    count = -1;
    for (int bx = 0; bx + Window <= blockWidth; ++bx) {
        for (int by = 0; by + Window <= blockHeight; ++by) {
            qint64 n = 0;
            for (int i = 0; i < Window; ++i) {
                for (int j = 0; j < Window; ++j)
                    n += perBlock[std::size_t(bx + i) * blockHeight + by + j];
            }
            if (n > count) {
                count = n;
                best = QPoint((bx + Window / 2) * 8, (by + Window / 2) * 8);
            }
        }
    }
    return best;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    GLFormat::setDefaults();
    QApplication app(argc, argv);

    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool small = arguments.removeAll(QStringLiteral("--small")) > 0;
    QTemporaryDir generated;
    QString folder;
    if (!arguments.isEmpty()) {
        folder = arguments.first();
    } else {
        std::printf("generating the %s sample world ...\n", small ? "small" : "full");
        std::fflush(stdout);
        WorldGen world(1, small);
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
    Facet facet(folder, 0, &tileData, nullptr);
    if (!facet.isValid()) {
        std::fputs("the world has no map 0\n", stderr);
        return 1;
    }
    qint64 densest = 0;
    const QPoint centre =
        densestCell(file("staidx0.mul"), facet.blockWidth(), facet.blockHeight(), densest);
    std::printf("map 0 of %d x %d cells, centre %d,%d, %lld statics in the 64 x 64 cells around it\n",
                facet.blockWidth() * 8, facet.blockHeight() * 8, centre.x(), centre.y(),
                static_cast<long long>(densest));

    TexMgr textures(&art, &hues);
    BenchView view(&art, &tileData, &facet, 0, &textures);
    view.resize(1920, 1080);
    view.gotoPoint(centre);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        std::fputs("the view was not shown\n", stderr);
        return 1;
    }

    constexpr int Rounds = 5;
    constexpr int Steps[] = {0, 3};
    std::vector<double> ratios[2];
    std::vector<double> buildShares[2];
    for (int round = 0; round < Rounds; ++round) {
        for (int i = 0; i < 2; ++i) {
            view.setScale(Steps[i]);
            view.grabFramebuffer(); // makes every texture of the frame
            const double frame = view.frameMs();
            const double floor = view.floorMs();
            SceneBuilder builder(&textures);
            QElapsedTimer buildTimer;
            buildTimer.start();
            for (int f = 0; f < Frames; ++f)
                builder.build(&facet, 0, view.viewGeometry(), view.options(), &view.selection());
            const double build = buildTimer.nsecsElapsed() / 1e6 / Frames;
            ratios[i].push_back(frame / floor);
            buildShares[i].push_back(build / frame);
            std::printf("round %d, scale %.2f: %d quads in %zu texture runs, %d cells; frame %.2f ms, "
                        "floor %.2f ms, ratio %.2f; building %.2f ms, %.0f %% of the frame\n",
                        round + 1, view.scale(), view.drawList().quadCount(),
                        view.drawList().runs().size(), int(view.cellPicks().size()), frame, floor,
                        frame / floor, build, 100 * build / frame);
            std::fflush(stdout);
        }
    }
    bool withinTarget = true;
    for (int i = 0; i < 2; ++i) {
        const double ratio = median(ratios[i]);
        const double share = median(buildShares[i]);
        withinTarget = withinTarget && ratio <= 1.3 && share <= 0.25;
        std::printf("scale %.2f: median frame %.2f times the floor, scene built in %.0f %% of the frame\n",
                    ViewGeometry::scaleForStep(Steps[i]), ratio, 100 * share);
    }
    std::printf("target of at most 1.3 times the floor, scene in at most a quarter of the frame: %s\n",
                withinTarget ? "met" : "missed");
    return 0;
}
