#pragma once

#include "app/mainwindow.h"
#include "gamedatafiles.h"
#include "mapfilewriter.h"
#include "staticswriter.h"
#include "testenvironment.h"

#include <QCoreApplication>
#include <QSize>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

// The maps a MainWindowWorld writes: every listed map index gets the same
// blocksWide x blocksHigh blocks of terrain id 0 at altitude 0, without
// statics, plus whatever build adds.
struct MainWindowMaps {
    int blocksWide = 13;
    int blocksHigh = 512;
    QList<int> indexes = {0, 2, 3, 4};
    std::function<void(MapFileWriter &, StaticsWriter &)> build = {};
};

// What a main-window test needs before it opens the window: the settings
// emptied and named as the editor names them, the small game data files of
// GameDataFiles and the maps in a private folder, and the settings pointing
// at that folder, so that a MainWindow made afterwards loads it all.
class MainWindowWorld
{
public:
    explicit MainWindowWorld(const MainWindowMaps &maps = {})
    {
        TestEnvironment::clearSettings();
        QCoreApplication::setOrganizationName(QStringLiteral("Tessarin"));
        QCoreApplication::setApplicationName(QStringLiteral("Map Editor"));
        MapFileWriter map(maps.blocksWide, maps.blocksHigh);
        StaticsWriter statics(maps.blocksWide, maps.blocksHigh);
        if (maps.build)
            maps.build(map, statics);
        ok = m_dir.isValid() && m_files.write();
        for (int n : maps.indexes) {
            ok = ok && map.write(path(QStringLiteral("map%1.mul").arg(n)))
                 && statics.write(path(QStringLiteral("staidx%1.mul").arg(n)),
                                  path(QStringLiteral("statics%1.mul").arg(n)));
        }
        m_files.store();
    }

    QString folder() const { return m_dir.path(); }
    QString path(const QString &fileName) const { return m_files.path(fileName); }

    // Shows window, at size when one is given, and waits until it is exposed.
    static bool show(MainWindow &window, QSize size = QSize())
    {
        if (size.isValid())
            window.resize(size);
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    // Shows window, at size when one is given, and waits until it is the
    // active window, the one that takes the keys a test sends.
    static bool activate(MainWindow &window, QSize size = QSize())
    {
        if (size.isValid())
            window.resize(size);
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

private:
    QTemporaryDir m_dir;
    GameDataFiles m_files{m_dir.path()};

public:
    bool ok = false;
};
