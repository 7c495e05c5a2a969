/*
 * Builds each hue's 32-step ramp from its index: the index picks an angle on the colour circle, a
 * saturation and a brightness, and the ramp scales that full-value colour from dark to light in
 * 5-bit channels with no opaque bit.
 */
#include "hueset.h"

#include <QColor>

#include <algorithm>

HueSet::Hue HueSet::hue(int index)
{
    Hue hue;
    // 60 steps around the colour circle, 50 saturation/brightness bands.
    const int angle = (index % 60) * 6;
    const int band = index / 60;
    // Index 61 gives angle 6, band 1, saturation 231 and brightness 0.55; bands step saturation
    // down by 24 over ten bands, then raise brightness by 0.1.
    const int saturation = 255 - (band % 10) * 24;
    const double brightness = 0.55 + 0.1 * (band / 10);
    const QColor base = QColor::fromHsv(angle, std::max(saturation, 0), 255);
    for (int i = 0; i < 32; ++i) {
        // The lightest shades can pass full strength (i = 31 at brightness 0.95 gives about 1.33),
        // so each channel is clamped before dropping to 5 bits.
        const double shade = (i + 1) / 32.0 * brightness * 1.4;
        const int r = std::clamp(int(base.red() * shade), 0, 255) >> 3;
        const int g = std::clamp(int(base.green() * shade), 0, 255) >> 3;
        const int b = std::clamp(int(base.blue() * shade), 0, 255) >> 3;
        hue.colours[i] = quint16((r << 10) | (g << 5) | b);
    }
    hue.name = QStringLiteral("Hue %1").arg(index + 1);
    return hue;
}
