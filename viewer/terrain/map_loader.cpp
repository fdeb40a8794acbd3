// The mesh map loader: header line, corner coordinates and mesh spacings, and
// the data lines into the loading layout of HeightGrid, resampled to 320 rows
// and columns when the map is larger.
#include "viewer/terrain/map_loader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/arith.h"
#include "viewer/pc/mapped_file.h"
#include "viewer/pc/pc.h"
#include "viewer/terrain/field_reader.h"
#include "viewer/terrain/row_marks.h"

namespace {

constexpr int32_t MaxStoredLines = KeptFieldCount; // rows and columns kept by the resampling

// The map file, mapped into memory where the host allows, so that its lines
// are taken in place; otherwise read a block at a time, and the lines are
// taken out of the block instead of a character at a time from the stream.
struct MapFileReader {
    MappedFile mapped; // bytes == nullptr: the file is read as a stream
    size_t at;         // first byte of the mapped file not yet taken
    std::FILE* file;
    int32_t next;     // first byte of the block not yet taken
    int32_t filled;   // bytes read into the block
    int readError;    // the system's error of a failed read (a directory, say), or 0
    int64_t streamed; // bytes read from the stream so far
    RowMarks* marks;  // the progress marks of the rows, printed before a read may wait
    char block[1 << 16];
};

// More bytes than any mesh map holds (801 lines of 4,000 characters and the
// header are some 3.2 MB): a stream that goes on past them (/dev/zero, a
// pipe that never ends) ends there, and the file is refused.
constexpr int64_t MaxStreamedBytes = int64_t{64} << 20;

bool EndlessStream(const MapFileReader& reader) {
    return reader.streamed > MaxStreamedBytes;
}

// Reads up to count bytes of the stream. A failed read ends the bytes as the
// end of the file does; its error number is kept for the note on a rejected
// file.
size_t ReadBytes(MapFileReader& reader, char* to, size_t count) {
    if (EndlessStream(reader)) {
        return 0;
    }
    if (reader.marks != nullptr) {
        PrintRowMarks(*reader.marks);
    }
    const size_t got = std::fread(to, 1, count, reader.file);
    reader.streamed += static_cast<int64_t>(got);
    if (got < count && reader.readError == 0 && std::ferror(reader.file) != 0) {
        reader.readError = errno;
    }
    return got;
}

// True while bytes are left: refills the block once it is used up.
bool BytesLeft(MapFileReader& reader) {
    if (reader.next < reader.filled) {
        return true;
    }
    reader.next = 0;
    reader.filled = static_cast<int32_t>(ReadBytes(reader, reader.block, sizeof reader.block));
    return reader.filled > 0;
}

// Reads one line as a DOS text-mode read would deliver it: a CR directly
// before the LF is dropped, so CR LF and LF files read alike. At most
// size - 1 characters are stored; the line end is not. Whatever a longer line
// holds beyond that is skipped up to its line end, so that the next read
// starts at the next line of the file: the remainder of a cut line is never
// taken for a line of its own, which would shift every following row by one.
// Returns the number of characters stored (the text is ended with a 0), or -1
// at the end of the file.
int32_t ReadMapLine(MapFileReader& reader, char* line, int32_t size) {
    int32_t length = 0;    // characters stored
    int32_t raw = 0;       // characters of the line read so far
    bool endsInCR = false; // the last of them is a CR
    bool any = false;
    while (BytesLeft(reader)) {
        any = true;
        const char* from = reader.block + reader.next;
        const int32_t available = reader.filled - reader.next;
        const char* end = static_cast<const char*>(std::memchr(from, '\n', available));
        const int32_t count = end != nullptr ? static_cast<int32_t>(end - from) : available;
        const int32_t stored = std::min(count, size - 1 - length);
        std::memcpy(line + length, from, static_cast<size_t>(stored));
        length += stored;
        raw += count;
        if (count > 0) {
            endsInCR = from[count - 1] == '\r';
        }
        reader.next += count;
        if (end != nullptr) {
            ++reader.next;
            // The CR before the line end is no character of the line; it was
            // stored only if the whole line was.
            if (endsInCR && length == raw) {
                --length;
            }
            break;
        }
    }
    line[length] = '\0';
    return any ? length : -1;
}

// A data line as the reader delivers it: its first `length` characters at
// `text` (the line end and whatever lies beyond the stored part not counted).
struct MapLine {
    const char* text;
    int32_t length;
};

// The characters ReadMapLine would store of a line of `raw` characters before
// its line end: at most size - 1, less the CR before the line end when the
// whole line fits.
int32_t StoredLength(const char* text, int32_t raw, int32_t size) {
    if (raw > size - 1) {
        return size - 1;
    }
    return raw > 0 && text[raw - 1] == '\r' ? raw - 1 : raw;
}

// The next line of a mapped file, taken in place: one memchr, no copy.
MapLine NextMappedLine(MapFileReader& reader, int32_t size) {
    const MappedFile& file = reader.mapped;
    if (reader.at >= file.size) {
        return {file.bytes, -1};
    }
    const char* from = file.bytes + reader.at;
    const size_t available = file.size - reader.at;
    const char* end = static_cast<const char*>(std::memchr(from, '\n', available));
    if (end == nullptr) {
        // The last line, without a line end: its CR (if any) is a character of it.
        reader.at = file.size;
        return {from, static_cast<int32_t>(std::min(available, static_cast<size_t>(size - 1)))};
    }
    const size_t raw = static_cast<size_t>(end - from);
    reader.at += raw + 1;
    return {from,
            StoredLength(from, static_cast<int32_t>(std::min(raw, size_t{0x7FFFFFFF})), size)};
}

// The next line, with the same characters as ReadMapLine would store (its
// length -1 at the end of the file). Of a stream, the line is taken in place
// from the block when its line end lies there: one memchr and no copy. A line
// that runs past the block's end has the rest of the block moved to its front
// and the block refilled behind it. Only a line longer than half the block,
// or the last line of a file without a line end, is assembled by ReadMapLine
// into `spare` (size bytes).
MapLine NextMapLine(MapFileReader& reader, char* spare, int32_t size) {
    if (reader.mapped.bytes != nullptr) {
        return NextMappedLine(reader, size);
    }
    constexpr int32_t BlockSize = sizeof reader.block;
    int32_t scanned = 0; // bytes from reader.next on known to hold no line end
    for (;;) {
        const char* from = reader.block + reader.next;
        const int32_t available = reader.filled - reader.next;
        const char* end = static_cast<const char*>(
            std::memchr(from + scanned, '\n', static_cast<size_t>(available - scanned)));
        if (end != nullptr) {
            const int32_t raw = static_cast<int32_t>(end - from);
            reader.next += raw + 1;
            return {from, StoredLength(from, raw, size)};
        }
        if (available > BlockSize / 2) {
            break;
        }
        std::memmove(reader.block, from, static_cast<size_t>(available));
        reader.next = 0;
        reader.filled = available;
        const size_t got =
            ReadBytes(reader, reader.block + available, static_cast<size_t>(BlockSize - available));
        if (got == 0) {
            break;
        }
        reader.filled += static_cast<int32_t>(got);
        scanned = available;
    }
    return {spare, ReadMapLine(reader, spare, size)};
}

void ClearLoadingGrid() {
    std::memset(Terrain.HeightGrid, 0, sizeof(uint16_t) * LoadingStride * LoadingStride);
}

// Latitude or longitude of a corner in seconds of arc, from its degree,
// minute and second fields at `column` (3, 2 and 2 characters).
int32_t CornerSeconds(const char* header, int32_t column) {
    const int32_t degrees = ParseFixedField(header + column, 3);
    const int32_t minutes = ParseFixedField(header + column + 3, 2);
    const int32_t seconds = ParseFixedField(header + column + 5, 2);
    return degrees * 3600 + minutes * 60 + seconds;
}

// Presence flag of row i: "1" at its column. A flag beyond the characters read
// of the header line counts as absent.
bool RowPresent(const char* header, int32_t headerLength, int32_t i) {
    const int32_t column = FlagColumn + i;
    return column < headerLength && header[column] == '1';
}

} // namespace

