#pragma once

#include "data/readahead.h"
#include "data/uoppackage.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// The terrain of a facet's base map, block by block, from either layout:
// map{N}LegacyMUL.uop (preferred when both exist, as current clients do) or
// map{N}.mul, found without regard to letter case. A package's entries each
// hold BlocksPerEntry consecutive blocks of the classic file; opening reads
// only its tables and blocks are read on demand.
class BaseMap
{
public:
    static constexpr int BlockBytes = 196;
    static constexpr int BlocksPerEntry = 4096;

    bool open(const QString &mapDir, int mapIndex);
    // Whether mapDir holds map mapIndex's terrain in either layout.
    static bool exists(const QString &mapDir, int mapIndex);
    // Opens the same file again, after a save put a new one in its place.
    bool reopen(QString *error = nullptr);

    bool isOpen() const { return m_isPackage ? m_package.isOpen() : m_file.isOpen(); }
    bool isPackage() const { return m_isPackage; }
    int mapIndex() const { return m_mapIndex; }
    QString fileName() const { return m_fileName; }
    // The bytes the map holds, as in the classic layout.
    qint64 size() const;

    // Up to BlockBytes bytes of a block; fewer (and a line on standard output)
    // when the file does not hold all of it.
    QByteArray block(int number);
    // Forgets the blocks read ahead, so later reads see the file as it is now.
    void dropReadAhead() { m_ahead.reset(); }
    // length bytes from offset of the classic layout; bytes the file does not
    // hold are zeros.
    bool readClassic(qint64 offset, qint64 length, QByteArray &out);
    // The open file, for copies inside the kernel.
    QFile &file() { return m_file; }
    // Where package entry `entry` keeps its data in file() and the checksum
    // stored for it, when it holds exactly `blocks` blocks uncompressed and can
    // be copied unchanged.
    bool storedEntry(int entry, int blocks, qint64 &position, quint32 &checksum) const;

    // The width and height in blocks of map mapIndex holding bytes bytes: the
    // sizes its number is known for when they match, otherwise chosen by the
    // length alone.
    static void dimensions(int mapIndex, qint64 bytes, int &blockWidth, int &blockHeight);
    static QByteArray entryName(int mapIndex, int entry);

private:
    bool openFound();

    int m_mapIndex = 0;
    bool m_isPackage = false;
    QString m_fileName;
    QFile m_file;
    // The classic file's size when opened: a save replaces the file, never
    // changes it in place.
    qint64 m_fileSize = 0;
    // Blocks of a map column lie together: a walk down it reads them in runs.
    ReadAhead m_ahead{qint64(32) * BlockBytes};
    UopPackage m_package;
    QList<quint64> m_entries;
    qint64 m_packageBlocks = 0;
};
