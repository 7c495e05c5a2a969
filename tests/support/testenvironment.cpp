/*
 * Redirects every QSettings path into one temporary folder per process, made on first use, and can
 * wipe the stored settings.
 */
#include "testenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
QTemporaryDir &settingsDir()
{
    // As a function-local static, the folder is made once, on the first call, and removed when the
    // process ends.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tessaron-test-settings-XXXXXX"));
    return dir;
}
}

void TestEnvironment::isolateSettings()
{
    QStandardPaths::setTestModeEnabled(true);
    const QString folder = settingsFolder();
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, folder + QStringLiteral("/user"));
        QSettings::setPath(format, QSettings::SystemScope, folder + QStringLiteral("/system"));
    }
}

QString TestEnvironment::settingsFolder()
{
    return settingsDir().path();
}

void TestEnvironment::clearSettings()
{
    // Only the two subfolders are removed; the temporary folder itself stays for later settings.
    QDir(settingsFolder() + QStringLiteral("/user")).removeRecursively();
    QDir(settingsFolder() + QStringLiteral("/system")).removeRecursively();
}
