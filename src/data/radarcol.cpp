#include "data/radarcol.h"

#include "data/messages.h"

#include <QFile>
#include <QtEndian>

RadarCol::RadarCol(QObject *parent)
    : QObject(parent)
{
}

bool RadarCol::load(const QString &path)
{
    m_loaded = false;
    m_colors.clear();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Messages::critical(QStringLiteral("Error"), QStringLiteral("Unable to open ") + path);
        return false;
    }
    // No index past the table is ever asked for, so a longer file is not read whole.
    m_colors = file.read(qint64(EntryCount) * 2);
    file.close();
    m_loaded = true;
    return true;
}

quint16 RadarCol::color(int index) const
{
    quint16 value = 0;
    if (index >= 0 && qint64(index) * 2 + 2 <= m_colors.size())
        value = qFromLittleEndian<quint16>(m_colors.constData() + qint64(index) * 2);
    return value | 0x8000;
}
