/*
 * Implements the seeded value noise. hash() mixes three 32-bit words, and lattice() turns the hash
 * of an integer point and the seed into a value in [-1, 1]. value() and periodic() blend the four
 * lattice values around a point with a smoothstep curve. fbm() sums octaves of value(), and
 * random() maps the hash to [0, 1). The seed is the only stored state.
 */
#include "noise.h"

#include <cmath>

quint32 Noise::hash(quint32 a, quint32 b, quint32 c)
{
    quint32 h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

double Noise::lattice(int x, int y) const
{
    // Dividing by 4294967295 maps hash 0 to -1 and the largest hash to exactly 1.
    return hash(quint32(x), quint32(y), m_seed) * (2.0 / 4294967295.0) - 1.0;
}

static double smooth(double t)
{
    // Smoothstep gives 0 at 0, 0.5 at 0.5 and 1 at 1, with zero slope at both ends, so blends show
    // no creases along lattice lines.
    return t * t * (3.0 - 2.0 * t);
}

double Noise::value(double x, double y) const
{
    // floor() rather than truncation keeps negative inputs right: x = -0.25 gives ix = -1 and a
    // fraction of 0.75.
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int ix = int(fx);
    const int iy = int(fy);
    const double tx = smooth(x - fx);
    const double ty = smooth(y - fy);
    const double a = lattice(ix, iy);
    const double b = lattice(ix + 1, iy);
    const double c = lattice(ix, iy + 1);
    const double d = lattice(ix + 1, iy + 1);
    const double top = a + (b - a) * tx;
    const double bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

double Noise::fbm(double x, double y, int octaves) const
{
    double sum = 0.0;
    double amplitude = 0.5;
    double norm = 0.0;
    for (int i = 0; i < octaves; ++i) {
        // Each octave is shifted so that lattice points of the octaves do not line up.
        sum += amplitude * value(x + i * 17.31, y - i * 9.77);
        norm += amplitude;
        x *= 2.03;
        y *= 2.03;
        amplitude *= 0.5;
    }
    // Dividing by the summed amplitudes makes this a weighted average, which stays in [-1, 1].
    // Three octaves give norm = 0.875.
    return sum / norm;
}

double Noise::periodic(double x, double y, int period) const
{
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int ix = int(fx);
    const int iy = int(fy);
    const double tx = smooth(x - fx);
    const double ty = smooth(y - fy);
    // The double modulo keeps negative cells in range: with period 4, cell -1 wraps to 3.
    auto wrap = [period](int v) { return ((v % period) + period) % period; };
    const double a = lattice(wrap(ix), wrap(iy));
    const double b = lattice(wrap(ix + 1), wrap(iy));
    const double c = lattice(wrap(ix), wrap(iy + 1));
    const double d = lattice(wrap(ix + 1), wrap(iy + 1));
    const double top = a + (b - a) * tx;
    const double bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

double Noise::random(int x, int y, int channel) const
{
    // Mixing the channel into the seed gives independent numbers at the same point. Dividing by
    // 2^32 keeps the result below 1.
    return hash(quint32(x), quint32(y), m_seed ^ (quint32(channel) * 0x51ED27u)) / 4294967296.0;
}
