/*
 * Loads the requested game files while the message handler is replaced, so loader messages are
 * collected as error text instead of being shown.
 */
#include "batch/gamefiles.h"

#include "data/messages.h"

#include <QStringList>

GameFiles::GameFiles(const QString &dir)
    : m_locations(ClientFolder(dir).locations())
{
}

bool GameFiles::load(int needs)
{
    QStringList problems;
    // Each distinct message is kept once and answered Ok so the loader carries on; the previous
    // handler is restored before returning.
    const Messages::Handler previous = Messages::setHandler([&problems](const Messages::Request &request) {
        if (!problems.contains(request.text))
            problems << request.text;
        return int(Messages::Ok);
    });
    const auto require = [&problems](bool loaded, const QString &path) {
        // The generic "cannot be read" line is added only while no message at all has been
        // collected, so a silent failure after an earlier message adds nothing.
        if (!loaded && problems.isEmpty())
            problems << QStringLiteral("%1: cannot be read").arg(path);
    };
    if (needs & TileDataFile)
        require(m_tileData.load(m_locations.tileDataMul), m_locations.tileDataMul);
    if (needs & RadarColours)
        require(m_radarColors.load(m_locations.radarCol), m_locations.radarCol);
    if (needs & ArtFiles) {
        require(m_art.load(m_locations.artIdx, m_locations.artMul, m_locations.texIdx, m_locations.texMapsMul),
                m_locations.artMul);
        // The item count comes from tile data, which is loaded only when TileDataFile is also
        // among needs.
        m_art.setItemCount(m_tileData.itemCount());
    }
    Messages::setHandler(previous);
    m_error = problems.join(u'\n');
    return problems.isEmpty();
}
