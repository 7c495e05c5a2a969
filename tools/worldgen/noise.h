#pragma once

#include <QtGlobal>

// Deterministic value noise: every value is a pure function of the seed and
// the coordinates, so the generated world does not depend on evaluation order
// or on how the work is split between threads.
class Noise
{
public:
    explicit Noise(quint32 seed = 0) : m_seed(seed) {}

    // Smooth noise in [-1, 1] with features one unit apart.
    double value(double x, double y) const;
    // Fractal sum of octaves of value(), roughly in [-1, 1].
    double fbm(double x, double y, int octaves) const;
    // Value noise that repeats every `period` units in x and y, for art that
    // must join seamlessly at tile borders.
    double periodic(double x, double y, int period) const;
    // A random number in [0, 1) for integer coordinates and a channel.
    double random(int x, int y, int channel = 0) const;

    static quint32 hash(quint32 a, quint32 b, quint32 c);

private:
    double lattice(int x, int y) const;
    quint32 m_seed;
};
