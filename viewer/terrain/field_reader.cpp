// The reader of a data line's height fields. The fields wholly inside the
// line are read by a vector path for every target (Highway,
// viewer/vector_targets.h) beside its plain reference.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "viewer/terrain/field_reader.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include <cstring>

#include "common/arith.h"
#include "common/mesh_map_format.h"
#include "viewer/terrain/field_reader.h"
#include "viewer/terrain/map_loader.h"
#include "viewer/vector_targets.h"

// What the plain code and the vector path share, once (this file is read
// again for each target).
#ifndef VIEWER_TERRAIN_FIELD_READER_SHARED_
#define VIEWER_TERRAIN_FIELD_READER_SHARED_
namespace {

// A field that is not of the plain form, read as ParseFixedField reads it.
uint16_t UnusualFieldCell(const char* text);

// The vector path reads each field from the eight bytes that end with it:
// the field's five characters in the top five bytes of a 64-bit word, the
// three bytes below them made spaces. Fields start at column 9 or later.
constexpr int32_t FieldWordPad = 8 - FieldWidth;
static_assert(FirstFieldColumn >= FieldWordPad);

uint64_t FieldWord(const char* text) {
    uint64_t word;
    std::memcpy(&word, text - FieldWordPad, sizeof word);
    return (word & ~uint64_t{0xFFFFFF}) | 0x202020u;
}

} // namespace
#endif

HWY_BEFORE_NAMESPACE();
namespace vector_paths::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if VECTOR_TARGET_IS_PLAIN
int32_t ReadFieldsLanes(uint16_t*, const char*, const KeptFields&, int32_t) {
    return 0;
}
#else
// A vector of fields at a time, one in each 64-bit lane (see FieldWord): for
// all its bytes at once whether each is a digit, a space or a minus sign,
// and the digits' values. A field is of the plain form of the plain
// reference (spaces, then an optional minus sign and digits to its end) when
// its lane holds only those, no space after a digit or sign, and a sign only
// where a space stands before it; its value is the lane's digits read as one
// decimal number, pairs of digits first, then pairs of pairs, then the two
// halves. A field of another form is read by UnusualFieldCell. Returns how
// many fields it read (whole vectors); the plain reference reads the rest.
int32_t ReadFieldsLanes(uint16_t* cells, const char* line, const KeptFields& kept, int32_t whole) {
    const hn::ScalableTag<uint64_t> d64;
    const hn::Repartition<uint32_t, decltype(d64)> d32;
    const hn::Repartition<uint16_t, decltype(d64)> d16;
    const hn::Repartition<uint8_t, decltype(d64)> d8;
    const hn::Rebind<uint16_t, decltype(d64)> dcells;
    const int32_t lanes = static_cast<int32_t>(hn::Lanes(d64));
    const auto ten = hn::Set(d8, 10);
    const auto lastByte = hn::BitCast(d8, hn::Set(d64, uint64_t{0xFF} << 56));
    const auto byteMask = hn::Set(d16, 0xFF);
    const auto pairMask = hn::Set(d32, 0xFFFF);
    const auto low32 = hn::Set(d64, 0xFFFFFFFFu);
    // The words of all the fields first, then the vectors: a vector loaded
    // right after the narrow stores of its words would wait for them (no
    // store forwards into a wider load), one loaded later finds them cached.
    const int32_t end = whole - whole % lanes;
    alignas(64) uint64_t words[KeptFieldCount];
    for (int32_t f = 0; f < end; ++f) {
        words[f] = FieldWord(line + kept.column[f]);
    }
    int32_t k = 0;
    for (; k < end; k += lanes) {
        const auto chars = hn::BitCast(d8, hn::Load(d64, words + k));
        const auto digit = hn::Sub(chars, hn::Set(d8, '0'));
        const auto isDigit = hn::Lt(digit, ten);
        const auto isMinus = hn::Eq(chars, hn::Set(d8, '-'));
        const auto isSpace = hn::Eq(chars, hn::Set(d8, ' '));
        const auto marks = hn::VecFromMask(d8, hn::Or(isDigit, isMinus));
        const auto spaces = hn::VecFromMask(d8, isSpace);
        const auto minus = hn::VecFromMask(d8, isMinus);
        // The marks of the next byte and of the one before, within the lane.
        const auto next = hn::BitCast(d8, hn::ShiftRight<8>(hn::BitCast(d64, marks)));
        const auto before = hn::BitCast(d8, hn::ShiftLeft<8>(hn::BitCast(d64, marks)));
        const auto other = hn::Not(hn::Or(marks, spaces));
        const auto gap = hn::AndNot(lastByte, hn::AndNot(next, marks));
        const auto unusual = hn::Or(other, hn::Or(gap, hn::And(minus, before)));

        // Each byte pair's digits, the first of each pair the higher; the
        // pairs of pairs; the lane's number.
        const auto values = hn::BitCast(d16, hn::IfThenElseZero(isDigit, digit));
        const auto pairs = hn::Add(hn::Mul(hn::And(values, byteMask), hn::Set(d16, 10)),
                                   hn::ShiftRight<8>(values));
        const auto quads32 = hn::BitCast(d32, pairs);
        const auto quads = hn::Add(hn::Mul(hn::And(quads32, pairMask), hn::Set(d32, 100)),
                                   hn::ShiftRight<16>(quads32));
        const auto quads64 = hn::BitCast(d64, quads);
        const auto v =
            hn::Add(hn::MulEven(quads, hn::Set(d32, 10000)), hn::ShiftRight<32>(quads64));

        // HeightCellValue of -v and of v.
        const auto negative = hn::Ne(hn::BitCast(d64, minus), hn::Zero(d64));
        const auto ofMinus =
            hn::IfThenElse(hn::Gt(v, hn::Set(d64, 999)), hn::Zero(d64), hn::Set(d64, 1));
        const auto ofPlus =
            hn::IfThenElse(hn::Lt(v, hn::Set(d64, 10)), hn::Set(d64, 1),
                           hn::IfThenElse(hn::Lt(v, hn::Set(d64, 65535)),
                                          hn::Add(v, hn::Set(d64, 1)), hn::Set(d64, 65535)));
        const auto cell = hn::And(hn::IfThenElse(negative, ofMinus, ofPlus), low32);
        hn::StoreU(hn::TruncateTo(dcells, cell), dcells, cells + k);
        const auto odd = hn::Ne(hn::BitCast(d64, unusual), hn::Zero(d64));
        if (!hn::AllFalse(d64, odd)) {
            alignas(64) uint64_t flags[KeptFieldCount];
            hn::Store(hn::VecFromMask(d64, odd), d64, flags);
            for (int32_t lane = 0; lane < lanes; ++lane) {
                if (flags[lane] != 0) {
                    cells[k + lane] = UnusualFieldCell(line + kept.column[k + lane]);
                }
            }
        }
    }
    return k;
}
#endif

} // namespace vector_paths::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace vector_paths {
HWY_EXPORT(ReadFieldsLanes);
} // namespace vector_paths

