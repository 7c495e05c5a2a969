#include "testenvironment.h"
#include "view/cellwalk.h"

#include <QList>
#include <QPoint>
#include <QtTest>

class TestCellWalk : public QObject
{
    Q_OBJECT

public:
    static void initMain() { TestEnvironment::isolateSettings(); }

private:
    static QList<QPoint> walk(int ox, int oy, int columns, int rows, int width, int height)
    {
        QList<QPoint> cells;
        CellWalk w(ox, oy, columns, rows, width, height);
        while (w.next())
            cells.append({w.x(), w.y()});
        return cells;
    }

private slots:
    void rowsRunBackToFront()
    {
        // Row 0 starts at the origin, row 1 one cell south, row 2 one more
        // east, and so on; along a row x grows and y shrinks.
        const QList<QPoint> cells = walk(10, 10, 3, 4, 100, 100);
        const QList<QPoint> expected = {
            {10, 10}, {11, 9}, {12, 8},  // row 0
            {10, 11}, {11, 10}, {12, 9}, // row 1: y + 1
            {11, 11}, {12, 10}, {13, 9}, // row 2: x + 1
            {11, 12}, {12, 11}, {13, 10}, // row 3: y + 1
        };
        QCOMPARE(cells, expected);
    }

    void screenRowsDescendByHalfACell()
    {
        // x + y grows by one per row: every row lies 22 units lower.
        CellWalk w(50, 50, 5, 9, 1000, 1000);
        int lastSum = 0;
        int row = -1;
        int count = 0;
        while (w.next()) {
            const int sum = w.x() + w.y();
            if (count++ % 5 == 0) {
                ++row;
                QCOMPARE(sum, 100 + row);
            } else {
                QCOMPARE(sum, lastSum);
            }
            lastSum = sum;
        }
        QCOMPARE(count, 45);
    }

    void cellsOffTheFacetAreSkipped_data()
    {
        QTest::addColumn<int>("originX");
        QTest::addColumn<int>("originY");
        QTest::addColumn<int>("expectedCount");

        // 4 columns, 2 rows over a 3 x 3 facet.
        QTest::newRow("inside and beyond east") << 0 << 2 << 5;
        QTest::newRow("north of the facet") << 0 << -5 << 0;
        QTest::newRow("west of the facet") << -10 << 2 << 0;
    }

    void cellsOffTheFacetAreSkipped()
    {
        QFETCH(int, originX);
        QFETCH(int, originY);
        QFETCH(int, expectedCount);
        const QList<QPoint> cells = walk(originX, originY, 4, 2, 3, 3);
        for (const QPoint &c : cells) {
            QVERIFY(c.x() >= 0 && c.y() >= 0);
            QVERIFY(c.x() < 3 && c.y() < 3);
        }
        QCOMPARE(cells.size(), expectedCount);
    }
};

QTEST_GUILESS_MAIN(TestCellWalk)
#include "tst_cellwalk.moc"
