#pragma once

#include <QString>

// A folder of game files whose names may come in any letter case ("Art.mul",
// "artLegacyMUL.uop"), as folders copied between systems do.
class DataFolder
{
public:
    explicit DataFolder(const QString &dir);

    QString dir() const { return m_dir; }
    // The path of the existing file whose name matches fileName without regard
    // to case (an exact match wins); empty when there is none.
    QString find(const QString &fileName) const;
    // find(), or dir/fileName when no such file exists yet.
    QString pathFor(const QString &fileName) const;

private:
    QString m_dir;
};
