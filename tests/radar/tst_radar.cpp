/*
 * Drives RadarScroll and its Radar widget over a generated facet. initTestCase writes map, statics
 * and radar colour files into a temporary directory and loads the Facet once. init builds a fresh
 * 200 by 100 pixel panel for each test and cleanup destroys it, so view position and scale never
 * carry over between tests. Menus and input dialogs run their own event loops, so the helpers
 * answer them from timers scheduled before the click that opens them. corner, verifyShownView and
 * pixelOf compare the RadarImage with the facet's colours and convert cells to widget pixels.
 */
#include "app/facetwindows.h"
#include "app/glformat.h"
#include "app/mainactions.h"
#include "app/mainwindow.h"
#include "data/radarcol.h"
#include "data/tiledata.h"
#include "facet/facet.h"
#include "gamedatafiles.h"
#include "mapfilewriter.h"
#include "radar/radar.h"
#include "radar/radarscroll.h"
#include "radarcolwriter.h"
#include "staticswriter.h"
#include "testenvironment.h"
#include "view/glscroll.h"

#include <QDockWidget>
#include <QGridLayout>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {
// Runs call on the next popup menu once it is open.
void onNextPopup(const std::function<void(QMenu *)> &call)
{
    // Polls every 10 ms and reschedules itself until a visible QMenu is the active popup. call
    // then runs inside the menu's own event loop.
    QTimer::singleShot(10, [call] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) {
            onNextPopup(call);
            return;
        }
        call(menu);
    });
}

// Returns the first action whose text matches exactly, or nullptr.
QAction *entry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// The "Magnification" items, a checked one marked with "*".
QStringList checkedScales(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : entry(menu, QStringLiteral("Magnification"))->menu()->actions())
        texts.append(action->isChecked() ? action->text() + QStringLiteral("*") : action->text());
    return texts;
}

void clickEntry(QMenu *menu, const QString &text)
{
    // Clicks the centre of the item's rectangle. When the item is missing it closes the menu, so
    // the nested event loop ends and the test goes on to fail its comparisons.
    if (QAction *action = entry(menu, text))
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    else
        menu->close();
}

// Answers the next input dialog with text (or cancels it when text is null).
void answerNextInputDialog(const QString &text)
{
    // Polls until a QInputDialog is the active modal widget. A null QString rejects the dialog,
    // while an empty one is entered as text.
    QTimer::singleShot(10, [text] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            answerNextInputDialog(text);
            return;
        }
        if (text.isNull())
            dialog->reject();
        else {
            dialog->setTextValue(text);
            dialog->accept();
        }
    });
}
}

// A radar panel over a facet of 70 x 512 blocks (560 x 4096 cells) whose
// cells all have their own radar colours, shown 200 x 100 pixels large.
class TestRadar : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
    }

