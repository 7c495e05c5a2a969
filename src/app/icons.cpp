#include "app/icons.h"

// The resources live in a static library, so their registration has to be
// referenced explicitly or the linker drops it (this cannot sit in a namespace).
static void ensureResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(registered);
}

QIcon Icons::themed(const QString &themeName, const QString &resource)
{
    if (QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    return bundled(resource);
}

QIcon Icons::bundled(const QString &resource)
{
    ensureResources();
    return QIcon(QStringLiteral(":/images/") + resource);
}
