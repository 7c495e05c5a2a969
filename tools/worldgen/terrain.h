#pragma once

#include "multicatalog.h"
#include "noise.h"
#include "tileset.h"

#include <QList>
#include <QPoint>

#include <vector>

class MapFileWriter;
class StaticsWriter;

// One generated facet: terrain kinds and altitudes from a seeded height field
// (sea, coasts and beaches, plains, forests, dry land, hills, rock and snowy
// mountains, rivers), a few villages joined by cobbled roads, and statics
// placed by biome. Every value is a pure function of the seed, the map index
// and the size, so the same arguments give the same bytes.
class Terrain
{
public:
    struct Placement {
        int multi;
        QPoint centre;
        int z;
    };
    struct Village {
        QPoint centre;
        int z;
    };

    Terrain(quint32 seed, int mapIndex, int blockWidth, int blockHeight, const MultiCatalog &multis);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int blockWidth() const { return m_width / 8; }
    int blockHeight() const { return m_height / 8; }

    void generate();

    LandKind kind(int x, int y) const;
    int z(int x, int y) const { return m_z[size_t(y) * m_width + x]; }
    // The land id of a cell: a variant of its kind, or an edge tile where it
    // borders a kind it has transitions to.
    quint16 landId(int x, int y) const;
    const QList<Village> &villages() const { return m_villages; }
    const QList<Placement> &placements() const { return m_placements; }

    void writeMap(MapFileWriter &out) const;
    void writeStatics(StaticsWriter &out) const;

private:
    // The large-scale fields of a cell; `river` is the distance-like value
    // whose small values trace the rivers.
    struct Sample {
        float elevation;
        float height;
        float moisture;
        float river;
    };
    Sample sample(int x, int y) const;
    Sample interpolated(int x, int y) const;
    void fillCoarse(int row0, int row1);
    void fillRows(int y0, int y1);
    template<typename Work>
    void inParallel(int count, Work work) const;
    void buildVillages();
    void buildRoad(QPoint from, QPoint to);
    void placeBoat(const Village &village);
    void reserve(int x0, int y0, int x1, int y1);
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    void natureStatic(int x, int y, StaticsWriter &out) const;

    quint32 m_seed;
    int m_mapIndex;
    int m_width;
    int m_height;
    const MultiCatalog &m_multis;
    Noise m_noise;
    double m_seaBias;
    int m_falloff;
    // The fields sampled every CoarseStep cells; cells between are
    // interpolated, which keeps the full world quick to make.
    static constexpr int CoarseStep = 4;
    int m_coarseWidth = 0;
    int m_coarseHeight = 0;
    std::vector<Sample> m_coarse;
    std::vector<quint8> m_kind;
    std::vector<qint8> m_z;
    std::vector<quint8> m_reserved;
    QList<Village> m_villages;
    QList<Placement> m_placements;
};
