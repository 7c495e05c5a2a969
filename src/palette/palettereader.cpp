/*
 * Parses palette XML into the statics and terrain group trees. read first runs a streaming limit
 * check on the bytes, then builds the DOM and hands each statics and terrain element to
 * parseGroup. parseGroup nests groups and collects entries through parseTile and parseTransition.
 * parseTransition gathers the slot elements below a transition and expands them into generated
 * 90°, convex, concave and custom sets, using runSteps to assemble diagonal multi-tile pieces.
 * Every entry made or copied is charged to the shared m_spent budget; once m_overBudget is set,
 * every loop stops and read discards both trees, keeping only the limit message.
 */
#include "palette/palettereader.h"

#include "data/xmllimits.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <array>
#include <climits>
#include <iterator>

namespace {

// Ids, images and overlays are read through identifier with the range -1 .. this value, so a
// larger value reads as missing instead of being clamped.
constexpr int MaxTileId = 0xFFFF;
constexpr int MaxHue = 0xFFFF;
// A piece further away than a facet is wide can never be placed.
constexpr int MaxOffset = 8192;
// offsetZ is clamped into MinAltitude .. MaxAltitude by number.
constexpr int MinAltitude = -128;
constexpr int MaxAltitude = 127;
// Also caps how many copies a Random parent makes of one child, since the frequency is used as the
// copy count in parseTile.
constexpr int MaxFrequency = 1000;

// Each value indexes both slotInfo and the per-slot element lists in parseTransition, so the order
// must match slotInfo entry by entry; SlotCount sizes both.
enum Slot {
    N, NE, NESmall, E, SE, SESmall, S, SW, SWSmall, W, NW, NWSmall,
    NToDiagNE, DiagNE, DiagNEToE, EToDiagSE, DiagSE, DiagSEToS, SToDiagSW, DiagSW, DiagSWToW, WToDiagNW, DiagNW, DiagNWToN,
    NToDiagNW, DiagNWToW, WToDiagSW, DiagSWToS, SToDiagSE, DiagSEToE, EToDiagNE, DiagNEToN,
    HugeNE, TinyNE, HugeSE, TinySE, HugeSW, TinySW, HugeNW, TinyNW,
    SlotCount
};

// tag is the element name that slotOf matches; suffix is appended to the transition's from name to
// name the entry made for that slot.
struct SlotInfo {
    const char16_t *tag;
    const char16_t *suffix;
};

// One entry per Slot, in enum order; slotOf and the name builders index it by slot number.
constexpr std::array<SlotInfo, SlotCount> slotInfo{{
    {u"transition-N", u" N"},
    {u"transition-NE", u" NE"},
    {u"transition-NE-Small", u" NE Small"},
    {u"transition-E", u" E"},
    {u"transition-SE", u" SE"},
    {u"transition-SE-Small", u" SE Small"},
    {u"transition-S", u" S"},
    {u"transition-SW", u" SW"},
    {u"transition-SW-Small", u" SW Small"},
    {u"transition-W", u" W"},
    {u"transition-NW", u" NW"},
    {u"transition-NW-Small", u" NW Small"},
    {u"transition-N-to-Diag-NE", u" N to Diag NE"},
    {u"transition-Diag-NE", u" Diag NE"},
    {u"transition-Diag-NE-to-E", u" Diag NE to E"},
    {u"transition-E-to-Diag-SE", u" E to Diag SE"},
    {u"transition-Diag-SE", u" Diag SE"},
    {u"transition-Diag-SE-to-S", u" Diag SE to S"},
    {u"transition-S-to-Diag-SW", u" S to Diag SW"},
    {u"transition-Diag-SW", u" Diag SW"},
    {u"transition-Diag-SW-to-W", u" Diag SW to W"},
    {u"transition-W-to-Diag-NW", u" W to Diag NW"},
    {u"transition-Diag-NW", u" Diag NW"},
    {u"transition-Diag-NW-to-N", u" Diag NW to N"},
    {u"transition-N-to-Diag-NW", u" N to Diag NW"},
    {u"transition-Diag-NW-to-W", u" Diag NW to W"},
    {u"transition-W-to-Diag-SW", u" W to Diag SW"},
    {u"transition-Diag-SW-to-S", u" Diag SW to S"},
    {u"transition-S-to-Diag-SE", u" S to Diag SE"},
    {u"transition-Diag-SE-to-E", u" Diag SE to E"},
    {u"transition-E-to-Diag-NE", u" E to Diag NE"},
    {u"transition-Diag-NE-to-N", u" Diag NE to N"},
    {u"transition-DiagHuge-NE", u" Diag Huge NE"},
    {u"transition-DiagTiny-NE", u" Diag Tiny NE"},
    {u"transition-DiagHuge-SE", u" Diag Huge SE"},
    {u"transition-DiagTiny-SE", u" Diag Tiny SE"},
    {u"transition-DiagHuge-SW", u" Diag Huge SW"},
    {u"transition-DiagTiny-SW", u" Diag Tiny SW"},
    {u"transition-DiagHuge-NW", u" Diag Huge NW"},
    {u"transition-DiagTiny-NW", u" Diag Tiny NW"},
}};

// Cell offsets of the extra pieces of a diagonal, the same in every step.
struct Offset {
    int x;
    int y;
};

// Gives the extra pieces' cell offset from the main piece. For example, HugeNE sits at x+1 and
// TinyNE at y+1. Any slot that is not an extra gets {0, 0}.
Offset extraOffset(int slot)
{
    switch (slot) {
    case HugeNE: return {1, 0};
    case TinyNE: return {0, 1};
    case HugeSE: return {1, 0};
    case TinySE: return {0, -1};
    case HugeSW: return {0, 1};
    case TinySW: return {1, 0};
    case HugeNW: return {0, -1};
    case TinyNW: return {1, 0};
    default: return {0, 0};
    }
}

// A straight step has no extras; a diagonal step places its main slot and
// then its two extras in the order given.
struct Step {
    int main;
    int extra1 = -1;
    int extra2 = -1;
};

// Sixteen steps walking N, NE, E, SE, S, SW, W, NW. runSteps adds steps without extras to the set
// directly and turns steps with extras into MultiTile pieces.
constexpr Step convexSteps[] = {
    {N},
    {NToDiagNE, HugeNE, TinyNE},
    {DiagNE, HugeNE, TinyNE},
    {DiagNEToE},
    {E},
    {EToDiagSE},
    {DiagSE, TinySE, HugeSE},
    {DiagSEToS, TinySE, HugeSE},
    {S},
    {SToDiagSW},
    {DiagSW, TinySW, HugeSW},
    {DiagSWToW, TinySW, HugeSW},
    {W},
    {WToDiagNW, TinyNW, HugeNW},
    {DiagNW, TinyNW, HugeNW},
    {DiagNWToN},
};

// Walks the other way round (N, NW, W, SW, S, SE, E, NE). It uses the mirrored transition slots
// and shares the diagonal and extra slots with the convex walk.
constexpr Step concaveSteps[] = {
    {N},
    {NToDiagNW, TinyNW, HugeNW},
    {DiagNW, TinyNW, HugeNW},
    {DiagNWToW},
    {W},
    {WToDiagSW},
    {DiagSW, TinySW, HugeSW},
    {DiagSWToS, TinySW, HugeSW},
    {S},
    {SToDiagSE},
    {DiagSE, TinySE, HugeSE},
    {DiagSEToE, TinySE, HugeSE},
    {E},
    {EToDiagNE, TinyNE, HugeNE},
    {DiagNE, HugeNE, TinyNE},
    {DiagNEToN},
};

// The twelve straight and corner slots that make up the 90° set, in the order they are appended.
constexpr int ninetySteps[] = {N, NE, NESmall, E, SE, SESmall, S, SW, SWSmall, W, NW, NWSmall};

// Slot number of a tag, or -1.
int slotOf(const QString &tag)
{
    // Built once, on the first call, from slotInfo; every later call only looks the tag up.
    static const QHash<QString, int> byTag = [] {
        QHash<QString, int> h;
        for (int i = 0; i < SlotCount; ++i)
            h.insert(QString::fromUtf16(slotInfo[i].tag), i);
        return h;
    }();
    return byTag.value(tag, -1);
}

// Whether text is a base-10 integer of any length: ASCII digits after an
// optional sign, with white space around them.
bool isInteger(const QString &text)
{
    const QString trimmed = text.trimmed();
    // A leading sign is skipped. The size test then rejects both an empty string and a lone sign:
    // "-" has i == 1 == size and gives false.
    qsizetype i = trimmed.startsWith(u'-') || trimmed.startsWith(u'+') ? 1 : 0;
    if (i == trimmed.size())
        return false;
    for (; i < trimmed.size(); ++i) {
        if (trimmed.at(i) < u'0' || trimmed.at(i) > u'9')
            return false;
    }
    return true;
}

// A base-10 integer attribute clamped into min .. max, so an author's too
// large weight or offset still means the largest one; a missing attribute
// and text that is not a number give the default.
int number(const QDomElement &element, const QString &name, int fallback, int min, int max)
{
    if (!element.hasAttribute(name))
        return fallback;
    const QString text = element.attribute(name);
    bool ok = false;
    // toLongLong fails on text that is not a number and also on digits beyond 64 bits. isInteger
    // tells these apart: "99999999999999999999" gives max, "-99999999999999999999" gives min, and
    // "abc" gives the fallback.
    const qlonglong value = text.toLongLong(&ok, 10);
    if (ok)
        return int(std::clamp<qlonglong>(value, min, max));
    if (!isInteger(text))
        return fallback;
    // Only the sign of an overflowing integer decides which end of the range it takes.
    return text.trimmed().startsWith(u'-') ? min : max;
}

// An id or a hue names one tile or colour: the nearest allowed value would
// name another one, so a value out of range reads as missing.
int identifier(const QDomElement &element, const QString &name, int fallback, int min, int max)
{
    if (!element.hasAttribute(name))
        return fallback;
    bool ok = false;
    // toInt also fails on values beyond int, so those read as the fallback too. For example,
    // hue="70000" with max 0xFFFF gives 0.
    const int value = element.attribute(name).toInt(&ok, 10);
    return ok && value >= min && value <= max ? value : fallback;
}

bool flag(const QDomElement &element, const QString &name, bool fallback)
{
    // Only the exact text "true" is true; "True" or "1" give false, not the fallback.
    return element.hasAttribute(name) ? element.attribute(name) == u"true" : fallback;
}

// Unknown tags give 0. Callers test the result in an if, and this works because every Kind value
// starts at 1.
int entryKind(const QString &tag)
{
    if (tag == u"tile")
        return PaletteTile::SingleTile;
    if (tag == u"random")
        return PaletteTile::Random;
    if (tag == u"list")
        return PaletteTile::List;
    if (tag == u"multiTile")
        return PaletteTile::MultiTile;
    return 0;
}

}

