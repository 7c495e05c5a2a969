/*
 * Renders a facet's radar colours into a PNG file for the export-radar command. run validates the
 * options, loads tile data and radar colours, and opens the facet's map through
 * FacetNames::locate. It rejects a region outside the facet and hands the rest to render. render
 * moves a RadarImage over vertical strips of the region and copies each strip into one opaque
 * picture, which run saves through QSaveFile so the target is replaced only when the PNG is
 * complete.
 */
#include "batch/exportradarcommand.h"

#include "batch/batchcommand.h"
#include "batch/facetnames.h"
#include "batch/gamefiles.h"
#include "batch/progressline.h"
#include "facet/facet.h"
#include "radar/radarimage.h"

#include <QCommandLineParser>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>

namespace {
// Columns of cells built at a time: whole blocks, so each block is read once.
constexpr int StripColumns = 64;

// Reads x,y,w,h as four integers, with spaces around each allowed. region is set whenever all four
// parse, even when the result is false because x or y is negative or w or h is not positive:
// "0,0,64,64" passes, "0,0,0,5" fails.
bool parseRegion(const QString &text, QRect &region)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 4)
        return false;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    region = QRect(values[0], values[1], values[2], values[3]);
    return values[0] >= 0 && values[1] >= 0 && values[2] > 0 && values[3] > 0;
}
}

QImage ExportRadarCommand::render(Facet *facet, int patchSet, const QRect &region, int scale,
                                  const QString &progressLabel)
{
    RadarImage radar(facet, patchSet);
    radar.setScale(scale);
    // The panel draws its nearly opaque radar colours over its background; the
    // picture keeps the colours themselves, fully opaque.
    QImage picture(region.width() * scale, region.height() * scale, QImage::Format_RGB32);
    // A null image means the picture could not be allocated; run reports that with the pixel size.
    if (picture.isNull())
        return picture;
    // Progress counts columns of cells, from 0 up to region.width().
    ProgressLine progress(progressLabel, region.width());
    // Strips of whole block columns from top to bottom: the blocks of a
    // column lie together in the files, so they are read in runs.
    for (int left = region.left(); left <= region.right(); left += StripColumns) {
        // The last strip may be narrower: a region 100 columns wide starting at x 0 gives strips
        // of 64 and 36 columns.
        const int columns = std::min(StripColumns, region.right() + 1 - left);
        // The radar is moved to the strip's top-left cell and rebuilt at the strip's pixel size,
        // so its image covers exactly those cells at scale.
        radar.moveTo(left, region.top());
        radar.rebuild(QSize(columns * scale, region.height() * scale));
        const QImage &strip = radar.image();
        // x0 is the strip's first pixel column in the picture: in the example above at scale 2,
        // the second strip starts at (64 - 0) * 2 = 128.
        const int x0 = (left - region.left()) * scale;
        for (int y = 0; y < strip.height(); ++y) {
            const QRgb *from = reinterpret_cast<const QRgb *>(strip.constScanLine(y));
            // Each pixel's alpha is forced to 0xFF so the picture keeps the colour without the
            // panel's translucency; strip rows map to the same picture rows because the strip is
            // rebuilt at the picture's height.
            std::transform(from, from + strip.width(), reinterpret_cast<QRgb *>(picture.scanLine(y)) + x0,
                           [](QRgb pixel) { return pixel | 0xFF000000u; });
        }
        // The progress value is the total number of columns done so far, not a step.
        progress.advance(left + columns - region.left());
    }
    return picture;
}

