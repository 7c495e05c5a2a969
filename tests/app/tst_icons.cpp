/*
 * Checks the icon helpers. Each name listed below must load through Icons::bundled and decode from
 * the :/images/ resources as a 32x32 image. Icons::themed must fall back to the bundled icon when
 * the theme has no icon of the requested name. initMain runs before the QApplication exists,
 * isolating settings and setting the default GL format.
 */
#include "app/glformat.h"
#include "app/icons.h"
#include "testenvironment.h"

#include <QImageReader>
#include <QtTest>

class TestIcons : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        TestEnvironment::isolateSettings();
        GLFormat::setDefaults();
    }

private slots:
    void bundledIconsOpen_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"fileopen", "filesave", "capture.png", "undo", "redo", "editcut", "editcopy",
                                 "editpaste", "qx.png"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void bundledIconsOpen()
    {
        QFETCH(QString, name);
        QVERIFY(!Icons::bundled(name).isNull());
        QImageReader reader(QStringLiteral(":/images/") + name);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        // Every bundled image is exactly 32x32, and the fallback test below relies on that size.
        QCOMPARE(image.size(), QSize(32, 32));
    }

    void themedFallsBackToTheBundledIcon()
    {
        const QIcon icon = Icons::themed(QStringLiteral("tessaron-no-such-theme-icon"), QStringLiteral("undo"));
        // The theme has no icon of that name, so anything shown is the bundled one.
        QVERIFY(QIcon::fromTheme(QStringLiteral("tessaron-no-such-theme-icon")).isNull());
        QVERIFY(!icon.isNull());
        // A single 32x32 size matches the bundled images checked above, so the icon shown is the
        // fallback.
        QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(32, 32)});
    }
};

QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