// clear comes first, so a file that cannot be opened leaves empty trees and an empty limitError.
bool PaletteReader::load(const QString &path)
{
    clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Reading one byte more than MaxFileSize keeps an oversized file too large for the check,
    // rather than truncating it to an accepted length.
    const QByteArray bytes = file.read(MaxFileSize + 1);
    file.close();
    return read(bytes);
}

bool PaletteReader::read(const QByteArray &xml)
{
    clear();
    // The DOM recurses as deep as the document nests and takes several times
    // the text in memory, so the limits are checked on a streaming pass first.
    XmlLimits limits;
    limits.maxBytes = MaxFileSize;
    limits.maxDepth = MaxDepth;
    limits.maxElements = MaxElements;
    limits.maxAttributeLength = MaxAttributeLength;
    // A malformed file returns with m_limitError empty; only OverLimit records a reason.
    switch (limits.check(xml)) {
    case XmlLimits::Accepted:
        break;
    case XmlLimits::Malformed:
        return false;
    case XmlLimits::OverLimit:
        m_limitError = limits.reason();
        return false;
    }
    QDomDocument document;
    // The second argument turns namespace processing off.
    if (!document.setContent(xml, false))
        return false;
    const QDomElement root = document.documentElement();

    // elementsByTagName searches every depth, so any statics element anywhere is parsed as a top
    // level into m_statics; the same holds for terrain.
    const QDomNodeList statics = root.elementsByTagName(QStringLiteral("statics"));
    for (int i = 0; i < statics.size() && !m_overBudget; ++i)
        parseGroup(nullptr, statics.item(i).toElement(), m_statics, TileKind::Static);
    const QDomNodeList terrain = root.elementsByTagName(QStringLiteral("terrain"));
    for (int i = 0; i < terrain.size() && !m_overBudget; ++i)
        parseGroup(nullptr, terrain.item(i).toElement(), m_terrain, TileKind::Terrain);

    // The partial trees are discarded. The message is saved first because clear empties it.
    if (m_overBudget) {
        const QString error = m_limitError;
        clear();
        m_limitError = error;
        return false;
    }
    return true;
}

