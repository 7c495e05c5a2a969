/*
 * Checks how InstallLocation finds the folders and files the program needs. sampleWorld looks for
 * a "sampleworld" directory beside the given program folder, then in ../share/tessaron.
 * bundledFile likewise prefers a file beside the program over the shared one. find() falls back to
 * the install path from the publisher's settings. Settings are isolated once before the
 * application starts and cleared before each test function, so the value written in one test never
 * reaches another.
 */
#include "data/installlocation.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestInstallLocation : public QObject
{
    Q_OBJECT

public:
    static void initMain() { TestEnvironment::isolateSettings(); }

private slots:
    // Runs before every test function and wipes the settings that a previous test wrote.
    void init() { TestEnvironment::clearSettings(); }

    void sampleWorldOnlyWhenTheFolderExists()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Nothing named sampleworld exists yet, and an empty program folder gives nothing either.
        QCOMPARE(InstallLocation::sampleWorld(dir.path()), QString());
        QCOMPARE(InstallLocation::sampleWorld(QString()), QString());

        QFile file(dir.filePath(QStringLiteral("sampleworld")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // A plain file named sampleworld does not count, only a directory.
        QCOMPARE(InstallLocation::sampleWorld(dir.path()), QString());

        QVERIFY(file.remove());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sampleworld")));
        // The result is the program folder plus "/sampleworld".
        QCOMPARE(InstallLocation::sampleWorld(dir.path()), dir.path() + QStringLiteral("/sampleworld"));
    }

    // An installed program finds its data in ../share/tessaron; a file
    // beside the program (a build tree) wins.
    void installedDataFolder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QDir root(dir.path());
        QVERIFY(root.mkpath(QStringLiteral("bin")));
        QVERIFY(root.mkpath(QStringLiteral("share/tessaron/sampleworld")));
        const QString bin = dir.filePath(QStringLiteral("bin"));
        const QString shared = dir.filePath(QStringLiteral("share/tessaron"));
        // With no sampleworld beside bin, the one in ../share/tessaron is found.
        QCOMPARE(InstallLocation::sampleWorld(bin), shared + QStringLiteral("/sampleworld"));
        QVERIFY(root.mkpath(QStringLiteral("bin/sampleworld")));
        // Once bin has its own sampleworld, that one wins.
        QCOMPARE(InstallLocation::sampleWorld(bin), bin + QStringLiteral("/sampleworld"));

        const QString palette = QStringLiteral("palette.xml");
        // When the file exists nowhere, the path beside the program is returned anyway.
        QCOMPARE(InstallLocation::bundledFile(bin, palette), bin + QStringLiteral("/palette.xml"));
        const auto touch = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly);
        };
        QVERIFY(touch(shared + QStringLiteral("/palette.xml")));
        // Only the shared copy exists, so it is returned.
        QCOMPARE(InstallLocation::bundledFile(bin, palette), shared + QStringLiteral("/palette.xml"));
        QVERIFY(touch(bin + QStringLiteral("/palette.xml")));
        // A copy beside the program takes precedence over the shared one.
        QCOMPARE(InstallLocation::bundledFile(bin, palette), bin + QStringLiteral("/palette.xml"));
    }

    void findPrefersThePublisher()
    {
        // The test program has no sample world beside it.
        QCOMPARE(InstallLocation::find(), QString());

        // Writes the publisher's install path, ending in "/", into the user-scope native settings.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Origin Worlds Online"),
                  QStringLiteral("Ultima Online"))
            .setValue(QStringLiteral("1.0/ExePath"), QStringLiteral("/games/uo/"));
        // The returned path has its final "/" replaced by a backslash, as the expected value
        // shows.
        QCOMPARE(InstallLocation::fromPublisher(), QStringLiteral("/games/uo\\"));
        // With no sample world found, find() returns the publisher's path.
        QCOMPARE(InstallLocation::find(), QStringLiteral("/games/uo\\"));
    }
};

QTEST_GUILESS_MAIN(TestInstallLocation)
#include "tst_installlocation.moc"
