/*
 * Checks the arithmetic in ViewGeometry. It covers how many cell columns and rows a widget size
 * and scale cover and where that block starts, the fixed table of zoom steps, the screen offset of
 * a cell from the centre cell, and the two-way mapping between widget pixels and world
 * coordinates. Each case sets up a fresh view with setScale, setCenter or setSize and reads back
 * plain values.
 */
#include "testenvironment.h"
#include "view/viewgeometry.h"

#include <QtTest>

class TestViewGeometry : public QObject
{
    Q_OBJECT

public:
    static void initMain() { TestEnvironment::isolateSettings(); }

private slots:
    void extents_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");

        // Halving the scale doubles both counts here, from 29 x 79 to 58 x 158.
        QTest::newRow("800x600 at 1.0") << 800 << 600 << 1.0 << 29 << 79;
        QTest::newRow("800x600 at 0.5") << 800 << 600 << 0.5 << 58 << 158;
        QTest::newRow("800x600 at 0.75") << 800 << 600 << 0.75 << 38 << 105;
        QTest::newRow("800x600 at 5.0") << 800 << 600 << 5.0 << 5 << 15;
        QTest::newRow("1920x1080 at 0.25") << 1920 << 1080 << 0.25 << 216 << 404;
        // Even a 0 x 0 widget gets 10 columns and 51 rows.
        QTest::newRow("empty widget") << 0 << 0 << 1.0 << 10 << 51;
    }

    void extents()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, scale);
        QFETCH(int, columns);
        QFETCH(int, rows);

        ViewGeometry view;
        view.setScale(scale);
        view.setCenter(1000, 500);
        view.setSize(width, height);
        QCOMPARE(view.columns(), columns);
        QCOMPARE(view.rows(), rows);
        // The origin steps back half the columns and a quarter of the rows from the centre, using
        // integer division: at 800 x 600 and scale 1.0 that gives (1000 - 14 - 19, 500 + 14 - 19)
        // = (967, 495).
        QCOMPARE(view.originX(), 1000 - columns / 2 - rows / 4);
        QCOMPARE(view.originY(), 500 + columns / 2 - rows / 4);
    }

    void scaleSteps_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("announced");

        // Steps 0 to 3 zoom out from 1.0 by 0.25 each, and -1 zooms in to 5.0. The other steps
        // shown give 1.0, which maps back to step 0.
        QTest::newRow("0") << 0 << 1.0 << 0;
        QTest::newRow("1") << 1 << 0.75 << 1;
        QTest::newRow("2") << 2 << 0.5 << 2;
        QTest::newRow("3") << 3 << 0.25 << 3;
        QTest::newRow("-1") << -1 << 5.0 << -1;
        QTest::newRow("7") << 7 << 1.0 << 0;
        QTest::newRow("-2") << -2 << 1.0 << 0;
    }

    void scaleSteps()
    {
        QFETCH(int, step);
        QFETCH(double, scale);
        QFETCH(int, announced);
        QCOMPARE(ViewGeometry::scaleForStep(step), scale);
        QCOMPARE(ViewGeometry::stepForScale(ViewGeometry::scaleForStep(step)), announced);
    }

    void cellPositions_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QPoint>("position");

        // With the centre at (10, 20), a cell dx, dy away lands at ((dx - dy) * 22, -(dx + dy) *
        // 22): east and south go down the screen, and north-west goes straight up by 44.
        QTest::newRow("centre") << 10 << 20 << QPoint(0, 0);
        QTest::newRow("east neighbour") << 11 << 20 << QPoint(22, -22);
        QTest::newRow("south neighbour") << 10 << 21 << QPoint(-22, -22);
        QTest::newRow("south-east straight down") << 11 << 21 << QPoint(0, -44);
        QTest::newRow("north-east straight right") << 11 << 19 << QPoint(44, 0);
        QTest::newRow("north-west straight up") << 9 << 19 << QPoint(0, 44);
    }

    void cellPositions()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QPoint, position);
        ViewGeometry view;
        view.setCenter(10, 20);
        QCOMPARE(view.cellPosition(x, y), position);
    }

    void widgetWorldMapping_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("widget");
        QTest::addColumn<QPointF>("world");

        const QSize size(800, 600);
        // world = ((widget x - width / 2) / scale, (height / 2 - widget y) / scale); at half scale
        // that is (422 - 400) / 0.5 = 44 and (300 - 344) / 0.5 = -88.
        QTest::newRow("middle") << size << 1.0 << QPointF(400, 300) << QPointF(0, 0);
        QTest::newRow("top-left") << size << 1.0 << QPointF(0, 0) << QPointF(-400, 300);
        QTest::newRow("below right") << size << 1.0 << QPointF(422, 344) << QPointF(22, -44);
        QTest::newRow("half scale") << size << 0.5 << QPointF(422, 344) << QPointF(44, -88);
        QTest::newRow("five times") << size << 5.0 << QPointF(300, 250) << QPointF(-20, 10);
        // An odd size puts the origin on the pixel corner left of and above
        // the middle, where the view's projection puts it.
        QTest::newRow("odd size middle") << QSize(801, 601) << 1.0 << QPointF(400, 300)
                                         << QPointF(0, 0);
        QTest::newRow("odd size top-left") << QSize(801, 601) << 1.0 << QPointF(0, 0)
                                           << QPointF(-400, 300);
    }

    void widgetWorldMapping()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(QPointF, widget);
        QFETCH(QPointF, world);
        ViewGeometry view;
        view.setSize(size.width(), size.height());
        view.setScale(scale);
        // Both directions are compared, so the mapping must give back the exact point for these
        // values.
        QCOMPARE(view.widgetToWorld(widget), world);
        QCOMPARE(view.worldToWidget(world), widget);
    }
};

QTEST_GUILESS_MAIN(TestViewGeometry)
#include "tst_viewgeometry.moc"