void PaletteReader::clear()
{
    m_statics.clear();
    m_terrain.clear();
    m_spent = {};
    m_slotSearch = 0;
    m_overBudget = false;
    m_limitError.clear();
}

// The cost is added before the limits are checked, so m_spent can end above a limit. After the
// first refusal, later charges add nothing. When both limits are passed, the message names
// entries.
bool PaletteReader::charge(const QDomElement &element, Cost cost)
{
    if (m_overBudget)
        return false;
    m_spent.entries += cost.entries;
    m_spent.nameBytes += cost.nameBytes;
    QString why;
    if (m_spent.entries > MaxEntries)
        why = QStringLiteral("the palette expands to more than %1 entries").arg(MaxEntries);
    else if (m_spent.nameBytes > MaxNameBytes)
        why = QStringLiteral("the names of the palette's entries take more than %1 MiB").arg(MaxNameBytes / (1024 * 1024));
    else
        return true;
    m_overBudget = true;
    m_limitError = QStringLiteral("line %1: %2").arg(element.lineNumber()).arg(why);
    return false;
}

// Recursively sums one entry and the name bytes of the entry and all its descendants. For example,
// a parent named "xyz" with children "ab" and "c" gives 3 entries and (3+2+1)*2 = 12 bytes.
PaletteReader::Cost PaletteReader::cost(const PaletteTile &entry)
{
    Cost total{1, nameBytes(entry.name)};
    for (const PaletteTile &child : entry.children) {
        const Cost part = cost(child);
        total.entries += part.entries;
        total.nameBytes += part.nameBytes;
    }
    return total;
}

