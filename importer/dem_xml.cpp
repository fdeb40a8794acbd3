/*
 * Parses a DEM XML document with GDAL's small XML parser and turns each DEM element under the
 * Dataset root into a DemTile. ReadDemXml strips the namespace prefixes, so the lookups use bare
 * names, and runs one TileReader per element. The reader goes through envelope, grid, start point
 * and tuples in that order, as the later steps rely on the tile's size and low corner. One bad
 * tile makes the whole document Corrupt and drops the tiles read before it.
 */
#include "importer/dem_xml.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_minixml.h>

// Passes over a UTF-8 byte order mark and white space, then wants an opening bracket; empty or
// blank input is not XML.
bool LooksLikeXml(const char* bytes, size_t count) {
    size_t at = 0;
    if (count >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
        at = 3;
    }
    while (at < count &&
           (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n')) {
        ++at;
    }
    return at < count && bytes[at] == '<';
}

namespace {

bool IsElement(const CPLXMLNode* node, const char* name) {
    return node->eType == CXT_Element && std::strcmp(node->pszValue, name) == 0;
}

// The first element of that name below node, depth first.
const CPLXMLNode* FindElement(const CPLXMLNode* node, const char* name) {
    for (const CPLXMLNode* child = node->psChild; child != nullptr; child = child->psNext) {
        if (child->eType != CXT_Element) {
            continue;
        }
        if (std::strcmp(child->pszValue, name) == 0) {
            return child;
        }
        // A child's whole subtree is searched before its next sibling, so the match is the first
        // in document order, not the shallowest.
        if (const CPLXMLNode* found = FindElement(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// The element's text: its text children, joined.
std::string TextOf(const CPLXMLNode* node) {
    std::string text;
    for (const CPLXMLNode* child = node->psChild; child != nullptr; child = child->psNext) {
        // Direct text only; a comment in the middle can split it into several nodes.
        if (child->eType == CXT_Text) {
            text += child->pszValue;
        }
    }
    return text;
}

// Null when the attribute is absent, an empty string when it has no value. The pointer belongs to
// the tree and dies with it.
const char* AttributeOf(const CPLXMLNode* node, const char* name) {
    for (const CPLXMLNode* child = node->psChild; child != nullptr; child = child->psNext) {
        if (child->eType == CXT_Attribute && std::strcmp(child->pszValue, name) == 0) {
            return child->psChild != nullptr ? child->psChild->pszValue : "";
        }
    }
    return nullptr;
}

// At most 60 bytes of a text for a message, not cut inside a UTF-8 character.
std::string Shortened(const std::string& text) {
    size_t length = std::min<size_t>(text.size(), 60);
    // text[length] is the first byte left out; while it is a UTF-8 continuation byte, the cut is
    // inside a character. With one ASCII byte followed by three-byte characters, 60 moves back to
    // 58.
    while (length < text.size() && length > 0 &&
           (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        --length;
    }
    return text.substr(0, length);
}

// A message as one line, whatever it quotes of the document.
std::string OneLine(std::string text) {
    for (char& c : text) {
        // The cast matters where char is signed: the bytes of Japanese text would be negative and
        // be blanked too.
        c = static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
    return text;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Exactly count numbers separated by white space.
bool ReadNumbers(const std::string& text, double* values, int count) {
    const char* p = text.c_str();
    for (int i = 0; i < count; ++i) {
        while (IsSpace(*p)) {
            ++p;
        }
        char* end = nullptr;
        // CPLStrtod reads a decimal point whatever the locale.
        values[i] = CPLStrtod(p, &end);
        // The number must end at white space or the end of the text, so "35,139" is refused, as
        // are infinities and NaN.
        if (end == p || !std::isfinite(values[i]) || (*end != '\0' && !IsSpace(*end))) {
            return false;
        }
        p = end;
    }
    while (IsSpace(*p)) {
        ++p;
    }
    // Anything left over is one number too many.
    return *p == '\0';
}

// Two whole grid coordinates "x y".
bool ReadGridPoint(const std::string& text, long& x, long& y) {
    double values[2];
    if (!ReadNumbers(text, values, 2)) {
        return false;
    }
    for (double v : values) {
        // The limit lets a 32-bit long hold both the value and the later high - low + 1, at most
        // 2000000001.
        if (v != std::floor(v) || std::fabs(v) > 1e9) {
            return false;
        }
    }
    x = static_cast<long>(values[0]);
    y = static_cast<long>(values[1]);
    return true;
}

// The geographic coordinate system named by an envelope's srsName.
const char* CrsOfSrsName(const char* srsName) {
    // Matches anywhere in the name, in lower case only; a name with none of these gives null, and
    // the tile is refused.
    if (std::strstr(srsName, "jgd2011") != nullptr || std::strstr(srsName, "jgd2024") != nullptr) {
        // JGD 2024 keeps the horizontal coordinates of JGD 2011.
        return "EPSG:6668";
    }
    if (std::strstr(srsName, "jgd2000") != nullptr) {
        return "EPSG:4612";
    }
    if (std::strstr(srsName, "tokyo") != nullptr) {
        return "EPSG:4301";
    }
    return nullptr;
}

struct TileReader {
    const CPLXMLNode* dem;
    std::string where; // "DEM 2"
    std::string& error;

    // Returns false so that a failing step can end with return Fail(...).
    bool Fail(const std::string& what) {
        error = where + ": " + what;
        return false;
    }

    // A null parent counts as not found, so lookups can be chained and only the last nodes tested.
    const CPLXMLNode* Need(const CPLXMLNode* under, const char* name, const char* shown) {
        const CPLXMLNode* node = under != nullptr ? FindElement(under, name) : nullptr;
        if (node == nullptr) {
            Fail(std::string("no ") + shown);
        }
        return node;
    }

    bool ReadEnvelope(DemTile& tile) {
        const CPLXMLNode* envelope = Need(dem, "Envelope", "gml:Envelope");
        const CPLXMLNode* lower = Need(envelope, "lowerCorner", "gml:lowerCorner");
        const CPLXMLNode* upper = Need(envelope, "upperCorner", "gml:upperCorner");
        if (lower == nullptr || upper == nullptr) {
            return false;
        }
        // envelope is not null here, since its corners were found under it.
        const char* srsName = AttributeOf(envelope, "srsName");
        const char* crs = CrsOfSrsName(srsName != nullptr ? srsName : "");
        if (crs == nullptr) {
            return Fail(std::string("unknown coordinate system srsName \"") +
                        Shortened(srsName != nullptr ? srsName : "") + "\"");
        }
        tile.crs = crs;
        double low[2], high[2]; // latitude, longitude
        if (!ReadNumbers(TextOf(lower), low, 2) || !ReadNumbers(TextOf(upper), high, 2)) {
            return Fail("gml:lowerCorner and gml:upperCorner need a latitude and a longitude");
        }
        // Requires south below north and west below east. Longitudes may run to 360, so a box
        // across the 180 meridian can be given as, say, 179 to 181.
        if (!(low[0] < high[0] && low[1] < high[1]) || low[0] < -90.0 || high[0] > 90.0 ||
            low[1] < -180.0 || high[1] > 360.0) {
            return Fail("the envelope's corners are not a south-west and a north-east corner");
        }
        tile.south = low[0];
        tile.west = low[1];
        tile.north = high[0];
        tile.east = high[1];
        return true;
    }

    bool ReadGrid(DemTile& tile, long& lowX, long& lowY) {
        const CPLXMLNode* grid = Need(dem, "GridEnvelope", "gml:GridEnvelope");
        const CPLXMLNode* low = Need(grid, "low", "gml:low in gml:GridEnvelope");
        const CPLXMLNode* high = Need(grid, "high", "gml:high in gml:GridEnvelope");
        if (low == nullptr || high == nullptr) {
            return false;
        }
        long highX = 0, highY = 0;
        if (!ReadGridPoint(TextOf(low), lowX, lowY) || !ReadGridPoint(TextOf(high), highX, highY)) {
            return Fail("gml:low and gml:high need two whole numbers each");
        }
        // Both corners are points of the grid, hence the 1: low 0 0 and high 1124 749 make 1125 x
        // 750 points.
        const long columns = highX - lowX + 1;
        const long rows = highY - lowY + 1;
        // rows is known to be at least 1 before it divides, and dividing the limit avoids a
        // product that could overflow.
        if (columns < 1 || rows < 1 || columns > MaxDemTilePoints / rows) {
            return Fail("a grid of " + std::to_string(columns) + " x " + std::to_string(rows) +
                        " points is empty or too large");
        }
        tile.columns = static_cast<int>(columns);
        tile.rows = static_cast<int>(rows);
        return true;
    }

    // The index of the first tuple's point: startPoint, row by row from the
    // grid's low corner.
    bool ReadStart(const DemTile& tile, long lowX, long lowY, long& start) {
        const CPLXMLNode* rule = FindElement(dem, "sequenceRule");
        if (rule != nullptr) {
            const char* order = AttributeOf(rule, "order");
            if (order != nullptr && std::strcmp(order, "+x-y") != 0) {
                return Fail(std::string("gml:sequenceRule order \"") + order +
                            "\" is not supported (only \"+x-y\")");
            }
        }
        // Without a startPoint the tuples begin at the grid's low corner.
        start = 0;
        const CPLXMLNode* startPoint = FindElement(dem, "startPoint");
        if (startPoint == nullptr) {
            return true;
        }
        long x = 0, y = 0;
        // Keeps start within the grid, so ReadTuples begins at an existing point.
        if (!ReadGridPoint(TextOf(startPoint), x, y) || x < lowX || y < lowY ||
            x - lowX >= tile.columns || y - lowY >= tile.rows) {
            return Fail("gml:startPoint \"" + Shortened(TextOf(startPoint)) +
                        "\" is not a point of the grid");
        }
        // x runs fastest: in 1125 columns from low 0 0, a startPoint of 10 2 gives 2 x 1125 + 10 =
        // 2260.
        start = (y - lowY) * tile.columns + (x - lowX);
        return true;
    }

    // The tuples "type,height", separated by white space, from point start on.
    bool ReadTuples(DemTile& tile, long start) {
        const CPLXMLNode* list = Need(dem, "tupleList", "gml:tupleList");
        if (list == nullptr) {
            return false;
        }
        const long points = static_cast<long>(tile.columns) * tile.rows;
        // Filled first, so points before start and after the last tuple stay without data; a short
        // list is no error.
        tile.heights.assign(static_cast<size_t>(points), DemXmlNoData);
        const std::string text = TextOf(list);
        const char* p = text.c_str();
        long index = start;
        for (long tuple = 1;; ++tuple) {
            while (IsSpace(*p)) {
                ++p;
            }
            if (*p == '\0') {
                return true;
            }
            const char* begin = p;
            while (*p != '\0' && !IsSpace(*p)) {
                ++p;
            }
            const std::string token(begin, p);
            // The height follows the last comma, so a type holding a comma still parses.
            const size_t comma = token.rfind(',');
            char* end = nullptr;
            // Without a comma the value is empty, which CPLStrtod can be given and the check below
            // refuses.
            const char* value = comma != std::string::npos ? token.c_str() + comma + 1 : "";
            const double height = CPLStrtod(value, &end);
            if (comma == std::string::npos || end == value || *end != '\0' ||
                !std::isfinite(height)) {
                return Fail("gml:tupleList, tuple " + std::to_string(tuple) + " \"" +
                            Shortened(token) + "\" is not \"type,height\"");
            }
            // Checked before the write: starting at 2260 of 843750 points, 841490 tuples fit.
            if (index >= points) {
                return Fail("gml:tupleList holds more tuples than the grid has points from "
                            "gml:startPoint on");
            }
            // The type that says "no data" in Japanese is enough, whatever height follows it; so
            // is a height of -9999 or below under another type.
            const bool noData = token.compare(0, comma, "データなし") == 0 || height <= -9999.0;
            tile.heights[static_cast<size_t>(index)] = noData ? DemXmlNoData : height;
            ++index;
        }
    }

    bool Read(DemTile& tile) {
        long lowX = 0, lowY = 0, start = 0;
        // && stops at the first step that fails, leaving its message in error.
        return ReadEnvelope(tile) && ReadGrid(tile, lowX, lowY) &&
               ReadStart(tile, lowX, lowY, start) && ReadTuples(tile, start);
    }
};

} // namespace

DemXmlResult ReadDemXml(const char* text, std::vector<DemTile>& tiles, std::string& error) {
    tiles.clear();
    // Cleared first so that the message taken below is this parse's, while the quiet handler keeps
    // GDAL from printing it.
    CPLErrorReset();
    CPLPushErrorHandler(CPLQuietErrorHandler);
    CPLXMLNode* root = CPLParseXMLString(text);
    // Copied before CPLErrorReset, which empties the buffer GDAL returns.
    const std::string parseError = CPLGetLastErrorMsg();
    CPLPopErrorHandler();
    CPLErrorReset();
    if (root == nullptr) {
        error = OneLine(parseError.empty() ? "not well-formed XML" : parseError);
        return DemXmlResult::Corrupt;
    }
    // Null means every namespace and TRUE the whole tree: gml:low becomes low.
    CPLStripXMLNamespace(root, nullptr, TRUE);
    const CPLXMLNode* dataset = root;
    // The XML declaration and comments are siblings of the root element, so Dataset need not be
    // the first node.
    while (dataset != nullptr && !IsElement(dataset, "Dataset")) {
        dataset = dataset->psNext;
    }
    DemXmlResult result = DemXmlResult::NotDem;
    int number = 0;
    for (const CPLXMLNode* dem = dataset != nullptr ? dataset->psChild : nullptr; dem != nullptr;
         dem = dem->psNext) {
        if (!IsElement(dem, "DEM")) {
            continue;
        }
        // Counts DEM elements only, from 1, for the messages.
        ++number;
        TileReader reader{dem, "DEM " + std::to_string(number), error};
        DemTile tile;
        if (!reader.Read(tile)) {
            tiles.clear();
            result = DemXmlResult::Corrupt;
            // Leaves the loop instead of returning, so that the tree is still freed below.
            break;
        }
        tiles.push_back(std::move(tile));
        result = DemXmlResult::Read;
    }
    CPLDestroyXMLNode(root);
    if (result == DemXmlResult::Corrupt) {
        // The message may quote line breaks from the document.
        error = OneLine(error);
    }
    return result;
}
