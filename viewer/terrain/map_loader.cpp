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
#include "viewer/vector_builds.h"

namespace {

constexpr int32_t MaxStoredLines = 320; // rows and columns kept by the resampling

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

// The resampling of a map larger than 320 to 320 rows and columns: each line
// (a present row, or a field of a row) adds 320 / N to an accumulator that
// starts at 1; a line that brings it to 1 or more is kept and takes 1 away.
bool ResampleKeeps(double& acc, double step) {
    acc = acc + step;
    if (acc < 1.0) {
        return false;
    }
    acc = acc - 1.0;
    return true;
}

// Prints "o" after every tenth row index.
void MarkRowDone(int32_t i) {
    if ((i + 1) % 10 == 0) {
        DosPrintf("o");
    }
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

uint16_t HeightCellValue(int32_t v) {
    if (v < -999) {
        return 0;
    }
    if (v < 10) {
        return 1;
    }
    // A five-character field reaches 99,999 tenths; heights from 65,535 on
    // would wrap to no data or to a low height, so they are held at the
    // highest cell value and stay the highest points of the map.
    if (v >= 65535) {
        return 65535;
    }
    return WrapU16(v + 1);
}

namespace {

// A field that lies wholly inside the line, read to the same value as
// ParseFixedField but in one pass without a branch on its characters: the
// fields are right-aligned numbers whose count of leading spaces changes from
// field to field, which a reading loop would mispredict.
int32_t ReadWholeField(const char* text) {
    int32_t value = 0;
    int32_t negative = 0;
    int32_t leading = 1; // still in the leading white space
    int32_t going = 1;   // no character has ended the number yet
    for (int32_t i = 0; i < FieldWidth; ++i) {
        const uint8_t ch = static_cast<uint8_t>(text[i]);
        const int32_t space = leading & ((ch == ' ') | (static_cast<uint8_t>(ch - '\t') < 5));
        const int32_t sign = leading & ((ch == '+') | (ch == '-'));
        const int32_t digit = going & (static_cast<uint8_t>(ch - '0') < 10);
        value = digit != 0 ? value * 10 + (ch - '0') : value;
        negative |= sign & (ch == '-');
        going &= space | sign | digit;
        leading &= space;
    }
    return negative != 0 ? -value : value;
}

// The usual field, spaces, an optional minus sign and digits (or only
// spaces), read with one table look-up per character. An entry holds the
// character's digit value times its place (a space counts 0) in the low 32
// bits; above them a digit or a sign sets the bit of its place (the last
// character the lowest), any character that is neither space, sign nor digit
// adds 1 << 16, and a sign also sets the bit of its place at SignShift. The
// sum of the five entries holds the value and the field's pattern: spaces
// first, then signs and digits up to the end, leave 2^m - 1, which no other
// field gives, and the sign, if any, must be the first of the m. Every other
// field goes to ReadWholeField. False when the form does not apply.
struct PlainFieldTable {
    uint64_t entry[FieldWidth][256];
};

constexpr int32_t PatternShift = 32;
constexpr int32_t SignShift = 56;

constexpr PlainFieldTable MakePlainFieldTable() {
    PlainFieldTable table = {};
    uint64_t place = 10000;
    for (int32_t i = 0; i < FieldWidth; ++i, place /= 10) {
        const uint64_t bit = uint64_t{1} << (FieldWidth - 1 - i);
        for (int32_t ch = 0; ch < 256; ++ch) {
            table.entry[i][ch] = uint64_t{1} << (PatternShift + 16);
        }
        table.entry[i][static_cast<uint8_t>(' ')] = 0;
        table.entry[i][static_cast<uint8_t>('-')] = bit << PatternShift | bit << SignShift;
        for (int32_t d = 0; d < 10; ++d) {
            table.entry[i]['0' + d] = d * place | bit << PatternShift;
        }
    }
    return table;
}

constexpr PlainFieldTable PlainField = MakePlainFieldTable();

bool ReadPlainField(const char* text, int32_t& value) {
    const auto& entry = PlainField.entry;
    const uint64_t sum =
        entry[0][static_cast<uint8_t>(text[0])] + entry[1][static_cast<uint8_t>(text[1])] +
        entry[2][static_cast<uint8_t>(text[2])] + entry[3][static_cast<uint8_t>(text[3])] +
        entry[4][static_cast<uint8_t>(text[4])];
    const uint64_t pattern = (sum >> PatternShift) & 0xFFFFFF;
    const uint64_t sign = sum >> SignShift;
    if ((pattern & (pattern + 1)) != 0 || (sign != 0 && sign != (pattern + 1) >> 1)) {
        return false;
    }
    const int32_t digits = static_cast<int32_t>(sum & 0xFFFFFFFFu);
    value = sign != 0 ? -digits : digits;
    return true;
}

// The fields a row keeps: all N up to 320, else the 320 that the resampling
// picks. They are the same for every row of a map, so they are worked out
// once per map.
//
// For the wide reader the fields go in groups of eight, each group read from
// the 128 bytes from its first field on: `picks` holds, for each group, the
// byte of that window for each of the 64 bytes of eight 8-byte lanes, a field's
// five characters in the last five bytes of its lane (the first three are
// filled with spaces). `groups` counts the leading groups whose fields all lie
// in their window.
constexpr int32_t GroupFields = 8;
constexpr int32_t GroupWindow = 128;
constexpr int32_t LanePad = 8 - FieldWidth;

struct KeptFields {
    int32_t count;
    int32_t column[MaxStoredLines]; // the first character of each, in the line
    int32_t groups;
    uint8_t picks[MaxStoredLines / GroupFields][GroupFields * 8];
};

KeptFields PlanKeptFields(int32_t n) {
    KeptFields kept = {};
    const double step = 320.0 / n;
    double acc = 1.0;
    for (int32_t j = 0; j < n && kept.count < MaxStoredLines; ++j) {
        if (n <= MaxStoredLines || ResampleKeeps(acc, step)) {
            kept.column[kept.count++] = FirstFieldColumn + FieldWidth * j;
        }
    }
    for (int32_t g = 0; (g + 1) * GroupFields <= kept.count; ++g) {
        const int32_t* column = kept.column + g * GroupFields;
        if (column[GroupFields - 1] + FieldWidth - column[0] > GroupWindow) {
            break;
        }
        for (int32_t lane = 0; lane < GroupFields; ++lane) {
            for (int32_t i = 0; i < 8; ++i) {
                const int32_t at = i < LanePad ? 0 : column[lane] - column[0] + i - LanePad;
                kept.picks[g][lane * 8 + i] = static_cast<uint8_t>(at);
            }
        }
        kept.groups = g + 1;
    }
    return kept;
}

// A field that is not of the plain form, read as ParseFixedField reads it.
[[gnu::noinline]] uint16_t UnusualFieldCell(const char* text) {
    return HeightCellValue(ReadWholeField(text));
}

#if WIDE_VECTOR_BUILDS
// With AVX-512 (and its byte permutes) the fields are read eight at a time:
// two contiguous 64-byte loads of a group's window, one permute that puts
// each field into an 8-byte lane (see KeptFields), then for all 64 bytes at
// once whether each is a digit, a space or a minus sign, as bit masks, and
// the digits' values. A field is of the plain form of ReadPlainField when its
// lane holds only those, no space after a digit or sign, and a sign only
// where a space stands before it; its value is the lane's digits read as one
// decimal number in three multiply-and-add steps. A field of another form is
// read by UnusualFieldCell. Only groups whose window lies inside the line are
// read so; returns how many fields were (whole groups), the table loop reads
// the rest.
using Bytes = uint8_t __attribute__((vector_size(64)));
using ByteMask = char __attribute__((vector_size(64)));
using Quads = uint64_t __attribute__((vector_size(64)));
using Words = int16_t __attribute__((vector_size(64)));
using Doubles = int32_t __attribute__((vector_size(64)));
using CellQuads = uint16_t __attribute__((vector_size(16)));

__attribute__((target("avx512f,avx512bw,avx512dq,avx512vbmi"))) uint64_t Bits(ByteMask mask) {
    // The compiler's built-in for vpmovb2m: the top bit of each byte.
    return __builtin_ia32_cvtb2mask512(mask);
}

__attribute__((target("avx512f,avx512bw,avx512dq,avx512vbmi"))) int32_t
ReadPlainFieldsWide(const char* line, int32_t length, const KeptFields& kept, int32_t whole,
                    uint16_t* cells) {
    constexpr uint64_t LaneFirst = 0x0101010101010101u;
    constexpr uint64_t LaneLast = 0x8080808080808080u;
    Bytes pad = {};
    Bytes TenAndOne = {};
    Words HundredAndOne = {};
    for (int32_t i = 0; i < 64; ++i) {
        pad[i] = i % 8 < LanePad ? 0xFF : 0;
        TenAndOne[i] = i % 2 == 0 ? 10 : 1;
    }
    for (int32_t i = 0; i < 32; ++i) {
        HundredAndOne[i] = i % 2 == 0 ? 100 : 1;
    }
    int32_t k = 0;
    for (int32_t g = 0; g < kept.groups && k + GroupFields <= whole; ++g, k += GroupFields) {
        const char* window = line + kept.column[k];
        if (kept.column[k] + GroupWindow > length) {
            break;
        }
        Bytes low;
        Bytes high;
        Bytes picks;
        std::memcpy(&low, window, sizeof low);
        std::memcpy(&high, window + 64, sizeof high);
        std::memcpy(&picks, kept.picks[g], sizeof picks);
        const Bytes chars = (__builtin_shuffle(low, high, picks) & ~pad) | (pad & ' ');
        const Bytes digit = chars - '0';
        const ByteMask isDigit = reinterpret_cast<ByteMask>(digit < 10);
        const ByteMask isMinus = reinterpret_cast<ByteMask>(chars == '-');
        const uint64_t digits = Bits(isDigit);
        const uint64_t minus = Bits(isMinus);
        const uint64_t spaces = Bits(reinterpret_cast<ByteMask>(chars == ' '));
        const uint64_t marks = digits | minus;
        const uint64_t unusual = ~(marks | spaces) | (marks & ~(marks >> 1) & ~LaneLast) |
                                 (minus & (marks << 1) & ~LaneFirst);

        // The lane's bytes, first character lowest, as the digits of one
        // number: pairs of digits, then fours (the compiler's built-ins for
        // vpmaddubsw and vpmaddwd), then the two fours of the lane.
        const Bytes values = digit & reinterpret_cast<Bytes>(isDigit);
        const Words pairs = __builtin_ia32_pmaddubsw512_mask(reinterpret_cast<ByteMask>(values),
                                                             reinterpret_cast<ByteMask>(TenAndOne),
                                                             Words{}, 0xFFFFFFFFu);
        const Quads fours = reinterpret_cast<Quads>(
            __builtin_ia32_pmaddwd512_mask(pairs, HundredAndOne, Doubles{}, 0xFFFF));
        const Quads v = (fours & 0xFFFFFFFFu) * 10000 + (fours >> 32);
        // HeightCellValue of -v and of v.
        const Quads negative = reinterpret_cast<Quads>(reinterpret_cast<Quads>(isMinus) != 0);
        const Quads ofMinus = v > 999 ? Quads{} : Quads{} + 1;
        const Quads ofPlus = v < 10 ? Quads{} + 1 : (v >= 65535 ? Quads{} + 65535 : v + 1);
        const Quads cell = (negative & ofMinus) | (~negative & ofPlus);
        const CellQuads cells8 = __builtin_convertvector(cell, CellQuads);
        std::memcpy(cells + k, &cells8, sizeof cells8);
        if (unusual != 0) {
            for (int32_t lane = 0; lane < GroupFields; ++lane) {
                if (((unusual >> (8 * lane)) & 0xFF) != 0) {
                    cells[k + lane] = UnusualFieldCell(line + kept.column[k + lane]);
                }
            }
        }
    }
    return k;
}

bool WideFieldReads() {
    static const bool yes = __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512dq") &&
                            __builtin_cpu_supports("avx512vbmi");
    return yes && Terrain.WideFieldReadsAllowed;
}
#else
int32_t ReadPlainFieldsWide(const char*, int32_t, const KeptFields&, int32_t, uint16_t*) {
    return 0;
}
bool WideFieldReads() {
    return false;
}
#endif

void ParseKeptFields(int16_t row, const char* line, int32_t length, const KeptFields& kept) {
    uint16_t* cells = Terrain.HeightGrid + static_cast<int32_t>(row) * LoadingStride;
    // The fields wholly inside the line: all but the last few of a line cut
    // at the buffer size, all of a whole line.
    int32_t whole = kept.count;
    while (whole > 0 && kept.column[whole - 1] + FieldWidth > length) {
        --whole;
    }
    const int32_t wide =
        WideFieldReads() ? ReadPlainFieldsWide(line, length, kept, whole, cells) : 0;
    for (int32_t k = wide; k < whole; ++k) {
        const char* text = line + kept.column[k];
        int32_t value = 0;
        cells[k] = ReadPlainField(text, value) ? HeightCellValue(value) : UnusualFieldCell(text);
    }
    for (int32_t k = whole; k < kept.count; ++k) {
        // A field cut by the end of the line (which need not be followed by a
        // 0) reads up to there; one that starts beyond it (a short line, or
        // one cut at the buffer size) holds no data.
        const int32_t column = kept.column[k];
        cells[k] = column < length
                       ? HeightCellValue(ParseFixedField(line + column, Wrap16(length - column)))
                       : 0;
    }
}

} // namespace

void ParseMapRow(int16_t row, const char* line, int32_t length) {
    ParseKeptFields(row, line, length, PlanKeptFields(Terrain.GridSize));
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
                ParseKeptFields(Wrap16(i), line.text, line.length, kept);
            }
            MarkRowDone(i);
        }
        return;
    }
    const double step = 320.0 / a;
    double acc = 1.0;
    int32_t stored = 0;
    for (int32_t i = 0; i < a; ++i) {
        if (RowPresent(header, headerLength, i)) {
            readNext();
            if (ResampleKeeps(acc, step) && stored < MaxStoredLines) {
                ParseKeptFields(Wrap16(stored), line.text, line.length, kept);
                ++stored;
            }
        }
        MarkRowDone(i);
    }
    Terrain.GridSize = MaxStoredLines;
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
