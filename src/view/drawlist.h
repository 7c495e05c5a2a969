#pragma once

#include "view/quad.h"

#include <QtGlobal>

#include <vector>

// The textured quads of one frame in painter's order, ready for OpenGL:
// vertices as integer pairs and texture coordinates as float pairs, four per
// quad, and runs of consecutive quads sharing one texture, so each run is one
// draw call and the order is kept.
// Clearing keeps the capacity, so a frame allocates only while the view grows.
class DrawList
{
public:
    struct Run {
        quint32 texture;
        int firstQuad;
        int quadCount;
    };

    void clear()
    {
        m_vertices.clear();
        m_texCoords.clear();
        m_runs.clear();
    }

    // The texture spans (s0, t0) to (s1, t1) of the bound texture, mapped to
    // the quad's corners in order.
    void add(quint32 texture, const Quad &quad, float s0 = 0, float t0 = 0, float s1 = 1,
             float t1 = 1)
    {
        const int index = quadCount();
        if (m_runs.empty() || m_runs.back().texture != texture)
            m_runs.push_back({texture, index, 0});
        ++m_runs.back().quadCount;
        for (const QPoint &p : {quad.c0, quad.c1, quad.c2, quad.c3}) {
            m_vertices.push_back(p.x());
            m_vertices.push_back(p.y());
        }
        for (float st : {s0, t0, s1, t0, s1, t1, s0, t1})
            m_texCoords.push_back(st);
    }

    int quadCount() const { return int(m_vertices.size() / 8); }
    Quad quad(int index) const
    {
        const qint32 *v = m_vertices.data() + index * 8;
        return {{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, {v[6], v[7]}};
    }
    const std::vector<Run> &runs() const { return m_runs; }
    const std::vector<qint32> &vertices() const { return m_vertices; }
    const std::vector<float> &texCoords() const { return m_texCoords; }

private:
    std::vector<qint32> m_vertices;
    std::vector<float> m_texCoords;
    std::vector<Run> m_runs;
};