// Walks only the direct child elements. Groups go into the parent's groups, or into the top-level
// tree when parent is null, and each is recursed into. Tile and transition elements become this
// group's entries.
void PaletteReader::parseGroup(PaletteGroup *parent, const QDomElement &element, QList<PaletteGroup> &tree,
                               TileKind tileType)
{
    QList<PaletteTile> entries;
    for (QDomElement child = element.firstChildElement(); !child.isNull() && !m_overBudget;
         child = child.nextSiblingElement()) {
        const QString name = child.tagName();
        if (name == u"group") {
            const QString groupName = child.attribute(QStringLiteral("name"), QStringLiteral("Unnamed"));
            // Returning here skips setting parent->tiles; read then discards everything because
            // the budget is spent.
            if (!chargeEntry(child, groupName))
                return;
            QList<PaletteGroup> &siblings = parent ? parent->groups : tree;
            siblings.append(PaletteGroup{groupName, {}, {}});
            // The pointer into siblings stays valid during the call only because the recursion
            // appends to the new group's own groups list, never to siblings.
            parseGroup(&siblings.last(), child, tree, tileType);
        } else if (const int kind = entryKind(name)) {
            entries.append(parseTile(child, tileType, kind));
        } else if (name == u"transition") {
            // Each set a transition generates becomes its own entry.
            entries.append(parseTransition(child, tileType));
        }
    }
    // Entries standing directly under a statics or terrain element have no group and are dropped.
    if (parent)
        parent->tiles = entries;
}

