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
    void init() { TestEnvironment::clearSettings(); }

    void sampleWorldOnlyWhenTheFolderExists()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QCOMPARE(InstallLocation::sampleWorld(dir.path()), QString());
        QCOMPARE(InstallLocation::sampleWorld(QString()), QString());

        QFile file(dir.filePath(QStringLiteral("sampleworld")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(InstallLocation::sampleWorld(dir.path()), QString());

        QVERIFY(file.remove());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sampleworld")));
        QCOMPARE(InstallLocation::sampleWorld(dir.path()), dir.path() + QStringLiteral("/sampleworld"));
    }

    void findPrefersThePublisher()
    {
        // The test program has no sample world beside it.
        QCOMPARE(InstallLocation::find(), QString());

        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Origin Worlds Online"),
                  QStringLiteral("Ultima Online"))
            .setValue(QStringLiteral("1.0/ExePath"), QStringLiteral("/games/uo/"));
        QCOMPARE(InstallLocation::fromPublisher(), QStringLiteral("/games/uo\\"));
        QCOMPARE(InstallLocation::find(), QStringLiteral("/games/uo\\"));
    }
};

QTEST_GUILESS_MAIN(TestInstallLocation)
#include "tst_installlocation.moc"
