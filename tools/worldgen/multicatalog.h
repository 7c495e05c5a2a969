#pragma once

#include "multiwriter.h"

#include <QList>
#include <QString>

// The multis of the sample world, built from its statics: houses of stone and
// wood, a tower, a keep, boats, a market stall, a well plaza and a ruin.
// Structural parts have flags 1; doors, furniture and boat fittings have
// other flags, so the editor places them only when "multi.xml" asks for all
// parts. Numbers 6 and 7 are deliberately left without a multi.
class MultiCatalog
{
public:
    struct Multi {
        int number;
        QString name;
        bool named; // listed in "multi.xml"
        QList<MultiWriter::Part> parts;
    };

    MultiCatalog();
    const QList<Multi> &multis() const { return m_multis; }
    const Multi *find(int number) const;

    // Multi numbers of the houses used for villages.
    static QList<int> houseNumbers() { return {0, 1, 2, 3, 4}; }

private:
    QList<Multi> m_multis;
};
