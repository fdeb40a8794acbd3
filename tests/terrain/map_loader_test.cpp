#include "viewer/terrain/map_loader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/test_maps.h"
#include "tests/support/vector_targets.h"
#include "tests/terrain/grid_block.h"
#include "viewer/terrain/field_reader.h"

namespace {

class MapLoaderTest : public GridBlockTest {
  protected:
    // Writes the map and loads it, keeping the result and what was printed.
    int16_t Load(const MeshMapLayout& layout, const std::string& name = "map.sem") {
        return LoadText(MeshMapText(layout), name);
    }
    int16_t LoadText(const std::string& text, const std::string& name = "map.sem") {
        const std::string path = WriteFile(WorkPath(name), text);
        int16_t result = 0;
        printed = Capture([&] { result = LoadMapFile(path.c_str()); });
        return result;
    }

    // The source row or column that a cell encodes (see EncodedMap).
    int Source(int r, int c) { return (static_cast<int>(Loaded(r, c)) - 1) / 10 - 1; }

    Printed printed;
};

std::string Repeat(char ch, int count) {
    return std::string(count, ch);
}

std::string Progress(int rows) {
    return "\nReading....\n\n" + Repeat('.', (rows + 9) / 10) + "\r" + Repeat('o', rows / 10);
}

// Column 0 holds the source row, every other column its own source column:
// a field of 10 * (n + 1) tenths, stored as 10 * (n + 1) + 1.
MeshMapLayout EncodedMap(int size) {
    MeshMapLayout layout;
    layout.size = size;
    layout.field = [](int r, int c) { return HeightField(10 * ((c == 0 ? r : c) + 1)); };
    return layout;
}

TEST_F(MapLoaderTest, PrintsItsMessagesAndProgressMarks) {
    struct Case {
        int size;
        const char* mesh;
    };
    // The converter's placeholder corners: 520" north-south, 1 degree east-west at
    // 35 degrees, which differ by more than a factor 2, so east-west takes the
    // north-south spacing.
    const Case cases[] = {{320, "50 m * 50 mesh\n"},
                          {200, "80 m * 80 mesh\n"},
                          {205, "78 m * 78 mesh\n"}, // 21 dots, 20 marks
                          {400, "40 m * 40 mesh\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        MeshMapLayout layout;
        layout.size = c.size;
        ASSERT_EQ(Load(layout), 0);
        const std::string size = std::to_string(c.size);
        EXPECT_EQ(printed.out, "\nLOADING MAPFILE...\n\nMap size =  " + size + " * " + size + "\n" +
                                   c.mesh + Progress(c.size));
        EXPECT_EQ(printed.err, "");
        EXPECT_EQ(Terrain.GridSize, c.size > 320 ? 320 : c.size);
    }
    EXPECT_NEAR(Terrain.MeshSpacingNS, 520 * MetresPerArcSecond / 400, 1e-12);
    EXPECT_EQ(Terrain.MeshSpacingEW, Terrain.MeshSpacingNS);
}

TEST_F(MapLoaderTest, FillsRowsAtTheLoadingStrideAndClearsTheRest) {
    MeshMapLayout layout;
    layout.size = 200;
    ASSERT_EQ(Load(layout), 0);
    for (int r : {0, 1, 199}) {
        for (int c : {0, 1, 199}) {
            EXPECT_EQ(Loaded(r, c), 1000 + 10 * r + 5 * c + 1) << r << "," << c;
        }
        EXPECT_EQ(Loaded(r, 200), 0);
        EXPECT_EQ(Loaded(r, 319), 0);
    }
    EXPECT_EQ(Loaded(200, 0), 0);
    EXPECT_EQ(Loaded(319, 319), 0);
}

TEST_F(MapLoaderTest, MissingFileReturnsMinusOneAndPrintsNothing) {
    int16_t result = 0;
    const Printed p = Capture([&] { result = LoadMapFile(WorkPath("absent.sem").c_str()); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err, "");
    EXPECT_TRUE(BlockUntouched());
}

TEST_F(MapLoaderTest, RejectsCountsOutsideTheRangeOrUnequal) {
    struct Case {
        int a;
        int b;
        int16_t result;
    };
    const Case cases[] = {{79, 79, 1}, {802, 802, 1}, {200, 201, 1}, {80, 80, 0}, {801, 801, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        MeshMapLayout layout;
        layout.size = c.a;
        layout.secondCount = c.b;
        EXPECT_EQ(Load(layout), c.result);
        if (c.result != 0) {
            EXPECT_EQ(printed.out, "\nLOADING MAPFILE...\n");
        }
    }
    // No digits in the counts, and an empty file.
    EXPECT_EQ(LoadText(Repeat(' ', 40) + "\n"), 1);
    EXPECT_EQ(LoadText(""), 1);
    EXPECT_EQ(printed.out, "\nLOADING MAPFILE...\n");
}

TEST_F(MapLoaderTest, ConvertsHeightFields) {
    struct Case {
        const char* text;
        uint16_t cell;
    };
    const Case cases[] = {
        {"-9999", 0},     {"-1000", 0},     {" -999", 1},     {"00009", 1},     {"00010", 11},
        {"01230", 1231},  {"  123", 124},   {"     ", 1},     {"12 34", 13},    {"+0042", 43},
        {"65533", 65534}, {"65534", 65535}, {"65535", 65535}, {"99999", 65535}, // held at the top
    };
    const int count = static_cast<int>(std::size(cases));
    MeshMapLayout layout;
    layout.size = 80;
    layout.field = [&](int r, int c) {
        return r == 0 && c < count ? std::string(cases[c].text) : HeightField(100);
    };
    ASSERT_EQ(Load(layout), 0);
    for (int c = 0; c < count; ++c) {
        EXPECT_EQ(Loaded(0, c), cases[c].cell) << '"' << cases[c].text << '"';
    }
    EXPECT_EQ(Loaded(0, count), 101);
}

TEST_F(MapLoaderTest, ParseFixedFieldReadsAtMostItsWidth) {
    EXPECT_EQ(ParseFixedField("12345", 3), 123);
    EXPECT_EQ(ParseFixedField("035000", 3), 35);
    EXPECT_EQ(ParseFixedField(" -7x9", 5), -7);
    EXPECT_EQ(ParseFixedField("\t+12", 4), 12);
    EXPECT_EQ(ParseFixedField("4", 3), 4); // the text ends before the width
    EXPECT_EQ(ParseFixedField("", 3), 0);
    EXPECT_EQ(ParseFixedField("  -  ", 5), 0);
}

// Every five-character field over spaces, digits, signs, a tab, a letter, a NUL
// and a byte above 127 that is a digit in its low seven bits
// gives the cell that reading it a character at a time gives.
std::vector<std::string> EveryField() {
    const char alphabet[] = {' ', '0', '1', '9', '-', '+', '\t', 'x', '\0', '\xB0'};
    const int size = static_cast<int>(std::size(alphabet));
    std::vector<std::string> fields;
    for (int code = 0; code < size * size * size * size * size; ++code) {
        std::string field;
        for (int i = 0, rest = code; i < 5; ++i, rest /= size) {
            field += alphabet[rest % size];
        }
        fields.push_back(field);
    }
    return fields;
}

// The field reader on every vector target.
class FieldReader : public OnVectorTargets<MapLoaderTest> {};
INSTANTIATE_VECTOR_TARGETS(FieldReader);

TEST_P(FieldReader, RowFieldsReadLikeParseFixedField) {
    Terrain.GridSize = 80;
    const std::vector<std::string> fields = EveryField();
    for (size_t first = 0; first < fields.size(); first += 80) {
        const size_t end = std::min(first + 80, fields.size());
        std::string line(9, ' ');
        for (size_t j = first; j < end; ++j) {
            line += fields[j];
        }
        ParseMapRow(0, line.c_str(), static_cast<int32_t>(line.size()));
        for (size_t j = first; j < end; ++j) {
            ASSERT_EQ(Loaded(0, static_cast<int>(j - first)),
                      HeightCellValue(ParseFixedField(fields[j].c_str(), 5)))
                << '"' << fields[j] << '"';
        }
    }
}

// The same fields in rows of an 801-field map, whose kept fields lie apart,
// in lines cut at several lengths (whole, at the line buffer, short of a
// vector's fields, inside a field): the cells of the plain reference.
TEST_P(FieldReader, ResampledRowFieldsReadAsThePlainReferenceReadsThem) {
    Terrain.GridSize = 801;
    const KeptFields kept = PlanKeptFields(801);
    const std::vector<std::string> fields = EveryField();
    for (size_t first = 0; first + 801 <= fields.size(); first += 801) {
        std::string line(9, ' ');
        for (size_t j = first; j < first + 801; ++j) {
            line += fields[j];
        }
        const int32_t full = static_cast<int32_t>(line.size());
        const int32_t cut = static_cast<int32_t>(first / 801 * 37 % full);
        for (const int32_t length : {full, DataBufferSize - 1, full - 130, cut}) {
            ParseMapRow(0, line.c_str(), length);
            int32_t whole = kept.count;
            while (whole > 0 && kept.column[whole - 1] + FieldWidth > length) {
                --whole;
            }
            uint16_t plain[320];
            ReadWholeFieldsPlain(plain, line.c_str(), kept, 0, whole);
            for (int c = 0; c < whole; ++c) {
                ASSERT_EQ(Loaded(0, c), plain[c])
                    << "line from field " << first << ", length " << length << ", cell " << c;
            }
        }
    }
}

TEST_F(MapLoaderTest, AbsentRowStaysEmptyWithoutResampling) {
    MeshMapLayout layout;
    layout.size = 200;
    layout.absentRows = {5};
    ASSERT_EQ(Load(layout), 0);
    for (int c = 0; c < 200; ++c) {
        ASSERT_EQ(Loaded(5, c), 0) << c;
    }
    EXPECT_EQ(Loaded(4, 0), 1000 + 40 + 1);
    EXPECT_EQ(Loaded(6, 0), 1000 + 60 + 1);
    EXPECT_EQ(Loaded(199, 3), 1000 + 1990 + 15 + 1);
}

TEST_F(MapLoaderTest, ResamplesRowsAndColumnsOfA640Map) {
    ASSERT_EQ(Load(EncodedMap(640)), 0);
    EXPECT_EQ(Terrain.GridSize, 320);
    // Candidates 0, 1, 3, 5, ... 637 are stored; 639 is taken but finds no room.
    for (int k = 0; k < 320; ++k) {
        const int expected = k == 0 ? 0 : 2 * k - 1;
        ASSERT_EQ(Source(k, 0), expected) << "row " << k;
        if (k > 0) {
            ASSERT_EQ(Source(0, k), expected) << "column " << k;
        }
    }
}

TEST_F(MapLoaderTest, AbsentRowVanishesFromTheResampledGrid) {
    ASSERT_EQ(Load(EncodedMap(400), "full.sem"), 0);
    std::vector<int> full(320);
    for (int k = 0; k < 320; ++k) {
        full[k] = Source(k, 0);
    }
    MeshMapLayout layout = EncodedMap(400);
    layout.absentRows = {5};
    ASSERT_EQ(Load(layout, "gap.sem"), 0);
    EXPECT_EQ(printed.out.substr(printed.out.size() - 40), Repeat('o', 40));
    // The acc sequence moves only on present rows, so the n-th present row is
    // taken in both files; behind the gap the present rows have closed up.
    for (int k = 0; k < 320; ++k) {
        ASSERT_EQ(Source(k, 0), full[k] < 5 ? full[k] : full[k] + 1) << "row " << k;
    }
}

TEST_F(MapLoaderTest, CrLfFileLoadsExactlyLikeLf) {
    for (int size : {320, 794, 200}) {
        SCOPED_TRACE(size);
        MeshMapLayout layout = EncodedMap(size);
        layout.absentRows = {3};
        // Row 0 is a short line: its line end stands where field 3 would start.
        const auto encoded = layout.field;
        layout.field = [encoded](int r, int c) { return r == 0 && c >= 3 ? "" : encoded(r, c); };
        ASSERT_EQ(Load(layout, "lf.sem"), 0);
        EXPECT_EQ(Loaded(0, 3), 0);
        const std::vector<uint8_t> lfBlock = block;
        const std::string lfOut = printed.out;
        layout.crlf = true;
        ASSERT_EQ(Load(layout, "crlf.sem"), 0);
        EXPECT_EQ(printed.out, lfOut);
        EXPECT_TRUE(block == lfBlock);
    }
}

// Counts near the top of the range: header lines and data lines longer than
// the reader's buffers are cut there, and the rest of such a line is skipped,
// so every data line still lands on its own row.
TEST_F(MapLoaderTest, LongLinesAreCutWithoutShiftingRows) {
    for (int size : {794, 795, 798, 801}) {
        SCOPED_TRACE(size);
        ASSERT_EQ(Load(EncodedMap(size)), 0);
        EXPECT_EQ(Source(0, 0), 0);
        for (int k = 1; k < 318; ++k) {
            ASSERT_GT(Source(k, 0), Source(k - 1, 0)) << k;
        }
        for (int m = 2; m < 319; ++m) {
            ASSERT_GT(Source(0, m), Source(0, m - 1)) << m;
        }
    }
    // The 1019 header characters read end at the flag of row 793: rows 794..800
    // of an 801 map count as absent, and their lines are never read. 794
    // present rows resample to 318 stored rows; the last two stay empty.
    EXPECT_EQ(Source(317, 0), 793);
    for (int c = 0; c < 320; ++c) {
        ASSERT_EQ(Loaded(318, c), 0);
        ASSERT_EQ(Loaded(319, c), 0);
    }
    // The field of column 798 starts at character 3999, beyond what is read of
    // the line: the last stored column holds no data.
    EXPECT_EQ(Source(0, 318), 795);
    EXPECT_EQ(Loaded(0, 319), 0);
}

// A file that cannot be mapped (a pipe) is read as a stream, in blocks: every
// kind of line the blocks may cut, a line far longer than a block, a last line
// without its line end, and files that end inside the header load alike.
TEST_F(MapLoaderTest, PipeLoadsExactlyLikeTheMappedFile) {
    MeshMapLayout crlf = EncodedMap(794);
    crlf.crlf = true;
    // Every third line ends with its CR where the kept field 4 would start.
    crlf.field = [](int r, int c) { return r % 3 == 0 && c >= 4 ? "" : HeightField(c); };
    MeshMapLayout longRow = EncodedMap(200);
    longRow.field = [](int r, int c) {
        return r == 7 && c == 199 ? HeightField(2000) + std::string(150000, '7') : HeightField(c);
    };
    std::string lastWithCr = MeshMapText(EncodedMap(90));
    lastWithCr.back() = '\r';
    const std::string texts[] = {MeshMapText(RidgeMap801()),
                                 MeshMapText(crlf),
                                 MeshMapText(longRow),
                                 lastWithCr,
                                 MeshMapText(EncodedMap(100)).substr(0, 30000),
                                 MeshMapText(EncodedMap(100)).substr(0, 500),
                                 ""};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size());
        const int16_t fromFile = LoadText(text);
        const std::vector<uint8_t> fileBlock = block;
        const Printed filePrinted = printed;
        const int16_t fileSize = Terrain.GridSize;

        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        std::thread writer([&] {
            for (size_t at = 0; at < text.size();) {
                const ssize_t wrote = write(ends[1], text.data() + at, text.size() - at);
                if (wrote <= 0) {
                    break;
                }
                at += static_cast<size_t>(wrote);
            }
            close(ends[1]);
        });
        const std::string path = "/proc/self/fd/" + std::to_string(ends[0]);
        int16_t fromPipe = 0;
        printed = Capture([&] { fromPipe = LoadMapFile(path.c_str()); });
        // Whatever the loader left unread, so that the writer can finish.
        char rest[4096];
        while (read(ends[0], rest, sizeof rest) > 0) {
        }
        writer.join();
        close(ends[0]);

        EXPECT_EQ(fromPipe, fromFile);
        EXPECT_EQ(printed.out, filePrinted.out);
        EXPECT_EQ(Terrain.GridSize, fileSize);
        EXPECT_TRUE(block == fileBlock);
    }
}

TEST_F(MapLoaderTest, FileEndingEarlyLeavesTheMissingRowsEmpty) {
    MeshMapLayout layout;
    layout.size = 100;
    std::string text = MeshMapText(layout);
    // Keep the header and 50 data lines, the last of them without its line end.
    size_t at = 0;
    for (int k = 0; k < 51; ++k) {
        at = text.find('\n', at + 1);
    }
    text.resize(at);
    ASSERT_EQ(LoadText(text), 0);
    EXPECT_EQ(Loaded(49, 99), 1000 + 490 + 495 + 1);
    for (int r = 50; r < 100; ++r) {
        ASSERT_EQ(Loaded(r, 0), 0) << r;
        ASSERT_EQ(Loaded(r, 99), 0) << r;
    }
    EXPECT_EQ(printed.out.substr(printed.out.size() - 11), std::string("\r") + Repeat('o', 10));
}

TEST_F(MapLoaderTest, ShortLinesHoldNoDataBeyondTheirEnd) {
    MeshMapLayout layout;
    layout.size = 80;
    layout.field = [](int r, int c) { return r == 2 && c >= 3 ? std::string() : HeightField(500); };
    ASSERT_EQ(Load(layout), 0);
    EXPECT_EQ(Loaded(2, 2), 501);
    EXPECT_EQ(Loaded(2, 3), 0);
    EXPECT_EQ(Loaded(2, 79), 0);
    EXPECT_EQ(Loaded(3, 79), 501);

    // A NUL byte does not end a data line: the field it stands in reads as 0,
    // and the fields behind it are read at their columns.
    layout.field = [](int, int) { return HeightField(500); };
    std::string withNul = MeshMapText(layout);
    const size_t row2 = withNul.find("000100003");
    ASSERT_NE(row2, std::string::npos);
    withNul[row2 + 9 + 5] = '\0';
    ASSERT_EQ(LoadText(withNul), 0);
    EXPECT_EQ(Loaded(2, 0), 501);
    EXPECT_EQ(Loaded(2, 1), 1);
    EXPECT_EQ(Loaded(2, 2), 501);
    EXPECT_EQ(Loaded(2, 79), 501);

    // A header that ends after the flags of rows 0..5: the other rows count as
    // absent and read no line.
    std::string text = MeshMapText(layout);
    text.erase(231, 1009 - 231);
    ASSERT_EQ(LoadText(text), 0);
    EXPECT_EQ(Loaded(5, 0), 501);
    EXPECT_EQ(Loaded(6, 0), 0);
    EXPECT_EQ(Loaded(79, 79), 0);
}

TEST_F(MapLoaderTest, MeshSpacingsFromTheCorners) {
    struct Case {
        int lon2[3];
        const char* mesh;
    };
    // At the equator c is exactly MetresPerArcSecond; 60" north-south over 80 rows.
    const Case cases[] = {
        {{0, 2, 0}, "23 m * 46 mesh\n"},  // ratio exactly 2: both kept
        {{0, 2, 1}, "23 m * 23 mesh\n"},  // above 2: east-west takes north-south
        {{0, 0, 30}, "23 m * 12 mesh\n"}, // exactly 1/2: both kept
        {{0, 0, 29}, "23 m * 23 mesh\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mesh);
        MeshMapLayout layout;
        layout.size = 80;
        layout.lat1[0] = 0;
        layout.lat2[0] = 0;
        layout.lat2[1] = 1;
        layout.lat2[2] = 0;
        std::memcpy(layout.lon2, c.lon2, sizeof layout.lon2);
        ASSERT_EQ(Load(layout), 0);
        EXPECT_EQ(printed.out, std::string("\nLOADING MAPFILE...\n\nMap size =  80 * 80\n") +
                                   c.mesh + Progress(80));
    }
}

TEST_F(MapLoaderTest, CornersAtTheSameLatitudeRejectTheHeader) {
    MeshMapLayout layout;
    layout.size = 80;
    layout.lat2[1] = 0;
    layout.lat2[2] = 0;
    EXPECT_EQ(Load(layout), 1);
    EXPECT_EQ(printed.out, "\nLOADING MAPFILE...\n\nMap size =  80 * 80\n0 m * 0 mesh\n");

    // Under a metre, but not zero, is still a map.
    layout.lat2[2] = 2;
    EXPECT_EQ(Load(layout), 0);
    EXPECT_LT(Terrain.MeshSpacingNS, 1.0);
}

} // namespace
