#pragma once

#include <QList>
#include <QString>

// The colour ramps of the sample world's hues: each hue maps the 32 shades of
// grey art to 32 shades of one colour, from dark to light. The set covers
// the colour circle at several saturations and brightnesses.
class HueSet
{
public:
    static constexpr int Count = 3000;

    struct Hue {
        quint16 colours[32];
        QString name;
    };

    // Hue number n (1-based, as the editor counts hues) is hue(n - 1).
    static Hue hue(int index);
};
