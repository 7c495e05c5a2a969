#pragma once

#include <QString>
#include <QVector>

#include <array>

// The colour tables of the hues from hues.mul: blocks of a 32-bit header and
// 8 entries of 88 bytes, of which only the 32 colours are kept. Hue number 1
// is the first entry of the file; 0 means no hue.
class Hues
{
public:
    static constexpr int ColorCount = 32;
    // Hue numbers are 16-bit in every file that refers to them.
    static constexpr int MaxEntries = 0x10000;

    bool load(const QString &path);
    // The 32 colours of a hue, or nullptr for a hue number of 0 or less. A hue
    // past the last entry gives 32 zero colours. The table is reused by the
    // next call.
    const quint16 *colors(int hue);
    bool isLoaded() const { return m_loaded; }
    int count() const { return int(m_colors.size() / ColorCount); }

private:
    QVector<quint16> m_colors;
    std::array<quint16, ColorCount> m_result{};
    bool m_loaded = false;
};