int32_t ParseFixedField(const char* text, int16_t width) {
    // Read in place: the end of the text (a 0) is neither space, sign nor
    // digit, so it ends the field as the width does.
    const int32_t n = width < 0 ? 0 : (width > 5 ? 5 : width);
    auto isSpace = [](char ch) {
        return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
    };
    int32_t i = 0;
    while (i < n && isSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int32_t value = 0; // at most 5 digits: no overflow
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        ++i;
    }
    return negative ? -value : value;
}

void ParseMapRow(int16_t row, const char* line, int32_t length) {
    ParseKeptFields(Terrain.HeightGrid + static_cast<int32_t>(row) * LoadingStride, line, length,
                    PlanKeptFields(Terrain.GridSize));
}

namespace {

// The header line's counts A and B; 0 unless they are equal and 80..801.
// headerLength is -1 when the file ends before its first line (an empty file:
// no digits in the counts).
int32_t ReadMapHeader(MapFileReader& reader, char* header, int32_t& headerLength) {
    std::memset(header, 0, HeaderBufferSize);
    const MapLine line = NextMapLine(reader, header, HeaderBufferSize);
    headerLength = line.length;
    if (line.text != header && headerLength > 0) {
        std::memcpy(header, line.text, static_cast<size_t>(headerLength));
    }
    const int32_t a = ParseFixedField(header + CountColumn, CountWidth);
    const int32_t b = ParseFixedField(header + CountColumn + CountWidth, CountWidth);
    return b == a && a >= MinMapSize && a <= MaxMapSize ? a : 0;
}

// The reason text of a failure, printf-style.
void SetReason(MapLoadFailure* failure, int error, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void SetReason(MapLoadFailure* failure, int error, const char* format, ...) {
    if (failure == nullptr) {
        return;
    }
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    failure->error = error;
    failure->reason = text;
}

// A file that cannot be read as one: a mapped file that changed while it was
// read, a stream longer than any mesh map. True with the reason.
bool DescribeUnsteadyFile(const MapFileReader& reader, MapLoadFailure* failure) {
    if (MappedFileChanged(reader.mapped)) {
        SetReason(failure, 0, "it changed while it was read");
        return true;
    }
    if (EndlessStream(reader)) {
        SetReason(failure, 0, "it goes on past %lld MB, more than any mesh map holds",
                  static_cast<long long>(MaxStreamedBytes >> 20));
        return true;
    }
    return false;
}

// Why ReadMapHeader rejected the file: it could not be read, it is empty, its
// first line is binary, holds no counts, or counts that are unequal or out of
// range. Columns are counted from 1, as an editor shows them.
void DescribeRejectedHeader(const MapFileReader& reader, const char* header, int32_t length,
                            MapLoadFailure* failure) {
    if (reader.readError != 0) {
        SetReason(failure, reader.readError, "%s", std::strerror(reader.readError));
        return;
    }
    if (DescribeUnsteadyFile(reader, failure)) {
        return;
    }
    if (length < 0) {
        SetReason(failure, 0, "it is empty");
        return;
    }
    for (int32_t i = 0; i < length; ++i) {
        const uint8_t ch = static_cast<uint8_t>(header[i]);
        if ((ch < 0x20 && ch != '\t' && ch != '\r' && ch != '\f' && ch != '\v') || ch == 0x7F) {
            SetReason(failure, 0,
                      "it is no text file (byte 0x%02X in column %d of line 1), so no mesh map "
                      "file",
                      ch, static_cast<int>(i + 1));
            return;
        }
    }
    const char* counts = header + CountColumn;
    bool digits = false;
    for (int32_t i = 0; i < 2 * CountWidth; ++i) {
        digits = digits || (counts[i] >= '0' && counts[i] <= '9');
    }
    if (!digits) {
        if (length == 0) {
            SetReason(failure, 0, "line 1 is empty, where the mesh map header belongs");
        } else if (length < CountColumn + 2 * CountWidth) {
            SetReason(failure, 0,
                      "line 1 has %d characters, too few for a mesh map header: its row and "
                      "column counts stand in columns 24-29",
                      static_cast<int>(length));
        } else {
            SetReason(failure, 0,
                      "line 1 is no mesh map header: columns 24-29 hold \"%.6s\", not the row "
                      "and column counts",
                      counts);
        }
        return;
    }
    const int32_t a = ParseFixedField(counts, CountWidth);
    const int32_t b = ParseFixedField(counts + CountWidth, CountWidth);
    if (a != b) {
        SetReason(failure, 0,
                  "line 1: the row count %d (columns 24-26) and the column count %d (27-29) "
                  "differ; the grid must be square",
                  static_cast<int>(a), static_cast<int>(b));
    } else {
        SetReason(failure, 0,
                  "line 1: a grid of %d x %d points (columns 24-29) is outside 80 x 80 to "
                  "801 x 801",
                  static_cast<int>(a), static_cast<int>(b));
    }
}

// The two mesh spacings from the corner coordinates of the header; false when
// the map has no north-south extent.
bool SetMeshSpacings(const char* header, int32_t a) {
    const MeshCorner corner1 = {CornerSeconds(header, Corner1Column),
                                CornerSeconds(header, Corner1Column + AngleWidth)};
    const MeshCorner corner2 = {CornerSeconds(header, Corner2Column),
                                CornerSeconds(header, Corner2Column + AngleWidth)};
    // Corners at the same latitude give no north-south spacing, and the
    // east-west one is then replaced by it too: the map has no extent.
    const MeshSpacings spacings = MeshSpacingsOf(corner1, corner2, a);
    Terrain.MeshSpacingNS = spacings.northSouth;
    Terrain.MeshSpacingEW = spacings.eastWest;
    DosPrintf("%d m * %d mesh\n", static_cast<int>(TruncToInt32(Terrain.MeshSpacingNS + 0.5)),
              static_cast<int>(TruncToInt32(Terrain.MeshSpacingEW + 0.5)));

    // Without a north-south spacing the map has no extent the renderer can
    // lay out (its mesh ratio EW / NS would be 0/0) and the band heights no
    // divisor: such a header is rejected.
    return Terrain.MeshSpacingNS != 0.0;
}

// The data lines of the A flagged rows into the loading layout, resampled to
// 320 rows when there are more.
void ReadMapRows(MapFileReader& reader, const char* header, int32_t headerLength, int32_t a) {
    char spare[DataBufferSize];
    // One dot for every ten rows, then back to the line start, where the
    // marks of the rows read overwrite them; printed at once.
    const std::string dots((a + 9) / 10, '.');
    DosPrintf("\nReading....\n\n%s\r", dots.c_str());

    // A flagged row whose line is missing (the file ends early) reads as an
    // empty line: its cells hold no data.
    const KeptFields kept = PlanKeptFields(a);
    RowMarks marks;
    reader.marks = &marks;
    MapLine line = {spare, 0};
    auto readNext = [&]() {
        line = NextMapLine(reader, spare, DataBufferSize);
        if (line.length < 0) {
            line.length = 0;
        }
    };
    if (a <= MaxStoredLines) {
        for (int32_t i = 0; i < a; ++i) {
            if (RowPresent(header, headerLength, i)) {
                readNext();
                ParseKeptFields(Terrain.HeightGrid + i * LoadingStride, line.text, line.length,
                                kept);
            }
            MarkRowDone(marks, i);
        }
    } else {
        const double step = 320.0 / a;
        double acc = 1.0;
        int32_t stored = 0;
        for (int32_t i = 0; i < a; ++i) {
            if (RowPresent(header, headerLength, i)) {
                readNext();
                if (ResampleKeeps(acc, step) && stored < MaxStoredLines) {
                    ParseKeptFields(Terrain.HeightGrid + stored * LoadingStride, line.text,
                                    line.length, kept);
                    ++stored;
                }
            }
            MarkRowDone(marks, i);
        }
        Terrain.GridSize = MaxStoredLines;
    }
    PrintRowMarks(marks);
    reader.marks = nullptr;
}

} // namespace

namespace {

void CloseMapFile(MapFileReader& reader) {
    if (reader.mapped.bytes != nullptr) {
        UnmapFile(reader.mapped);
    } else {
        std::fclose(reader.file);
    }
}

} // namespace

int16_t LoadMapFile(const char* path, MapLoadFailure* failure) {
    // Read in binary; the line reader does the text-mode line-end handling,
    // so the file reads the same on every host.
    MapFileReader reader;
    reader.at = 0;
    reader.file = nullptr;
    reader.next = 0;
    reader.filled = 0;
    reader.readError = 0;
    reader.streamed = 0;
    reader.marks = nullptr;
    if (!MapFile(path, reader.mapped)) {
        reader.file = std::fopen(path, "rb");
        if (reader.file == nullptr) {
            SetReason(failure, errno, "%s", std::strerror(errno));
            return -1;
        }
    }
    ClearLoadingGrid();
    DosPrintf("\nLOADING MAPFILE...\n");

    char header[HeaderBufferSize];
    int32_t headerLength = 0;
    const int32_t a = ReadMapHeader(reader, header, headerLength);
    if (a == 0) {
        DescribeRejectedHeader(reader, header, headerLength, failure);
        CloseMapFile(reader);
        return 1;
    }
    DosPrintf("\nMap size =  %d * %d\n", static_cast<int>(a), static_cast<int>(a));
    Terrain.GridSize = Wrap16(a);

    if (!SetMeshSpacings(header, a)) {
        SetReason(failure, 0,
                  "line 1: corners 1 and 2 lie at the same latitude (columns 30-36 and 44-50), "
                  "so the map has no north-south extent");
        CloseMapFile(reader);
        return 1;
    }
    ReadMapRows(reader, header, headerLength, a);
    // What was read of a file that changed under the reader, or of an endless
    // stream, is no map.
    const bool unsteady = DescribeUnsteadyFile(reader, failure);
    CloseMapFile(reader);
    return unsteady ? 1 : 0;
}
