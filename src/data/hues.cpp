/*
 * Loads hues.mul into a flat table of 32 colours per hue, skipping each block's 4-byte header and
 * each entry's bytes after the colours. colors() then copies one hue into a reused buffer. Before
 * a load, or after a failed one, any positive hue gives zeros.
 */
#include "data/hues.h"

#include "data/messages.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>

namespace {
constexpr int EntriesPerBlock = 8;
constexpr int EntrySize = 88;
// 4 + 8 × 88 = 708 bytes per block.
constexpr int BlockSize = 4 + EntriesPerBlock * EntrySize;
}

bool Hues::load(const QString &path)
{
    m_loaded = false;
    m_colors.clear();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Messages::critical(QStringLiteral("Error"), QStringLiteral("Unable to open ") + path);
        return false;
    }
    // Hues past the 16-bit hue numbers can never be asked for, so a longer
    // file is not read whole.
    const QByteArray bytes = file.read(qint64(MaxEntries / EntriesPerBlock) * BlockSize);
    file.close();

    // A block cut short still counts whole, its missing colours read as 0.
    const qsizetype blocks = (bytes.size() + BlockSize - 1) / BlockSize;
    m_colors.resize(blocks * EntriesPerBlock * ColorCount);
    for (qsizetype b = 0; b < blocks; ++b) {
        for (int e = 0; e < EntriesPerBlock; ++e) {
            const qsizetype start = b * BlockSize + 4 + e * EntrySize;
            quint16 *out = m_colors.data() + (b * EntriesPerBlock + e) * ColorCount;
            for (int c = 0; c < ColorCount; ++c) {
                const qsizetype pos = start + 2 * c;
                out[c] = pos + 2 <= bytes.size()
                             ? qFromLittleEndian<quint16>(bytes.constData() + pos)
                             : 0;
            }
        }
    }

    m_loaded = true;
    return true;
}

const quint16 *Hues::colors(int hue)
{
    if (hue <= 0)
        return nullptr;
    // Hue 1 starts at colour 0, and hue n starts at (n − 1) × 32.
    const qint64 start = qint64(hue - 1) * ColorCount;
    if (start + ColorCount <= m_colors.size())
        std::copy_n(m_colors.constData() + start, ColorCount, m_result.begin());
    else
        m_result.fill(0);
    return m_result.data();
}