int ExportRadarCommand::run(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("tessaron export-radar --data DIR --facet NAME [--region X,Y,W,H] [--scale 1..5] "
                       "OUT.png: ")
        + summary() + QStringLiteral(
        ".\nThe picture shows each cell as a square of scale x scale pixels in the radar colour of its "
        "highest tile, as the radar panel does."));
    parser.addHelpOption();
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("The folder of the game files."),
                                  QStringLiteral("dir"));
    const QCommandLineOption facetOption(QStringLiteral("facet"),
                                         QStringLiteral("The facet: %1.").arg(FacetNames::titles().join(
                                             QStringLiteral(", "))),
                                         QStringLiteral("name"));
    const QCommandLineOption regionOption(QStringLiteral("region"),
                                          QStringLiteral("The cells to export (default: the whole facet)."),
                                          QStringLiteral("x,y,w,h"));
    const QCommandLineOption scaleOption(QStringLiteral("scale"),
                                         QStringLiteral("Pixels per cell, 1 to 5 (default 1)."),
                                         QStringLiteral("n"), QStringLiteral("1"));
    parser.addOptions({data, facetOption, regionOption, scaleOption});
    parser.addPositionalArgument(QStringLiteral("OUT.png"), QStringLiteral("The PNG file to write."));
    int exitCode = 0;
    if (!BatchCommand::parse(parser, arguments, exitCode))
        return exitCode;

    // Missing or malformed options are usage errors; problems found later with the files
    // themselves are failures without the usage.
    if (!parser.isSet(data))
        return BatchCommand::usageError(parser, QStringLiteral("--data is required"));
    if (!parser.isSet(facetOption))
        return BatchCommand::usageError(parser, QStringLiteral("--facet is required"));
    if (parser.positionalArguments().size() != 1)
        return BatchCommand::usageError(parser, QStringLiteral("Give exactly one output file"));
    const int facetIndex = FacetNames::index(parser.value(facetOption));
    if (facetIndex < 0)
        return BatchCommand::usageError(parser, QStringLiteral("Unknown facet: ") + parser.value(facetOption));
    bool scaleOk = false;
    const int scale = parser.value(scaleOption).toInt(&scaleOk);
    // The limits come from RadarImage::MinScale and MaxScale, which the message gives as 1 to 5.
    if (!scaleOk || scale < RadarImage::MinScale || scale > RadarImage::MaxScale)
        return BatchCommand::usageError(parser, QStringLiteral("--scale must be 1 to 5: ")
                                                    + parser.value(scaleOption));
    QRect region;
    // region stays empty until the facet's size is known; without --region it becomes the whole
    // facet below.
    if (parser.isSet(regionOption) && !parseRegion(parser.value(regionOption), region))
        return BatchCommand::usageError(parser, QStringLiteral("--region needs x,y,w,h with x, y from 0 and "
                                                               "w, h above 0: ")
                                                    + parser.value(regionOption));
    const QString outPath = parser.positionalArguments().constFirst();

    GameFiles files(parser.value(data));
    if (!files.load(GameFiles::TileDataFile | GameFiles::RadarColours)) {
        BatchCommand::printError(files.error());
        return BatchCommand::Failure;
    }
    int mapIndex = 0;
    int patchSet = 0;
    // Which map and patch set a facet reads can depend on the files in mapDir, so the facet is
    // located only after the files are found.
    FacetNames::locate(facetIndex, files.mapDir(), mapIndex, patchSet);
    Facet facet(files.mapDir(), mapIndex, files.tileData(), files.radarColors());
    if (!facet.isValid()) {
        BatchCommand::printError(QStringLiteral("%1: the files of map %2 cannot be opened")
                                     .arg(files.mapDir())
                                     .arg(mapIndex));
        return BatchCommand::Failure;
    }
    // The facet's size in cells is 8 times its block counts in each direction.
    const QRect whole(0, 0, facet.blockWidth() * 8, facet.blockHeight() * 8);
    if (!parser.isSet(regionOption))
        region = whole;
    // contains also rejects a region that starts inside but runs past the right or bottom edge,
    // where x plus width exceeds the facet's width.
    if (!whole.contains(region)) {
        BatchCommand::printError(QStringLiteral("The region %1,%2,%3,%4 is not inside %5, which has %6 x %7 cells")
                                     .arg(region.x())
                                     .arg(region.y())
                                     .arg(region.width())
                                     .arg(region.height())
                                     .arg(FacetNames::title(facetIndex))
                                     .arg(whole.width())
                                     .arg(whole.height()));
        return BatchCommand::Failure;
    }

    const QImage picture = render(&facet, patchSet, region, scale, QStringLiteral("Radar"));
    if (picture.isNull()) {
        BatchCommand::printError(QStringLiteral("%1: a picture of %2 x %3 pixels does not fit in memory; "
                                                "export a smaller region or scale")
                                     .arg(outPath)
                                     .arg(region.width() * scale)
                                     .arg(region.height() * scale));
        return BatchCommand::Failure;
    }
    // Written beside the target and renamed over it only when complete.
    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly)) {
        BatchCommand::printError(outPath + QStringLiteral(": ") + out.errorString());
        return BatchCommand::Failure;
    }
    // The PNG is encoded straight into the save file; if writing or commit fails, an existing file
    // at outPath is left as it was.
    QImageWriter writer(&out, "png");
    if (!writer.write(picture)) {
        BatchCommand::printError(outPath + QStringLiteral(": ") + writer.errorString());
        return BatchCommand::Failure;
    }
    if (!out.commit()) {
        BatchCommand::printError(outPath + QStringLiteral(": ") + out.errorString());
        return BatchCommand::Failure;
    }
    return BatchCommand::Success;
}
