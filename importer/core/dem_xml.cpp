/*
 * Streams a DEM XML document through expat and turns each DEM element into a DemTile. The C
 * callbacks forward events to one Reader, which gathers the current element's parts in DemParts
 * and checks them together when the element closes. Reader's depth ties the events together: Start
 * and End see an element at the same depth, and its own text arrives one deeper. The outcome is
 * all or nothing: unless it is Read, ReadDemXml empties the tiles and gives their points back to
 * the budget.
 */
#include "importer/core/dem_xml.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <expat.h>

// Only the start is looked at, past a UTF-8 byte order mark and white space; an empty or blank
// buffer is no XML.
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

// The text kept of a small element (a corner, a grid point): more is no number.
constexpr size_t MaxSmallText = 256;

// A name without its namespace prefix ("gml:tupleList" is "tupleList").
const char* LocalName(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon != nullptr ? colon + 1 : name;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// At most 60 bytes of a text for a message, not cut inside a UTF-8 character.
std::string Shortened(const std::string& text) {
    size_t length = std::min<size_t>(text.size(), 60);
    // text[length] is the first byte dropped; while it is a continuation byte (10xxxxxx), the cut
    // lies inside a character and moves back. If a three-byte character starts at 59, the cut goes
    // from 60 to 59.
    while (length < text.size() && length > 0 &&
           (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        --length;
    }
    return text.substr(0, length);
}

// A message as one line, whatever it quotes of the document.
std::string OneLine(std::string text) {
    for (char& c : text) {
        // Compared as unsigned char, since UTF-8 bytes above 0x7F may be negative as plain char
        // and would turn into spaces.
        c = static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
    return text;
}

// A decimal number from begin to end and nothing else; a leading "+" is taken.
// Read by strtod on the digits, signs, points and exponents alone (no hex, no
// "inf", no white space), which rounds as from_chars does; the C library of
// Emscripten's build for the page has no from_chars for doubles.
bool ReadNumber(const char* begin, const char* end, double& value) {
    if (begin < end && *begin == '+') {
        ++begin;
    }
    if (begin == end || end - begin > 64) {
        return false;
    }
    for (const char* p = begin; p < end; ++p) {
        if (!((*p >= '0' && *p <= '9') || *p == '.' || *p == 'e' || *p == 'E' || *p == '-' ||
              *p == '+')) {
            return false;
        }
    }
    const std::string digits(begin, end);
    char* stop = nullptr;
    errno = 0;
    value = std::strtod(digits.c_str(), &stop);
    // The character test lets "1-2" and "1.2.3" through; strtod stops early on them, so stop must
    // have reached the end. ERANGE refuses values too large or too small for a double.
    return stop == digits.c_str() + digits.size() && errno != ERANGE && std::isfinite(value);
}

// Exactly count numbers separated by white space.
bool ReadNumbers(const std::string& text, double* values, int count) {
    const char* p = text.data();
    const char* end = p + text.size();
    for (int i = 0; i < count; ++i) {
        while (p < end && IsSpace(*p)) {
            ++p;
        }
        const char* start = p;
        while (p < end && !IsSpace(*p)) {
            ++p;
        }
        // With too few numbers the range from start to p is empty, which ReadNumber refuses; too
        // many leave p short of end at the return below.
        if (!ReadNumber(start, p, values[i])) {
            return false;
        }
    }
    while (p < end && IsSpace(*p)) {
        ++p;
    }
    return p == end;
}

// Two whole grid coordinates "x y".
bool ReadGridPoint(const std::string& text, long& x, long& y) {
    double values[2];
    if (!ReadNumbers(text, values, 2)) {
        return false;
    }
    for (double v : values) {
        // The bound of 1e9 lets CheckGrid subtract two coordinates and add 1 within a 32-bit long:
        // at most 2000000001, under 2147483647.
        if (v != std::floor(v) || std::fabs(v) > 1e9) {
            return false;
        }
    }
    x = static_cast<long>(values[0]);
    y = static_cast<long>(values[1]);
    return true;
}

// The geographic coordinate system named by an envelope's srsName.
const char* CrsOfSrsName(const std::string& srsName) {
    // A search inside the name, case included, so the text around the datum's name does not
    // matter. A name with none of them gives null, which CheckEnvelope refuses.
    if (srsName.find("jgd2011") != std::string::npos ||
        srsName.find("jgd2024") != std::string::npos) {
        // JGD 2024 keeps the horizontal coordinates of JGD 2011.
        return "EPSG:6668";
    }
    if (srsName.find("jgd2000") != std::string::npos) {
        return "EPSG:4612";
    }
    if (srsName.find("tokyo") != std::string::npos) {
        return "EPSG:4301";
    }
    return nullptr;
}

// The text of one element: its own character data, not its children's.
struct ElementText {
    // Tells an element that is there but empty from one that is absent: an empty startPoint is an
    // error, an absent one means the first point.
    bool seen = false;
    std::string text;
};

// What one DEM element holds, gathered as the document streams by: of each
// element the first in document order, as a search of the DEM's subtree
// finds it, and the corners and grid limits inside the first envelopes.
struct DemParts {
    bool envelopeSeen = false, gridEnvelopeSeen = false;
    // -1 cannot match in End, where depth does not go below 0.
    int envelopeDepth = -1, gridEnvelopeDepth = -1; // while open
    bool hasSrsName = false;
    std::string srsName;
    ElementText lowerCorner, upperCorner, low, high, startPoint;
    bool sequenceRuleSeen = false, hasOrder = false;
    std::string order;
    // The tuples: their heights, kept up to a limit, and how many there were.
    bool tupleListSeen = false;
    int tupleListDepth = -1; // while open
    std::vector<double> values;
    // Counts on after values stops growing, at the first bad tuple or at the limit, so CheckTuples
    // can still compare the true number with the grid.
    long tuples = 0;
    long badTuple = 0; // the number of the first tuple that is no "type,height", or 0
    std::string badToken;
    std::string pending; // a tuple cut by the end of a piece of character data
};

// budget, tiles and error belong to the caller of ReadDemXml and are written as the events come.
// result stays NotDem until a DEM passes its checks or Stop sets another, so a Dataset without any
// DEM is reported as NotDem.
struct Reader {
    XML_Parser parser = nullptr;
    DemXmlBudget& budget;
    std::vector<DemTile>& tiles;
    std::string& error;
    DemXmlResult result = DemXmlResult::NotDem;
    int depth = 0; // elements open
    long elements = 0;
    bool inDataset = false;
    int demNumber = 0;
    bool inDem = false;
    DemParts dem;
    ElementText* capture = nullptr; // the element whose text is kept, at depth captureDepth
    int captureDepth = -1;
    bool stopped = false; // no more events are taken

    Reader(DemXmlBudget& b, std::vector<DemTile>& t, std::string& e)
        : budget(b), tiles(t), error(e) {}

    void Stop(DemXmlResult why, const std::string& text) {
        result = why;
        error = OneLine(text);
        // Expat may still deliver events after the stop, such as the end of an empty element; the
        // flag makes the handlers ignore them. XML_FALSE makes the stop final, and XML_Parse then
        // fails with XML_ERROR_ABORTED.
        stopped = true;
        XML_StopParser(parser, XML_FALSE);
    }

    void Tuple(const char* begin, const char* end) {
        const long number = ++dem.tuples;
        if (dem.badTuple != 0 || number > MaxDemTilePoints) {
            return;
        }
        const char* comma = nullptr;
        for (const char* p = begin; p < end; ++p) {
            // Ends up at the last comma: the height follows it, and the type may hold others.
            comma = *p == ',' ? p : comma;
        }
        double height = 0.0;
        if (comma == nullptr || !ReadNumber(comma + 1, end, height)) {
            dem.badTuple = number;
            dem.badToken.assign(begin, std::min<size_t>(static_cast<size_t>(end - begin), 240));
            return;
        }
        static const std::string NoDataType = "データなし";
        // A gap is marked by the type or by a height of -9999 or less; both become DemXmlNoData,
        // the value TileGrid also puts where no tuple is.
        const bool noData = (static_cast<size_t>(comma - begin) == NoDataType.size() &&
                             std::memcmp(begin, NoDataType.data(), NoDataType.size()) == 0) ||
                            height <= -9999.0;
        dem.values.push_back(noData ? DemXmlNoData : height);
    }

    // Expat may split character data anywhere, even inside a tuple. If "x,12.3 " arrives as "x,1"
    // and "2.3 ", the first piece goes to pending, the second is appended to it, and the space
    // after it passes "x,12.3" to Tuple.
    void TupleText(const char* text, size_t length) {
        const char* p = text;
        const char* end = text + length;
        while (p < end) {
            if (IsSpace(*p)) {
                if (!dem.pending.empty()) {
                    Tuple(dem.pending.data(), dem.pending.data() + dem.pending.size());
                    dem.pending.clear();
                }
                ++p;
                continue;
            }
            const char* start = p;
            while (p < end && !IsSpace(*p)) {
                ++p;
            }
            if (p == end || !dem.pending.empty()) {
                // Cut by the end of this piece, or the rest of a cut one.
                if (dem.pending.size() < 4096) {
                    // Not reached once pending holds 4096 bytes, so a list without white space is
                    // not gathered here piece after piece.
                    dem.pending.append(start, static_cast<size_t>(p - start));
                }
            } else {
                Tuple(start, p);
            }
        }
    }

    void EndTuples() {
        if (!dem.pending.empty()) {
            Tuple(dem.pending.data(), dem.pending.data() + dem.pending.size());
            dem.pending.clear();
        }
    }

    // Keeps the first of each element and ignores later ones. depth is still that of the element
    // itself, since Start raises it only after this call.
    void StartCapture(ElementText& text) {
        if (!text.seen) {
            text.seen = true;
            capture = &text;
            captureDepth = depth;
        }
    }

    void Start(const char* rawName, const char** attributes) {
        if (stopped) {
            return;
        }
        if (++elements > MaxDemXmlElements) {
            Stop(DemXmlResult::TooLarge, "more than " + std::to_string(MaxDemXmlElements) +
                                             " XML elements, more than a DEM XML file holds");
            return;
        }
        const std::string name = LocalName(rawName);
        if (depth == 0) {
            if (name != "Dataset") {
                // Another kind of XML document (a VRT, say): GDAL's to open.
                stopped = true;
                // Not through Stop: result has to stay NotDem, and no message is wanted.
                XML_StopParser(parser, XML_FALSE);
                return;
            }
            inDataset = true;
        } else if (depth == 1 && inDataset && name == "DEM") {
            inDem = true;
            ++demNumber;
            // Clears what an earlier DEM left, so that its parts cannot stand in for ones this DEM
            // lacks.
            dem = DemParts{};
        } else if (inDem) {
            StartDemPart(name, attributes);
        }
        ++depth;
    }

    void StartDemPart(const std::string& name, const char** attributes) {
        auto attribute = [&](const char* wanted, std::string& value) {
            for (int i = 0; attributes[i] != nullptr; i += 2) {
                if (std::strcmp(LocalName(attributes[i]), wanted) == 0) {
                    value = attributes[i + 1];
                    return true;
                }
            }
            return false;
        };
        if (name == "Envelope" && !dem.envelopeSeen) {
            dem.envelopeSeen = true;
            dem.envelopeDepth = depth;
            dem.hasSrsName = attribute("srsName", dem.srsName);
        } else if (name == "lowerCorner" && dem.envelopeDepth >= 0) {
            StartCapture(dem.lowerCorner);
        } else if (name == "upperCorner" && dem.envelopeDepth >= 0) {
            StartCapture(dem.upperCorner);
        } else if (name == "GridEnvelope" && !dem.gridEnvelopeSeen) {
            dem.gridEnvelopeSeen = true;
            dem.gridEnvelopeDepth = depth;
        } else if (name == "low" && dem.gridEnvelopeDepth >= 0) {
            StartCapture(dem.low);
        } else if (name == "high" && dem.gridEnvelopeDepth >= 0) {
            StartCapture(dem.high);
        } else if (name == "sequenceRule" && !dem.sequenceRuleSeen) {
            dem.sequenceRuleSeen = true;
            dem.hasOrder = attribute("order", dem.order);
        } else if (name == "startPoint") {
            StartCapture(dem.startPoint);
        } else if (name == "tupleList" && !dem.tupleListSeen) {
            dem.tupleListSeen = true;
            dem.tupleListDepth = depth;
        }
    }

    void End() {
        if (stopped) {
            return;
        }
        // Lowered first, so that depth equals the value Start saw for this element and can be
        // compared with the depths stored then.
        --depth;
        if (capture != nullptr && depth == captureDepth) {
            capture = nullptr;
        }
        if (!inDem) {
            return;
        }
        // Two open elements cannot share a depth, so at most one branch applies; depth 1 is the
        // DEM element itself.
        if (depth == dem.envelopeDepth) {
            dem.envelopeDepth = -1;
        } else if (depth == dem.gridEnvelopeDepth) {
            dem.gridEnvelopeDepth = -1;
        } else if (depth == dem.tupleListDepth) {
            EndTuples();
            dem.tupleListDepth = -1;
        } else if (depth == 1) {
            inDem = false;
            EndDem();
        }
    }

    void Text(const char* text, int length) {
        if (stopped || length <= 0) {
            return;
        }
        // One deeper than the element means its own text; a child's text lies deeper still and is
        // left out.
        if (inDem && dem.tupleListDepth >= 0 && depth == dem.tupleListDepth + 1) {
            TupleText(text, static_cast<size_t>(length));
        } else if (capture != nullptr && depth == captureDepth + 1 &&
                   capture->text.size() < MaxSmallText) {
            capture->text.append(text, static_cast<size_t>(length));
        }
    }

    // The checks of a DEM element, in the order of its parts.
    bool Fail(const std::string& what) {
        Stop(DemXmlResult::Corrupt, "DEM " + std::to_string(demNumber) + ": " + what);
        return false;
    }

    bool CheckEnvelope(DemTile& tile) {
        if (!dem.envelopeSeen) {
            return Fail("no gml:Envelope");
        }
        if (!dem.lowerCorner.seen) {
            return Fail("no gml:lowerCorner");
        }
        if (!dem.upperCorner.seen) {
            return Fail("no gml:upperCorner");
        }
        const char* crs = CrsOfSrsName(dem.hasSrsName ? dem.srsName : "");
        if (crs == nullptr) {
            return Fail("unknown coordinate system srsName \"" + Shortened(dem.srsName) + "\"");
        }
        tile.crs = crs;
        double low[2], high[2]; // latitude, longitude
        if (!ReadNumbers(dem.lowerCorner.text, low, 2) ||
            !ReadNumbers(dem.upperCorner.text, high, 2)) {
            return Fail("gml:lowerCorner and gml:upperCorner need a latitude and a longitude");
        }
        // The strict comparisons refuse an envelope without width or height, which would give
        // cells of size 0. Longitudes may be written as -180..180 or 0..360.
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

    bool CheckGrid(DemTile& tile, long& lowX, long& lowY) {
        if (!dem.gridEnvelopeSeen) {
            return Fail("no gml:GridEnvelope");
        }
        if (!dem.low.seen) {
            return Fail("no gml:low in gml:GridEnvelope");
        }
        if (!dem.high.seen) {
            return Fail("no gml:high in gml:GridEnvelope");
        }
        long highX = 0, highY = 0;
        if (!ReadGridPoint(dem.low.text, lowX, lowY) ||
            !ReadGridPoint(dem.high.text, highX, highY)) {
            return Fail("gml:low and gml:high need two whole numbers each");
        }
        // high is the last point, not one past it: low 0 and high 224 make 225 columns.
        const long columns = highX - lowX + 1;
        const long rows = highY - lowY + 1;
        // Dividing avoids the overflow that columns * rows could bring, and rows < 1 is tested
        // first, so nothing is divided by zero. Later products of the two thus stay within
        // MaxDemTilePoints.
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
    bool CheckStart(const DemTile& tile, long lowX, long lowY, long& start) {
        // A missing sequenceRule or order attribute is accepted and read as "+x-y": x runs
        // fastest, and the rows go from north to south.
        if (dem.sequenceRuleSeen && dem.hasOrder && dem.order != "+x-y") {
            return Fail("gml:sequenceRule order \"" + Shortened(dem.order) +
                        "\" is not supported (only \"+x-y\")");
        }
        start = 0;
        if (!dem.startPoint.seen) {
            return true;
        }
        long x = 0, y = 0;
        if (!ReadGridPoint(dem.startPoint.text, x, y) || x < lowX || y < lowY ||
            x - lowX >= tile.columns || y - lowY >= tile.rows) {
            return Fail("gml:startPoint \"" + Shortened(dem.startPoint.text) +
                        "\" is not a point of the grid");
        }
        // With 225 columns and a grid from "0 0", startPoint "10 2" gives 2 * 225 + 10 = 460.
        start = (y - lowY) * tile.columns + (x - lowX);
        return true;
    }

    bool CheckTuples(const DemTile& tile, long start) {
        if (!dem.tupleListSeen) {
            return Fail("no gml:tupleList");
        }
        // The points from the start on: 225 x 150 points with start 460 leave 33290. A bad tuple
        // past them is reported as one too many instead. Passing both tests means that each tuple
        // counted is also in values; fewer than room are accepted, and the rest of the grid has no
        // data.
        const long room = static_cast<long>(tile.columns) * tile.rows - start;
        if (dem.badTuple != 0 && dem.badTuple <= room) {
            return Fail("gml:tupleList, tuple " + std::to_string(dem.badTuple) + " \"" +
                        Shortened(dem.badToken) + "\" is not \"type,height\"");
        }
        if (dem.tuples > room) {
            return Fail("gml:tupleList holds more tuples than the grid has points from "
                        "gml:startPoint on");
        }
        return true;
    }

    void EndDem() {
        DemTile tile;
        long lowX = 0, lowY = 0, start = 0;
        // The order matters: CheckStart needs the columns and rows from CheckGrid, and CheckTuples
        // the start from CheckStart. The first failure has already stopped the parser through
        // Fail.
        if (!CheckEnvelope(tile) || !CheckGrid(tile, lowX, lowY) ||
            !CheckStart(tile, lowX, lowY, start) || !CheckTuples(tile, start)) {
            return;
        }
        const long points = static_cast<long>(tile.columns) * tile.rows;
        // The whole grid is charged, not only the tuples given, since a short list can still come
        // with a large grid.
        if (points > budget.pointsLeft) {
            Stop(DemXmlResult::TooLarge,
                 "the DEM tiles hold more than " + std::to_string(MaxDemPointsInAll) +
                     " points in all, more than demconv takes at once: give the tiles the "
                     "window needs");
            return;
        }
        budget.pointsLeft -= points;
        tile.start = start;
        tile.tuples = std::move(dem.values);
        dem = DemParts{};
        tiles.push_back(std::move(tile));
        result = DemXmlResult::Read;
    }
};

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    static_cast<Reader*>(data)->Start(name, attributes);
}

void XMLCALL OnEnd(void* data, const XML_Char*) {
    static_cast<Reader*>(data)->End();
}

void XMLCALL OnText(void* data, const XML_Char* text, int length) {
    static_cast<Reader*>(data)->Text(text, length);
}

} // namespace

DemXmlResult ReadDemXml(const char* text, size_t size, std::vector<DemTile>& tiles,
                        std::string& error, DemXmlBudget& budget) {
    tiles.clear();
    error.clear();
    // Kept to undo the charges for tiles that are dropped when a later DEM fails.
    const long pointsBefore = budget.pointsLeft;
    Reader reader(budget, tiles, error);
    reader.parser = XML_ParserCreate(nullptr);
    if (reader.parser == nullptr) {
        error = "out of memory";
        return DemXmlResult::TooLarge;
    }
    // Expat hands this pointer to the callbacks, so reader has to stay in place while the parser
    // runs.
    XML_SetUserData(reader.parser, &reader);
    XML_SetElementHandler(reader.parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(reader.parser, OnText);
    // Fed in pieces: expat takes an int length.
    constexpr size_t Piece = 1 << 24;
    XML_Status status = XML_STATUS_OK;
    size_t at = 0;
    // Runs once even for empty text: the final call with length 0 is what makes expat report a
    // document without a root.
    do {
        const size_t length = std::min(Piece, size - at);
        const bool last = at + length == size;
        status = XML_Parse(reader.parser, text + at, static_cast<int>(length), last);
        at += length;
    } while (status == XML_STATUS_OK && at < size);
    // An abort came from the Reader, which has settled result and error itself; other failures are
    // expat's own and override even a result of Read.
    if (status == XML_STATUS_ERROR && XML_GetErrorCode(reader.parser) != XML_ERROR_ABORTED) {
        error = "line " + std::to_string(XML_GetCurrentLineNumber(reader.parser)) + ", column " +
                std::to_string(XML_GetCurrentColumnNumber(reader.parser) + 1) + ": " +
                XML_ErrorString(XML_GetErrorCode(reader.parser));
        reader.result = DemXmlResult::Corrupt;
    }
    XML_ParserFree(reader.parser);
    if (reader.result != DemXmlResult::Read) {
        tiles.clear();
        budget.pointsLeft = pointsBefore;
    }
    if (reader.result == DemXmlResult::NotDem) {
        error.clear();
    }
    return reader.result;
}

DemXmlResult ReadDemXmlInput(const std::string& name, const std::string& text, DemXmlBudget& budget,
                             std::vector<DemTile>& tiles, std::string& error) {
    std::vector<DemTile> read;
    std::string why;
    // Reads into a list of its own, because ReadDemXml clears the one it is given, while tiles may
    // already hold those of earlier inputs.
    const DemXmlResult result = ReadDemXml(text.data(), text.size(), read, why, budget);
    if (result == DemXmlResult::Corrupt) {
        error = name + ": corrupt DEM XML: " + why;
    } else if (result == DemXmlResult::TooLarge) {
        error = name + ": " + why;
    }
    for (DemTile& tile : read) {
        tiles.push_back(std::move(tile));
    }
    // NotDem comes without a message, so a caller has to go by the result and not by error.
    return result;
}