// image defaults to id, and an out-of-range or "-1" image also falls back to id. name defaults to
// the id's number, or to the image's number when there is no id. The charge comes before the
// remaining fields, so a refused entry returns with only these set.
PaletteTile PaletteReader::parseTile(const QDomElement &element, TileKind tileType, int kind)
{
    PaletteTile entry;
    entry.id = identifier(element, QStringLiteral("id"), -1, -1, MaxTileId);
    entry.image = identifier(element, QStringLiteral("image"), entry.id, -1, MaxTileId);
    if (entry.image == -1)
        entry.image = entry.id;
    entry.overlay = identifier(element, QStringLiteral("overlay"), -1, -1, MaxTileId);
    entry.name = element.attribute(QStringLiteral("name"),
                                   QString::number(entry.id != -1 ? entry.id : entry.image));
    if (!chargeEntry(element, entry.name))
        return entry;
    entry.offsetX = number(element, QStringLiteral("offsetX"), 0, -MaxOffset, MaxOffset);
    entry.offsetY = number(element, QStringLiteral("offsetY"), 0, -MaxOffset, MaxOffset);
    entry.offsetZ = number(element, QStringLiteral("offsetZ"), 0, MinAltitude, MaxAltitude);
    entry.hue = identifier(element, QStringLiteral("hue"), 0, 0, MaxHue);
    // The floor is INT_MIN, so zero and negative frequencies pass through unchanged.
    entry.frequency = number(element, QStringLiteral("frequency"), 1, INT_MIN, MaxFrequency);
    // Terrain composites default to noHeight; single terrain tiles and statics do not.
    entry.noHeight = flag(element, QStringLiteral("noHeight"),
                          tileType == TileKind::Terrain && kind != PaletteTile::SingleTile);
    entry.tileType = tileType;
    entry.kind = kind;

    for (QDomElement child = element.firstChildElement(); !child.isNull() && !m_overBudget;
         child = child.nextSiblingElement()) {
        if (const int childKind = entryKind(child.tagName())) {
            const PaletteTile sub = parseTile(child, tileType, childKind);
            // In a Random entry the frequency weights the pick by repetition. A frequency of 0 or
            // less appends no copy, so the child drops out. The child already charged itself once
            // in its own parseTile, so only copies - 1 more are charged. For example, frequency 3
            // and a cost of {2, 20} charges {4, 40}.
            const int copies = kind == PaletteTile::Random ? sub.frequency : 1;
            if (copies > 1) {
                const Cost one = cost(sub);
                if (!charge(child, {one.entries * (copies - 1), one.nameBytes * (copies - 1)}))
                    break;
            }
            for (int i = 0; i < copies; ++i)
                entry.children.append(sub);
        } else if (child.tagName() == u"transition") {
            // A transition nested in a tile adds its generated sets as children of that tile.
            entry.children.append(parseTransition(child, tileType));
        }
    }
    return entry;
}

// Returns false when the slot has no elements. One element becomes a single piece; several become
// a Random of them under the generated name. The given offsets replace whatever the elements' own
// offset attributes gave.
bool PaletteReader::addTransitionSlot(PaletteTile &target, const QList<QDomElement> &elements, const QString &name,
                                      TileKind tileType, int offsetX, int offsetY, int offsetZ)
{
    if (elements.isEmpty())
        return false;
    auto piece = [&](const QDomElement &element) {
        PaletteTile entry = parseTile(element, tileType, PaletteTile::SingleTile);
        entry.offsetX = offsetX;
        entry.offsetY = offsetY;
        entry.offsetZ = offsetZ;
        return entry;
    };
    if (elements.size() == 1) {
        target.children.append(piece(elements.first()));
        return true;
    }
    PaletteTile random;
    // The result is not needed: a failed charge sets m_overBudget, which the callers' loops check.
    // Each piece still charges itself inside parseTile.
    chargeEntry(elements.first(), name);
    random.kind = PaletteTile::Random;
    random.tileType = tileType;
    random.name = name;
    for (const QDomElement &element : elements)
        random.children.append(piece(element));
    random.image = random.children.first().image;
    random.overlay = random.children.first().overlay;
    target.children.append(random);
    return true;
}

