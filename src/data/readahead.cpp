/*
 * Each range comes from the window when it lies wholly inside it; otherwise it is read exactly,
 * unless it starts within one window after the last range's end, which refills the window from
 * there.
 */
#include "data/readahead.h"

#include "data/readat.h"

#include <algorithm>

QByteArray ReadAhead::read(const QFile &file, qint64 fileSize, qint64 offset, qint64 length)
{
    if (offset < 0 || length <= 0)
        return {};
    const bool forward = m_lastEnd >= 0 && offset >= m_lastEnd && offset - m_lastEnd < m_windowBytes;
    m_lastEnd = offset + length;
    if (offset >= m_start && offset + length <= m_start + m_window.size())
        return m_window.mid(offset - m_start, length);
    if (!forward)
        return readAt(file, offset, length);
    m_window = readAt(file, offset, std::max(length, std::min(m_windowBytes, fileSize - offset)));
    m_start = offset;
    return m_window.left(length);
}

void ReadAhead::reset()
{
    m_window.clear();
    m_start = 0;
    // A last end of -1 makes the next read count as not moving forward.
    m_lastEnd = -1;
}
