#pragma once

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <unistd.h>

// Up to length bytes of an open file from offset, in one system call and
// without moving the file's position, so random reads need neither a seek
// nor a size query. Fewer bytes come back when the file ends first; none when
// it is not open or the range is negative.
inline QByteArray readAt(const QFile &file, qint64 offset, qint64 length)
{
    QByteArray bytes;
    const int descriptor = file.handle();
    if (descriptor < 0 || offset < 0 || length <= 0)
        return bytes;
    bytes.resize(length);
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::pread(descriptor, bytes.data() + done, size_t(length - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    bytes.resize(done);
    return bytes;
}
