/*
 * Resolves where a client folder's data files lie, preferring a package over its classic pair and
 * matching names in any letter case through DataFolder. locations() fills the dialog's fields,
 * missing() lists what the folder lacks, and the static absentStartFiles() checks a chosen set of
 * locations against the disk before the start-up load. Nothing is cached: the only state is the
 * folder path, so every lookup goes back to the disk.
 */
#include "data/clientfolder.h"

#include "data/datafolder.h"

#include <QFileInfo>

namespace {

const QString kArtPackage = QStringLiteral("artLegacyMUL.uop");
const QString kMultiPackage = QStringLiteral("MultiCollection.uop");
const QString kMapPackage = QStringLiteral("map0LegacyMUL.uop");

}

ClientFolder::ClientFolder(const QString &dir)
    : m_dir(dir)
{
}

QString ClientFolder::find(const QString &fileName) const
{
    // Each call builds a fresh DataFolder and may list the whole directory, so locations() and
    // missing() scan the folder once per name they test.
    return DataFolder(m_dir).find(fileName);
}

// The defaults of the locations dialog have always been the folder followed
// by "/" and the name, also for a folder that does not exist here (a path
// from another system's registry); keep that form for files not found.
QString ClientFolder::pathOrDefault(const QString &fileName) const
{
    const QString found = find(fileName);
    return found.isEmpty() ? m_dir + u'/' + fileName : found;
}

ClientFolder::Locations ClientFolder::locations() const
{
    Locations l;
    const QString artPackage = find(kArtPackage);
    // With the package present, artMul holds the package and artIdx stays empty, which is the form
    // Locations uses for a data set kept in one package.
    l.artMul = artPackage.isEmpty() ? pathOrDefault(QStringLiteral("art.mul")) : artPackage;
    l.artIdx = artPackage.isEmpty() ? pathOrDefault(QStringLiteral("artidx.mul")) : QString();
    const QString multiPackage = find(kMultiPackage);
    // Multis come from multi.mul wherever it exists; the package only stands
    // in for an absent one.
    const bool classicMultis = !find(QStringLiteral("multi.mul")).isEmpty();
    // With both multi.mul and MultiCollection.uop present, the classic pair wins; with only the
    // package, multiMul is the package and multiIdx stays empty.
    if (multiPackage.isEmpty() || classicMultis) {
        l.multiMul = pathOrDefault(QStringLiteral("multi.mul"));
        l.multiIdx = pathOrDefault(QStringLiteral("multi.idx"));
    } else {
        l.multiMul = multiPackage;
    }
    l.huesMul = pathOrDefault(QStringLiteral("hues.mul"));
    l.tileDataMul = pathOrDefault(QStringLiteral("tiledata.mul"));
    l.radarCol = pathOrDefault(QStringLiteral("radarcol.mul"));
    l.mapDir = m_dir;
    l.texIdx = pathOrDefault(QStringLiteral("texidx.mul"));
    l.texMapsMul = pathOrDefault(QStringLiteral("texmaps.mul"));
    return l;
}

bool ClientFolder::hasMaps() const
{
    return !find(QStringLiteral("map0.mul")).isEmpty() || !find(kMapPackage).isEmpty();
}

QStringList ClientFolder::missing() const
{
    QStringList lines;
    // A found package silences both classic names. Otherwise each missing member is listed on its
    // own, or both on one line, e.g. "art.mul and artidx.mul (or artLegacyMUL.uop)".
    const auto pair = [&](const QString &data, const QString &index, const QString &package) {
        if (!find(package).isEmpty())
            return;
        const bool noData = find(data).isEmpty();
        const bool noIndex = find(index).isEmpty();
        if (noData && noIndex)
            lines << data + QStringLiteral(" and ") + index + QStringLiteral(" (or ") + package + u')';
        else if (noData)
            lines << data;
        else if (noIndex)
            lines << index;
    };
    const auto single = [&](const QString &name) {
        if (find(name).isEmpty())
            lines << name;
    };
    pair(QStringLiteral("art.mul"), QStringLiteral("artidx.mul"), kArtPackage);
    single(QStringLiteral("tiledata.mul"));
    single(QStringLiteral("hues.mul"));
    pair(QStringLiteral("multi.mul"), QStringLiteral("multi.idx"), kMultiPackage);
    single(QStringLiteral("texmaps.mul"));
    single(QStringLiteral("texidx.mul"));
    single(QStringLiteral("radarcol.mul"));
    if (!hasMaps())
        lines << QStringLiteral("map0.mul (or ") + kMapPackage + u')';
    return lines;
}

bool ClientFolder::isPackage(const QString &path)
{
    return path.endsWith(QStringLiteral(".uop"), Qt::CaseInsensitive);
}

QStringList ClientFolder::absentStartFiles(const Locations &locations)
{
    // The art loader takes the package beside art.mul in its place.
    const bool named = isPackage(locations.artMul);
    // The package is looked for in art.mul's own directory, not in m_dir. For example, art.mul in
    // a folder that also holds ARTLEGACYMUL.UOP makes neither art.mul nor artidx.mul needed.
    const bool beside = !named && !DataFolder(QFileInfo(locations.artMul).path()).find(kArtPackage).isEmpty();
    QStringList needed;
    if (!beside)
        needed << locations.artMul;
    needed << locations.texMapsMul;
    // The index is needed only when art comes from the classic pair.
    if (!named && !beside)
        needed << locations.artIdx;
    needed << locations.texIdx << locations.tileDataMul << locations.huesMul << locations.radarCol;
    QStringList absent;
    for (const QString &path : std::as_const(needed)) {
        // isFile() is used, so a directory that carries the file's name counts as absent.
        if (!QFileInfo(path).isFile())
            absent << path;
    }
    return absent;
}
