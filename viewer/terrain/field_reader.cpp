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
// three bytes below them taken for spaces. Fields start at column 9 or later.
constexpr int32_t FieldWordPad = 8 - FieldWidth;
static_assert(FirstFieldColumn >= FieldWordPad);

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
// A vector of fields at a time, one in each 64-bit lane (see FieldWord). A
// field is of the plain form of the plain reference (spaces, then an optional
// minus sign and digits to its end) when its lane's digits are its top bytes,
// every byte below them is a space, and the one right below them may be a
// minus sign. Its value is the lane's digits read as one decimal number:
// each byte pair's digits, then the pairs of pairs, then the two halves, each
// step one multiplication that leaves the higher place's digits times its
// weight plus the lower place's in the top half of the wider lane. A field of
// another form is read by UnusualFieldCell. Returns how many fields it read
// (whole vectors); the plain reference reads the rest.
int32_t ReadFieldsLanes(uint16_t* cells, const char* line, const KeptFields& kept, int32_t whole) {
    const hn::ScalableTag<uint64_t> d64;
    const hn::Repartition<uint32_t, decltype(d64)> d32;
    const hn::Repartition<int32_t, decltype(d64)> di32;
    const hn::Repartition<uint16_t, decltype(d64)> d16;
    const hn::Repartition<uint8_t, decltype(d64)> d8;
    const hn::Rebind<uint16_t, decltype(d64)> dcells;
    const int32_t lanes = static_cast<int32_t>(hn::Lanes(d64));
    // The words of all the fields first, then the vectors: a vector loaded
    // right after the narrow stores of its words would wait for them (no
    // store forwards into a wider load), one loaded later finds them cached.
    const int32_t end = whole - whole % lanes;
    alignas(64) uint64_t words[KeptFieldCount];
    for (int32_t f = 0; f < end; ++f) {
        std::memcpy(&words[f], line + kept.column[f] - FieldWordPad, sizeof words[f]);
    }
    const auto fieldBytes = hn::Set(d64, ~uint64_t{0xFFFFFF});
    const auto padSpaces = hn::Set(d64, 0x202020u);
    const auto topByte = hn::Set(d64, uint64_t{0xFF} << 56);
    const auto allOnes = hn::Set(d64, ~uint64_t{0});
    int32_t k = 0;
    for (; k < end; k += lanes) {
        const auto chars =
            hn::BitCast(d8, hn::Or(hn::And(hn::Load(d64, words + k), fieldBytes), padSpaces));
        // Digits become 0..9, a space 0x10, a minus sign 0x1D.
        const auto x = hn::Xor(chars, hn::Set(d8, '0'));
        const auto digits =
            hn::BitCast(d64, hn::VecFromMask(d8, hn::Eq(hn::Min(x, hn::Set(d8, 9)), x)));
        const auto spaces = hn::BitCast(d64, hn::VecFromMask(d8, hn::Eq(x, hn::Set(d8, 0x10))));
        const auto minus = hn::BitCast(d64, hn::VecFromMask(d8, hn::Eq(x, hn::Set(d8, 0x1D))));
        // The byte right below the digits (the top one when there are none).
        const auto belowDigits = hn::AndNot(digits, hn::ShiftRight<8>(hn::Or(digits, topByte)));
        const auto allowed = hn::Or(hn::Or(digits, spaces), hn::And(minus, belowDigits));
        // A digit's upper neighbour in the lane is a digit too.
        const auto plain =
            hn::Eq(hn::AndNot(hn::AndNot(digits, hn::ShiftLeft<8>(digits)), allowed), allOnes);

        const auto values = hn::BitCast(d16, hn::And(x, hn::BitCast(d8, digits)));
        const auto pairs = hn::ShiftRight<8>(hn::Mul(values, hn::Set(d16, 0x0A01)));
        const auto quads =
            hn::ShiftRight<16>(hn::Mul(hn::BitCast(d32, pairs), hn::Set(d32, 0x00640001u)));
        const auto v = hn::BitCast(di32, hn::Add(hn::MulEven(quads, hn::Set(d32, 10000)),
                                                 hn::ShiftRight<32>(hn::BitCast(d64, quads))));

        // HeightCellValue of -v and of v, in the lanes' low halves (v is
        // below 100,000).
        const auto negative = hn::BitCast(di32, hn::VecFromMask(d64, hn::Ne(minus, hn::Zero(d64))));
        const auto one = hn::Set(di32, 1);
        const auto ofPlus = hn::IfThenElse(hn::Gt(hn::Set(di32, 10), v), one,
                                           hn::Min(hn::Add(v, one), hn::Set(di32, 65535)));
        const auto ofMinus = hn::IfThenElseZero(hn::Gt(hn::Set(di32, 1000), v), one);
        const auto cell = hn::IfThenElse(hn::MaskFromVec(negative), ofMinus, ofPlus);
        hn::StoreU(hn::TruncateTo(dcells, hn::BitCast(d64, cell)), dcells, cells + k);
        if (!hn::AllTrue(d64, plain)) {
            alignas(64) uint64_t flags[KeptFieldCount];
            hn::Store(hn::VecFromMask(d64, plain), d64, flags);
            for (int32_t lane = 0; lane < lanes; ++lane) {
                if (flags[lane] == 0) {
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
