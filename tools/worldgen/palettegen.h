#pragma once

#include <QString>

// Writes the sample world's "palette.xml": terrain and statics in nested
// groups, with single tiles (some with hues and offsets), random sets with
// frequencies, lists, multi-tile groups, and a transition for every pair of
// neighbouring land kinds with its straight, corner, diagonal, huge, tiny and
// custom pieces.
class PaletteGen
{
public:
    static bool write(const QString &path);
};
