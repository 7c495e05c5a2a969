#pragma once

#include "data/uoppackage.h"
#include "multi/multiindex.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Reads the multis of MultiCollection.uop, the package current clients ship
// in place of multi.idx and multi.mul. Multi n is the entry
// "build/multicollection/{n:06}.bin" (other entries, such as housing.bin, are
// not multis): uint32 number, uint32 part count, then per part uint16 id,
// int16 x, y, z, uint16 flags (0 always shown, 1 not shown, 257 generic),
// uint32 count of cliloc numbers and that many uint32, which are skipped.
// Parts come back with the multi.mul meaning of their flags: 1 for the always
// shown ones, 0 for the hidden ones, the value itself otherwise. Counts are
// never trusted beyond what the entry holds.
class MultiCollection
{
public:
    static constexpr char FileName[] = "MultiCollection.uop";
    static constexpr int MinPartBytes = 14;

    static QByteArray entryName(int number);

    bool open(const QString &path);
    // The multi numbers with an entry, ascending.
    QList<int> numbers() const;
    // The parts of multi number; nothing when it has no entry or the entry
    // cannot be read.
    std::optional<QList<MultiIndex::Part>> parts(int number) const;

    // The parts of one entry's data; a part cut short by the end of the data
    // ends the list (with one line on standard error), a header that does not
    // fit reads as nothing.
    static std::optional<QList<MultiIndex::Part>> decode(const QByteArray &data);

private:
    UopPackage m_package;
};
