#include "app/glformat.h"

#include <QCoreApplication>
#include <QSurfaceFormat>

void GLFormat::setDefaults()
{
    // Versions from 3.0 up silently become core profiles without the
    // fixed-function pipeline, so ask for 2.1 in compatibility mode.
    QSurfaceFormat format;
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setOption(QSurfaceFormat::DeprecatedFunctions);
    format.setDepthBufferSize(24);
    format.setAlphaBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