bool ResampleKeeps(double& acc, double step) {
    acc = acc + step;
    if (acc < 1.0) {
        return false;
    }
    acc = acc - 1.0;
    return true;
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

// A field that is not of the plain form, read as ParseFixedField reads it.
[[gnu::noinline]] uint16_t UnusualFieldCell(const char* text) {
    return HeightCellValue(ReadWholeField(text));
}

} // namespace

KeptFields PlanKeptFields(int32_t n) {
    KeptFields kept = {};
    const double step = 320.0 / n;
    double acc = 1.0;
    for (int32_t j = 0; j < n && kept.count < KeptFieldCount; ++j) {
        if (n <= KeptFieldCount || ResampleKeeps(acc, step)) {
            kept.column[kept.count++] = FirstFieldColumn + FieldWidth * j;
        }
    }
    return kept;
}

void ReadWholeFieldsPlain(uint16_t* cells, const char* line, const KeptFields& kept, int32_t from,
                          int32_t whole) {
    for (int32_t k = from; k < whole; ++k) {
        const char* text = line + kept.column[k];
        int32_t value = 0;
        cells[k] = ReadPlainField(text, value) ? HeightCellValue(value) : UnusualFieldCell(text);
    }
}

void ReadWholeFields(uint16_t* cells, const char* line, const KeptFields& kept, int32_t whole) {
    using namespace vector_paths; // the vector path of the target chosen
    const int32_t done = HWY_DYNAMIC_DISPATCH(ReadFieldsLanes)(cells, line, kept, whole);
    ReadWholeFieldsPlain(cells, line, kept, done, whole);
}

void ParseKeptFields(uint16_t* cells, const char* line, int32_t length, const KeptFields& kept) {
    // The fields wholly inside the line: all but the last few of a line cut
    // at the buffer size, all of a whole line.
    int32_t whole = kept.count;
    while (whole > 0 && kept.column[whole - 1] + FieldWidth > length) {
        --whole;
    }
    ReadWholeFields(cells, line, kept, whole);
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

#endif // HWY_ONCE