// piece must arrive with no children, and each successful diagonal step clears it again. A
// diagonal step whose main slot is empty is skipped and leaves piece empty. The extras sit at
// their extraOffset cells.
void PaletteReader::runSteps(PaletteTile &set, PaletteTile &piece, const QList<QList<QDomElement>> &slotElements,
                             const QString &from, bool concave, TileKind tileType)
{
    auto slotName = [&from](int slot) { return from + QString::fromUtf16(slotInfo[slot].suffix); };
    auto elements = [&slotElements](int slot) { return slotElements.at(slot); };
    const auto begin = concave ? std::begin(concaveSteps) : std::begin(convexSteps);
    const auto end = concave ? std::end(concaveSteps) : std::end(convexSteps);
    for (auto step = begin; step != end && !m_overBudget; ++step) {
        if (step->extra1 < 0) {
            addTransitionSlot(set, elements(step->main), slotName(step->main), tileType, 0, 0, 0);
            continue;
        }
        if (!addTransitionSlot(piece, elements(step->main), slotName(step->main), tileType, 0, 0, 0))
            continue;
        // addTransitionSlot just returned true on an empty piece, so it appended exactly one
        // child, which is the main slot's entry.
        const PaletteTile &main = piece.children.first();
        piece.name = main.name;
        piece.image = main.image;
        piece.overlay = main.overlay;
        for (int extra : {step->extra1, step->extra2}) {
            const Offset offset = extraOffset(extra);
            addTransitionSlot(piece, elements(extra), slotName(extra), tileType, offset.x, offset.y, 0);
        }
        // The assembled piece is charged once as an entry, at the main slot's first element; its
        // sub-entries charged themselves.
        chargeEntry(elements(step->main).first(), piece.name);
        set.children.append(piece);
        // Clearing after the append leaves the copy stored in set untouched.
        piece.children.clear();
    }
}