private:
    // At 8 cells per block, 70 blocks give 560 cells across and 512 blocks give 4096 cells down.
    static constexpr int BlocksWide = 70;
    static constexpr int BlocksHigh = 512;

    QTemporaryDir m_dir;
    TileData m_tileData;
    RadarCol m_colors;
    // The facet is declared after the tile data and colours it points to, and the panel after the
    // facet, so members are destroyed in an order that keeps these pointers valid.
    std::unique_ptr<Facet> m_facet;
    std::unique_ptr<RadarScroll> m_panel;

    Radar *radar() const { return m_panel->radar(); }

    // The cell shown at the image's top-left corner, checked against the
    // pixels and the scroll bars.
    QPoint corner()
    {
        const RadarImage &image = radar()->radarImage();
        const QPoint corner(image.left(), image.top());
        // The two sentinels tell apart a scroll bar mismatch (-1, -1) and a pixel mismatch (-2,
        // -2) in a failing QCOMPARE.
        if (m_panel->horizontalBar()->value() != corner.x() || m_panel->verticalBar()->value() != corner.y())
            return QPoint(-1, -1);
        // Reads the first pixel of row 0 as a 32-bit QRgb.
        const QRgb pixel = reinterpret_cast<const QRgb *>(image.image().constScanLine(0))[0];
        if (pixel != m_facet->radarColor(corner.x(), corner.y(), 0))
            return QPoint(-2, -2);
        return corner;
    }

    // Every pixel shows the colour of its cell at the current view.
    void verifyShownView()
    {
        const RadarImage &image = radar()->radarImage();
        QCOMPARE(image.image().size(), QSize(200, 100));
        // At scale 1, each pixel is one cell, offset by the image's top-left cell.
        for (int py = 0; py < 100; ++py) {
            const QRgb *line = reinterpret_cast<const QRgb *>(image.image().constScanLine(py));
            for (int px = 0; px < 200; ++px)
                QCOMPARE(line[px], m_facet->radarColor(image.left() + px, image.top() + py, 0));
        }
    }

    // The widget pixel of a cell's centre at the current view.
    QPoint pixelOf(QPoint cell) const
    {
        const RadarImage &image = radar()->radarImage();
        // Worked example: at scale 2 with the left edge at cell 250, cell x 320 maps to (320 -
        // 250) * 2 + 1 = 141.
        return QPoint((cell.x() - image.left()) * image.scale() + image.scale() / 2,
                      (cell.y() - image.top()) * image.scale() + image.scale() / 2);
    }

    void middleClickChoose(const std::function<void(QMenu *)> &choose)
    {
        onNextPopup(choose);
        // The popup handler is queued first because the middle click opens the context menu, which
        // blocks until the menu closes.
        QTest::mouseClick(radar(), Qt::MiddleButton, {}, QPoint(5, 5));
    }

    void chooseScale(int scale)
    {
        middleClickChoose([scale](QMenu *menu) {
            QAction *magnification = entry(menu, QStringLiteral("Magnification"));
            menu->setActiveAction(magnification);
            // The submenu is popped up by hand at its item's top-right corner, and its own handler
            // is queued first.
            onNextPopup([scale](QMenu *sub) { clickEntry(sub, QString::number(scale)); });
            magnification->menu()->popup(menu->mapToGlobal(menu->actionGeometry(magnification).topRight()));
        });
        // QTRY_COMPARE waits until the view has been rebuilt at the new scale.
        QTRY_COMPARE(radar()->radarImage().scale(), scale);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        MapFileWriter map(BlocksWide, BlocksHigh);
        for (int x = 0; x < BlocksWide * 8; ++x) {
            // Only rows below 640 get tiles. Ids run from 1 to 900 in a pattern that varies
            // between neighbouring cells.
            for (int y = 0; y < 640; ++y)
                map.setCell(x, y, quint16(1 + (x * 7 + y * 13) % 900), 0);
        }
        StaticsWriter statics(BlocksWide, BlocksHigh);
        QVERIFY(map.write(m_dir.filePath(QStringLiteral("map2.mul"))));
        QVERIFY(statics.write(m_dir.filePath(QStringLiteral("staidx2.mul")),
                              m_dir.filePath(QStringLiteral("statics2.mul"))));
        RadarColWriter colors;
        for (int i = 0; i < RadarColWriter::EntryCount; ++i)
            colors.setColor(i, quint16((i * 2731 + 17) & 0x7FFF));
        QVERIFY(colors.write(m_dir.filePath(QStringLiteral("radarcol.mul"))));
        QVERIFY(m_colors.load(m_dir.filePath(QStringLiteral("radarcol.mul"))));
        // Index 2 matches the "2" in the file names written above.
        m_facet = std::make_unique<Facet>(m_dir.path(), 2, &m_tileData, &m_colors);
        QVERIFY(m_facet->isValid());
    }

    void init()
    {
        // Patch set 0; panelAsCreated shows that this argument becomes the image's patch set.
        m_panel = std::make_unique<RadarScroll>(m_facet.get(), 0);
        // A fixed size keeps the view at 200 by 100 cells at scale 1, which the expected corners
        // below depend on.
        radar()->setFixedSize(200, 100);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
        QCOMPARE(radar()->size(), QSize(200, 100));
    }

    void cleanup() { m_panel.reset(); }

    void panelAsCreated()
    {
        // This panel is never shown, so its bars still span the whole facet instead of the facet
        // minus the view.
        RadarScroll panel(m_facet.get(), 1);
        QCOMPARE(panel.radar()->radarImage().patchSet(), 1);
        QCOMPARE(panel.radar()->minimumSize(), QSize(120, 120));
        QCOMPARE(panel.radar()->baseSize(), QSize(120, 120));
        QVERIFY(panel.radar()->hasMouseTracking());
        auto *layout = qobject_cast<QGridLayout *>(panel.layout());
        QVERIFY(layout);
        QCOMPARE(layout->itemAtPosition(0, 0)->widget(), panel.radar());
        QCOMPARE(layout->itemAtPosition(1, 0)->widget(), panel.horizontalBar());
        QCOMPARE(layout->itemAtPosition(0, 1)->widget(), panel.verticalBar());
        const struct {
            QScrollBar *bar;
            int maximum;
        } bars[] = {{panel.horizontalBar(), 560}, {panel.verticalBar(), 4096}};
        for (const auto &b : bars) {
            QCOMPARE(b.bar->minimum(), 0);
            QCOMPARE(b.bar->maximum(), b.maximum);
            QCOMPARE(b.bar->value(), 0);
            // Without tracking, the view moves only when the slider is released.
            QVERIFY(!b.bar->hasTracking());
            QCOMPARE(b.bar->singleStep(), 10);
            QCOMPARE(b.bar->pageStep(), 100);
        }
    }

    void firstShowing()
    {
        QCOMPARE(radar()->radarImage().image().size(), QSize(200, 100));
        // Once shown, each bar's maximum is the facet size less the cells in view.
        QCOMPARE(m_panel->horizontalBar()->maximum(), 560 - 200);
        QCOMPARE(m_panel->verticalBar()->maximum(), 4096 - 100);
        QCOMPARE(corner(), QPoint(0, 0));
        // Painting shows the image.
        const QImage shown = radar()->grab().toImage();
        // The alpha of 0xFE lets the background add at most one to a channel.
        const QRgb expected = m_facet->radarColor(7, 3, 0);
        const QRgb pixel = shown.pixel(7, 3);
        QVERIFY(qAbs(qRed(pixel) - qRed(expected)) <= 1);
        QVERIFY(qAbs(qGreen(pixel) - qGreen(expected)) <= 1);
        QVERIFY(qAbs(qBlue(pixel) - qBlue(expected)) <= 1);
    }

    void rightClickCentres_data()
    {
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<QPoint>("expected");
        // At scale 2 the view covers 100 by 50 cells, so a right-click puts the clicked cell at
        // the centre: cell 500,300 gives corner 450,275. Near the origin, the corner clamps to
        // 0,0. At cell 555, x would be 505, which clamps to 560 - 100 = 460.
        QTest::newRow("inside") << QPoint(500, 300) << QPoint(450, 275);
        QTest::newRow("near the origin") << QPoint(10, 10) << QPoint(0, 0);
        QTest::newRow("near the east edge") << QPoint(555, 300) << QPoint(460, 275);
    }

    void rightClickCentres()
    {
        QFETCH(QPoint, cell);
        QFETCH(QPoint, expected);
        radar()->setScale(2);
        QCOMPARE(m_panel->horizontalBar()->maximum(), 560 - 100);
        m_panel->GoTo(QPoint(300, 1000));
        // GoTo also centres: 300 - 50 and 1000 - 25.
        QCOMPARE(corner(), QPoint(250, 975));
        QSignalSpy status(m_panel.get(), &RadarScroll::statusBarText);
        QTest::mouseMove(radar(), QPoint(1, 1));
        QTest::mouseMove(radar(), pixelOf(QPoint(300, 1000) + QPoint(20, 10)));
        QTRY_COMPARE(status.isEmpty() ? QString() : status.last().first().toString(),
                     QStringLiteral("Location: 320,1010"));

        // Bring the cell into view off the centre, then right-click it.
        m_panel->GoTo(QPoint(std::max(cell.x() - 40, 0), cell.y()));
        QTest::mouseClick(radar(), Qt::RightButton, {}, pixelOf(cell));
        QCOMPARE(corner(), expected);
    }

    void gotoDialog_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QPoint>("expected");
        // The view starts at corner 300,300. "100,200" centres that cell at corner 50,175, and
        // surrounding spaces and a third part are ignored. A non-numeric x counts as 0, so x
        // clamps to 0. Input without a comma, a y beyond 4096 or a cancelled dialog leaves the
        // view where it was.
        QTest::newRow("x,y") << "100,200" << QPoint(50, 175);
        QTest::newRow("spaces") << " 100 , 200 " << QPoint(50, 175);
        QTest::newRow("no comma") << "100" << QPoint(300, 300);
        QTest::newRow("not a number") << "abc,200" << QPoint(0, 175);
        QTest::newRow("third part") << "100,200,7" << QPoint(50, 175);
        QTest::newRow("outside") << "100,5000" << QPoint(300, 300);
        QTest::newRow("cancelled") << QString() << QPoint(300, 300);
    }

    void gotoDialog()
    {
        QFETCH(QString, answer);
        QFETCH(QPoint, expected);
        radar()->setScale(2);
        m_panel->GoTo(QPoint(350, 325));
        QCOMPARE(corner(), QPoint(300, 300));
        answerNextInputDialog(answer);
        // The dialog handler is queued before the click on Goto, because the modal dialog blocks
        // until it is answered.
        middleClickChoose([](QMenu *menu) { clickEntry(menu, QStringLiteral("Goto")); });
        QCOMPARE(corner(), expected);
    }

    void gotoComputesEachCellOnce_data()
    {
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<QPoint>("expected");
        // At scale 1 the view is centred by subtracting 100 and 50. So 300,3000 gives 200,2950,
        // and 555,4090 clamps to 360,3996. Even a view that overlaps the old one, or does not move
        // at all ("where it is"), recomputes all 200 * 100 cells.
        QTest::newRow("far") << QPoint(300, 3000) << QPoint(200, 2950);
        QTest::newRow("overlapping the view") << QPoint(130, 70) << QPoint(30, 20);
        QTest::newRow("one axis only") << QPoint(100, 3000) << QPoint(0, 2950);
        QTest::newRow("where it is") << QPoint(100, 50) << QPoint(0, 0);
        QTest::newRow("clamped at the east edge") << QPoint(555, 4090) << QPoint(360, 3996);
    }

    void gotoComputesEachCellOnce()
    {
        QFETCH(QPoint, cell);
        QFETCH(QPoint, expected);
        const qint64 before = radar()->radarImage().cellsComputed();
        m_panel->GoTo(cell);
        QCOMPARE(radar()->radarImage().cellsComputed() - before, qint64(200 * 100));
        QCOMPARE(corner(), expected);
        verifyShownView();
    }

    void centerToMap()
    {
        QSignalSpy center(m_panel.get(), &RadarScroll::sigCenterRequest);
        middleClickChoose([](QMenu *menu) { clickEntry(menu, QStringLiteral("Center to map")); });
        QCOMPARE(center.size(), 1);
    }

    void magnification()
    {
        middleClickChoose([](QMenu *menu) {
            QCOMPARE(entry(menu, QStringLiteral("Goto"))->isSeparator(), false);
            QStringList texts;
            for (QAction *action : menu->actions())
                texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
            QCOMPARE(texts, (QStringList{"Goto", "Center to map", "-", "Magnification"}));
            QCOMPARE(checkedScales(menu), (QStringList{"1*", "2", "3", "4", "5"}));
            menu->close();
        });
        chooseScale(3);
        const RadarImage &image = radar()->radarImage();
        // At scale 3, 67 cells across and 34 down are needed to cover 200 by 100 pixels, so the
        // image is 201 by 102. Pixel row 5 lies in cell row 1, pixel 3 in cell column 1 and pixel
        // 2 in cell column 0.
        QCOMPARE(image.image().size(), QSize(201, 102));
        const QRgb *row = reinterpret_cast<const QRgb *>(image.image().constScanLine(5));
        QCOMPARE(row[3], m_facet->radarColor(1, 1, 0));
        QCOMPARE(row[2], m_facet->radarColor(0, 1, 0));
        QCOMPARE(m_panel->horizontalBar()->maximum(), 560 - 67);

        middleClickChoose([](QMenu *menu) {
            QCOMPARE(checkedScales(menu), (QStringList{"1", "2", "3*", "4", "5"}));
            menu->close();
        });
    }

    void scrollBarsMoveTheView()
    {
        const qint64 before = radar()->radarImage().cellsComputed();
        m_panel->horizontalBar()->setValue(5);
        // A scroll bar step computes only the newly exposed cells: 5 columns of 100 rows. A GoTo,
        // by contrast, recomputes the whole view.
        QCOMPARE(radar()->radarImage().cellsComputed() - before, qint64(5 * 100));
        m_panel->verticalBar()->setValue(30);
        QCOMPARE(corner(), QPoint(5, 30));
    }

    void mouseBeyondTheFacet()
    {
        // A narrow facet: 16 cells wide.
        QTemporaryDir dir;
        // Two blocks give 16 cells, fewer than the 200 in view, so the horizontal bar cannot move.
        MapFileWriter map(2, 512);
        StaticsWriter statics(2, 512);
        QVERIFY(map.write(dir.filePath(QStringLiteral("map3.mul"))));
        QVERIFY(statics.write(dir.filePath(QStringLiteral("staidx3.mul")),
                              dir.filePath(QStringLiteral("statics3.mul"))));
        Facet facet(dir.path(), 3, &m_tileData, &m_colors);
        RadarScroll panel(&facet, 0);
        panel.radar()->setFixedSize(200, 100);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCOMPARE(panel.horizontalBar()->maximum(), 0);
        QSignalSpy status(&panel, &RadarScroll::statusBarText);
        QTest::mouseMove(panel.radar(), QPoint(50, 10));
        QTest::mouseMove(panel.radar(), QPoint(15, 10));
        // Only the move inside the facet reports a location; the move at x 50 lies beyond the 16
        // cells.
        QTRY_COMPARE(status.size(), 1);
        QCOMPARE(status.first().first().toString(), QStringLiteral("Location: 15,10"));

        QSignalSpy location(&panel, &RadarScroll::setLocation);
        QTest::mouseDClick(panel.radar(), Qt::LeftButton, {}, QPoint(50, 10));
        QTest::mouseDClick(panel.radar(), Qt::RightButton, {}, QPoint(3, 4));
        // Neither the left double-click beyond the facet nor the right double-click inside it sets
        // a location.
        QCOMPARE(location.size(), 0);
        QTest::mouseDClick(panel.radar(), Qt::LeftButton, {}, QPoint(3, 4));
        QCOMPARE(location.size(), 1);
        // At scale 1 with the view at the origin, widget pixel 3,4 is cell 3,4.
        QCOMPARE(location.first().first().toPoint(), QPoint(3, 4));
    }

    void refreshOnlyForItsPatchSet()
    {
        const qint64 before = radar()->radarImage().cellsComputed();
        // A refresh for another patch set computes no cells, while refreshRadar recomputes the
        // whole view.
        radar()->refresh(1);
        QCOMPARE(radar()->radarImage().cellsComputed(), before);
        m_panel->refreshRadar();
        QCOMPARE(radar()->radarImage().cellsComputed() - before, qint64(200 * 100));
    }
};

QTEST_MAIN(TestRadar)
#include "tst_radar.moc"
