#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// The radar colour of every land tile (entries 0 to 0x3FFF) and static
// (0x4000 + id, ids up to 0xFFFF) from radarcol.mul, held in memory. Colours
// come back with bit 15 set; an index outside the table or past the end of a
// short file reads as colour 0.
class RadarCol : public QObject
{
    Q_OBJECT

public:
    static constexpr int EntryCount = 0x4000 + 0x10000;

    explicit RadarCol(QObject *parent = nullptr);

    bool load(const QString &path);
    quint16 color(int index) const;
    bool isLoaded() const { return m_loaded; }

private:
    QByteArray m_colors;
    bool m_loaded = false;
};