QList<PaletteTile> PaletteReader::parseTransition(const QDomElement &element, TileKind tileType)
{
    // Slots may stand anywhere below the transition, so collect them from
    // every descendant in document order. A transition inside a slot makes
    // its elements searched again by every transition around it; the search
    // is bounded in total.
    QList<QList<QDomElement>> slotElements(SlotCount);
    // transition-Custom elements are collected in the same walk and expanded after the generated
    // sets.
    QList<QDomElement> customs;
    QDomNode node = element.firstChild();
    // This is an iterative preorder walk, so deep nesting does not recurse. It stops when it
    // climbs back to element.
    while (!node.isNull() && node != element) {
        // m_slotSearch is reset only by clear, so the bound covers every transition in one read.
        // Returning {} drops this transition.
        if (++m_slotSearch > MaxSlotSearch) {
            m_overBudget = true;
            m_limitError = QStringLiteral("line %1: transitions inside transitions need more than %2 element visits")
                               .arg(element.lineNumber())
                               .arg(MaxSlotSearch);
            return {};
        }
        if (node.isElement()) {
            const QDomElement child = node.toElement();
            const int slot = slotOf(child.tagName());
            if (slot >= 0)
                slotElements[slot].append(child);
            else if (child.tagName() == u"transition-Custom")
                customs.append(child);
        }
        if (node.hasChildNodes()) {
            node = node.firstChild();
            continue;
        }
        // Climbs until it reaches a node that has a next sibling, or reaches element.
        while (!node.isNull() && node != element && node.nextSibling().isNull())
            node = node.parentNode();
        if (!node.isNull() && node != element)
            node = node.nextSibling();
    }

    // A name attribute overrides the others. shortName "true" uses to, "reverse" uses from and
    // swaps the convex and concave words, and anything else uses from/to. For example, with
    // from="grass" and to="sand" the defaults give "grass/sand\n90°" and "grass/sand\n45° Convex".
    const QString name = element.attribute(QStringLiteral("name"));
    const QString from = element.attribute(QStringLiteral("from"), QStringLiteral("Unnamed"));
    const QString to = element.attribute(QStringLiteral("to"), QStringLiteral("Unnamed"));
    const QString shortName = element.attribute(QStringLiteral("shortName"), QStringLiteral("false"));
    const QString both = from + u'/' + to;
    const QString degrees = QStringLiteral("\n45") + QChar(0x00B0);
    const QString convexWord = QStringLiteral(" Convex");
    const QString concaveWord = QStringLiteral(" Concave");

    QString ninetyName;
    QString convexName;
    QString concaveName;
    if (!name.isEmpty()) {
        ninetyName = name;
        convexName = name + degrees + convexWord;
        concaveName = name + degrees + concaveWord;
    } else if (shortName == u"true") {
        ninetyName = to + QStringLiteral("\n90") + QChar(0x00B0);
        convexName = to + degrees + convexWord;
        concaveName = to + degrees + concaveWord;
    } else if (shortName == u"reverse") {
        ninetyName = from + QStringLiteral("\n90") + QChar(0x00B0);
        convexName = from + degrees + concaveWord;
        concaveName = from + degrees + convexWord;
    } else {
        ninetyName = both + QStringLiteral("\n90") + QChar(0x00B0);
        convexName = both + degrees + convexWord;
        concaveName = both + degrees + concaveWord;
    }

    // set is reused for every generated set. Only its name and children are reset, so image,
    // overlay and noHeight carry over to all of them.
    PaletteTile set;
    set.kind = PaletteTile::List;
    set.tileType = tileType;
    set.image = identifier(element, QStringLiteral("image"), -1, -1, MaxTileId);
    set.overlay = identifier(element, QStringLiteral("overlay"), -1, -1, MaxTileId);
    set.noHeight = flag(element, QStringLiteral("noHeight"), tileType == TileKind::Terrain);
    PaletteTile piece;
    piece.kind = PaletteTile::MultiTile;
    piece.tileType = tileType;
    piece.noHeight = set.noHeight;

    QList<PaletteTile> result;
    set.name = ninetyName;
    for (int slot : ninetySteps)
        addTransitionSlot(set, slotElements.at(slot), from + QString::fromUtf16(slotInfo[slot].suffix), tileType, 0, 0, 0);
    // The 90° set is kept when at least one slot gave an entry, and it is charged only when kept.
    if (!set.children.isEmpty() && chargeEntry(element, set.name))
        result.append(set);

    set.name = convexName;
    set.children.clear();
    runSteps(set, piece, slotElements, from, false, tileType);
    // A convex or concave set is kept only when more than eight of its sixteen steps gave an
    // entry.
    if (set.children.size() > 8 && chargeEntry(element, set.name))
        result.append(set);

    set.name = concaveName;
    set.children.clear();
    runSteps(set, piece, slotElements, from, true, tileType);
    if (set.children.size() > 8 && chargeEntry(element, set.name))
        result.append(set);

    for (const QDomElement &custom : std::as_const(customs)) {
        if (m_overBudget)
            break;
        // A custom without child nodes is skipped. Only its direct tile-kind children become
        // entries; transitions inside a custom are not expanded.
        if (!custom.hasChildNodes())
            continue;
        set.name = both + u' ' + custom.attribute(QStringLiteral("name"), QStringLiteral("Unnamed"));
        set.children.clear();
        for (QDomElement child = custom.firstChildElement(); !child.isNull() && !m_overBudget;
             child = child.nextSiblingElement()) {
            if (const int kind = entryKind(child.tagName()))
                set.children.append(parseTile(child, tileType, kind));
        }
        if (chargeEntry(custom, set.name))
            result.append(set);
    }
    return result;
}
