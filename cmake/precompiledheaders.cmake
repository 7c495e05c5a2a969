# Precompiled Qt headers. Parsing Qt's headers is most of the time spent on
# each source file, so every library compiles them once and its sources load
# the result. Only Qt's headers go in: a project header in a precompiled
# header would rebuild every source of the target whenever it changes.
#
# A precompiled header is valid only for sources compiled with the same flags
# and macros (the strict Qt defines change what qstring.h declares, and the
# Qt modules a target links change what qtest.h declares), so a target
# shares another's (REUSE_FROM) only when both are compiled alike.

# Model code: Qt Core and Gui classes, no widgets.
set(TESSARON_PCH_CORE
    <QByteArray> <QColor> <QCoreApplication> <QDataStream> <QDir> <QFile>
    <QFileInfo> <QHash> <QIODevice> <QImage> <QList> <QLockFile> <QMap>
    <QObject> <QPoint> <QPointF> <QSaveFile> <QSet> <QString> <QStringList>
    <QVector> <QtEndian> <QtGlobal>)

# Widget and OpenGL code.
set(TESSARON_PCH_WIDGETS <QtWidgets> <QOpenGLWidget>)

# Tests: the whole Qt Test module, which brings in all of Qt Core, and with
# widgets linked, Qt Test's widget helpers.
set(TESSARON_PCH_TEST <QtTest>)

