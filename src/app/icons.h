#pragma once

#include <QIcon>
#include <QString>

// The program's icons: the desktop theme's standard icon where it has one of
// the same meaning, otherwise the one bundled under ":/images/".
class Icons
{
public:
    // QIcon::fromTheme(themeName), or the bundled icon named resource (e.g.
    // "fileopen") when the theme has none.
    static QIcon themed(const QString &themeName, const QString &resource);
    // The bundled icon named resource.
    static QIcon bundled(const QString &resource);
};
