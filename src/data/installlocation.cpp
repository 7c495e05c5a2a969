#include "data/installlocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

QString publisherValue(const QString &organisation, const QString &application, const QString &key)
{
    // User scope falls back to the machine-wide entries on its own.
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organisation, application);
    return settings.value(key).toString();
}

// The older releases store the program's path: make it a directory path in
// forward-slash form without a trailing separator, then add the backslash the
// file names are appended after.
QString exePathDirectory(const QString &value)
{
    if (value.isEmpty())
        return value;
    QString path = value;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path + QLatin1Char('\\');
}

}

QString InstallLocation::find()
{
    const QString publisher = fromPublisher();
    if (!publisher.isEmpty())
        return publisher;
    return sampleWorld(QCoreApplication::applicationDirPath());
}

QString InstallLocation::fromPublisher()
{
    const QString eaGames = QStringLiteral("EA GAMES");
    const QString installDir = QStringLiteral("Install Dir");
    QString dir = publisherValue(eaGames, QStringLiteral("Ultima Online Samurai Empire"), installDir);
    if (dir.isEmpty())
        dir = publisherValue(eaGames, QStringLiteral("Ultima Online AoS"), installDir);

    const QString origin = QStringLiteral("Origin Worlds Online");
    const QString exePath = QStringLiteral("1.0/ExePath");
    if (dir.isEmpty())
        dir = exePathDirectory(publisherValue(origin, QStringLiteral("Ultima Online Third Dawn"), exePath));
    if (dir.isEmpty())
        dir = exePathDirectory(publisherValue(origin, QStringLiteral("Ultima Online"), exePath));
    return dir;
}

namespace {
// Where an installed program's data lies relative to its bin folder.
const QLatin1String InstalledDataFolder("/../share/tessaron/");
}

QString InstallLocation::sampleWorld(const QString &programDir)
{
    if (programDir.isEmpty())
        return {};
    const QString name = QStringLiteral("sampleworld");
    for (const QString &folder : {programDir + u'/' + name, programDir + InstalledDataFolder + name}) {
        if (QFileInfo(folder).isDir())
            return QDir::cleanPath(folder);
    }
    return {};
}

QString InstallLocation::bundledFile(const QString &programDir, const QString &fileName)
{
    const QString beside = programDir + u'/' + fileName;
    const QString installed = programDir + InstalledDataFolder + fileName;
    return !QFileInfo(beside).isFile() && QFileInfo(installed).isFile() ? QDir::cleanPath(installed) : beside;
}
