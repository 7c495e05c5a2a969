#pragma once

#include <QByteArray>
#include <QFile>

// Reads ranges of a file, and when they move forward through it (the blocks
// of a map column, their statics) reads a window of the bytes that follow
// too, so such a walk costs one system call per window instead of one per
// record while scattered reads stay exact. The window holds what the file
// held when it was read: reset() it when the file is replaced.
class ReadAhead
{
public:
    explicit ReadAhead(qint64 windowBytes)
        : m_windowBytes(windowBytes)
    {
    }

    // As readAt(file, offset, length); fileSize is the size the file had
    // when it was opened, so the window never asks past it.
    QByteArray read(const QFile &file, qint64 fileSize, qint64 offset, qint64 length);
    void reset();

private:
    qint64 m_windowBytes;
    qint64 m_start = 0;
    QByteArray m_window;
    // Where the last range asked for ended.
    qint64 m_lastEnd = -1;
};
