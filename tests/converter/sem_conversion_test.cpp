// The conversion into a SEM file of 320 x 320 heights: the header, the records,
// the window at the offsets, the direct copy and the decimation, the failures.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/converter/gridconv_run.h"

namespace {

std::string ExpectedHeader() {
    std::string h = "00000025000        19933203200350000000000003508400010000";
    h += "1" + std::string(20, ' ') + "1" + std::string(20, ' ') + "0" + std::string(20, ' ') +
         "0" + std::string(20, ' ') + "0320" + std::string(80, ' ');
    h += std::string(320, '1') + std::string(464, ' ');
    return h;
}

std::string Messages(int w, int h, int z) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "ファイルサイズ: %4d × %4d \n圧縮スケール:   320 ： %d \n変換中・・・\n", w, h,
                  z);
    return text;
}

// Converts in with the switches; returns the output's lines (header, 320
// records, and the empty rest after the final line end), checking their shape.
std::vector<std::string> Convert(const std::string& in, const std::string& switches,
                                 const std::string& expectedOut, int expectedStatus = 0) {
    std::vector<std::string> lines = ConvertedLines(in, switches, expectedOut, expectedStatus);
    EXPECT_EQ(lines.size(), 322u);
    if (lines.size() != 322u) {
        lines.resize(322);
    }
    EXPECT_EQ(lines[0], ExpectedHeader());
    EXPECT_EQ(lines[321], "");
    for (size_t n = 1; n <= 320; ++n) {
        EXPECT_EQ(lines[n].size(), 1609u) << "record " << n;
    }
    return lines;
}

// Heights that tell their cell: 1 + 10 * row + column for small inputs.
int16_t Small(int r, int c) {
    return static_cast<int16_t>(1 + 10 * r + c);
}

TEST(SemConversion, WholeSmallInputAtTopLeft) {
    const std::string in =
        MakePmb("in.pmb", 300, 200, [](int r, int c) { return static_cast<int16_t>(1 + r + c); });
    const std::vector<std::string> lines = Convert(in, "", Messages(300, 200, 320));
    EXPECT_EQ(lines[1].substr(0, 9), "000100001");
    EXPECT_EQ(lines[320].substr(0, 9), "000100320");
    EXPECT_EQ(FieldOf(lines[1], 0), Tenths(1));
    EXPECT_EQ(FieldOf(lines[1], 299), Tenths(300));
    EXPECT_EQ(FieldOf(lines[1], 300), "-9999");
    EXPECT_EQ(FieldOf(lines[1], 319), "-9999");
    EXPECT_EQ(FieldOf(lines[200], 299), Tenths(499));
    EXPECT_EQ(lines[201].substr(9), [] {
        std::string all;
        for (int j = 0; j < 320; ++j) {
            all += "-9999";
        }
        return all;
    }());
}

TEST(SemConversion, HeightFields) {
    // Words 0 and -1 are no data; other negative words count as -v; heights above
    // 9999 would need six characters and are held at 9999 to keep the columns.
    const std::vector<std::pair<int16_t, std::string>> cases = {
        {0, "-9999"},     {-1, "-9999"},    {-7, "00070"},     {3776, "37760"},
        {-2, "00020"},    {1, "00010"},     {9999, "99990"},   {10000, "99990"},
        {32767, "99990"}, {-9999, "99990"}, {-10000, "99990"}, {-32768, "99990"},
    };
    const std::string in = MakePmb("in.pmb", static_cast<uint32_t>(cases.size()), 1,
                                   [&](int, int c) { return cases[c].first; });
    const std::vector<std::string> lines =
        Convert(in, "", Messages(static_cast<int>(cases.size()), 1, 320));
    for (size_t j = 0; j < cases.size(); ++j) {
        EXPECT_EQ(FieldOf(lines[1], static_cast<int>(j)), cases[j].second)
            << "word " << cases[j].first;
    }
}

TEST(SemConversion, WindowAtTheOffsets) {
    const std::string in = MakePmb("in.pmb", 9, 9, Small);
    struct Case {
        std::string switches;
        int record, field; // where input cell (0, 0) lands, or the first cell of the window
        int16_t height;
    } cases[] = {
        {"/X-10", 1, 10, Small(0, 0)}, // fields 0..9 of every record stay empty
        {"/Y5", 1, 0, Small(5, 0)},    // rows 0..4 do not appear
        {"/X3 /Y-2", 3, 0, Small(0, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches);
        const std::vector<std::string> lines = Convert(in, c.switches, Messages(9, 9, 320));
        EXPECT_EQ(FieldOf(lines[c.record], c.field), Tenths(c.height));
        for (int j = 0; j < c.field; ++j) {
            EXPECT_EQ(FieldOf(lines[c.record], j), "-9999");
        }
        for (int n = 1; n < c.record; ++n) {
            EXPECT_EQ(lines[n].substr(9, 5), "-9999");
        }
    }
}

TEST(SemConversion, DirectCopyStaysAlignedWhenRowsAreLonger) {
    // W = X + 321: the last word of every row is read and dropped.
    const std::string in = MakePmb(
        "in.pmb", 331, 4, [](int r, int c) { return static_cast<int16_t>(1000 * r + c + 1); });
    const std::vector<std::string> lines = Convert(in, "/X10", Messages(331, 4, 320));
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(FieldOf(lines[n], 0), Tenths(1000 * (n - 1) + 11));
        EXPECT_EQ(FieldOf(lines[n], 319), Tenths(1000 * (n - 1) + 330));
    }
    EXPECT_EQ(FieldOf(lines[5], 0), "-9999");
}

// Columns and rows a decimation takes, read back from heights that tell them.
std::vector<int> TakenColumns(const std::string& record, int count) {
    std::vector<int> columns;
    for (int j = 0; j < count; ++j) {
        columns.push_back(std::stoi(FieldOf(record, j)) / 10 % 1000 - 1);
    }
    return columns;
}

TEST(SemConversion, DecimationPatterns) {
    // 1000 x 9 cells, height 1 + column + 1000 * row.
    const std::string in = MakePmb(
        "in.pmb", 1000, 9, [](int r, int c) { return static_cast<int16_t>(1 + c + 1000 * r); });
    struct Case {
        std::string switches;
        int z;
        std::vector<int> columns; // the first columns taken
        std::vector<int> rows;    // all rows taken
    } cases[] = {
        {"/Z400", 400, {0, 1, 3, 4, 5, 6, 8, 9}, {0, 1, 3, 4, 5, 6, 8}},
        {"/Z480", 480, {0, 2, 3, 5, 6, 8, 9}, {0, 2, 3, 5, 6, 8}},
        {"/Z640", 640, {1, 3, 5, 7, 9}, {1, 3, 5, 7}},
        {"/Z400 /X3 /Y1", 400, {3, 4, 6, 7, 8, 9, 11}, {1, 2, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches);
        const std::vector<std::string> lines = Convert(in, c.switches, Messages(1000, 9, c.z));
        const int taken = static_cast<int>(c.rows.size());
        for (int n = 1; n <= taken; ++n) {
            char label[24];
            std::snprintf(label, sizeof label, "000100%03d", n);
            EXPECT_EQ(lines[n].substr(0, 9), label);
            EXPECT_EQ(std::stoi(FieldOf(lines[n], 0)) / 10000, c.rows[n - 1]) << "record " << n;
        }
        EXPECT_EQ(TakenColumns(lines[1], static_cast<int>(c.columns.size())), c.columns);
        // Padding records count on their own from 1.
        EXPECT_EQ(lines[taken + 1].substr(0, 14), "000000001-9999");
        EXPECT_EQ(lines[320].substr(0, 9), "000000" + std::to_string(320 - taken));
    }
}

TEST(SemConversion, ZeroScaleFitsTheWholeInput) {
    // /Z0 on 1000 x 800: Z = 1000, 320 columns and 256 rows, then 64 padding records.
    const std::string in = MakePmb("in.pmb", 1000, 800, [](int r, int c) {
        return static_cast<int16_t>(c == 0 ? 9000 : 1 + (r + c) % 8000);
    });
    const std::vector<std::string> lines = Convert(in, "/Z0", Messages(1000, 800, 1000));
    EXPECT_EQ(lines[256].substr(0, 9), "000100256");
    EXPECT_EQ(lines[257].substr(0, 9), "000000001");
    EXPECT_EQ(lines[320].substr(0, 9), "000000064");
    // Every data record is full: 320 of the 1000 columns were taken.
    for (int n = 1; n <= 256; ++n) {
        EXPECT_EQ(lines[n].find("-9999"), std::string::npos) << "record " << n;
    }
    // The first column and row taken are 1 (500 - 320 stays positive), so column 0 never shows.
    EXPECT_EQ(FieldOf(lines[1], 0), Tenths(1 + 2));
    for (int j = 0; j < 320; ++j) {
        EXPECT_NE(FieldOf(lines[1], j), Tenths(9000)) << "field " << j;
    }
}

TEST(SemConversion, LargeScaleStopsAt320) {
    // /Z400 on 1000 x 1000 would take 800 columns and 800 rows; 320 of each are
    // written. Column 0 holds 5000 + row, the others 1 + column.
    const std::string in = MakePmb("in.pmb", 1000, 1000, [](int r, int c) {
        return static_cast<int16_t>(c == 0 ? 5000 + r : 1 + c);
    });
    const std::vector<std::string> lines = Convert(in, "/Z400", Messages(1000, 1000, 400));
    EXPECT_EQ(lines[320].substr(0, 9), "000100320");
    EXPECT_EQ(FieldOf(lines[320], 0), Tenths(5000 + 399)); // the 320th row taken
    EXPECT_EQ(FieldOf(lines[1], 319), Tenths(1 + 399));    // the 320th column taken
    EXPECT_EQ(FieldOf(lines[1], 318), Tenths(1 + 398));
}

TEST(SemConversion, ShortInputReadsAsNoData) {
    const std::string in = MakePmb("in.pmb", 5, 5, Small, 7);
    // Converted as before; the note and the status say that heights were missing.
    const std::vector<std::string> lines = Convert(in, "", Messages(5, 5, 320), 1);
    EXPECT_EQ(FieldOf(lines[2], 1), Tenths(Small(1, 1)));
    EXPECT_EQ(FieldOf(lines[2], 2), "-9999");
    EXPECT_EQ(FieldOf(lines[5], 4), "-9999");
}

TEST(SemConversion, Failures) {
    const std::string in = MakePmb("in.pmb", 300, 200, Small);
    const std::string tooWide = MakePmb("wide.pmb", 65536 + 10, 2, Small);
    const std::string tooHigh = MakePmb("high.pmb", 10, 65536 * 3, Small);
    const std::string sizeLines = "ファイルサイズ:  300 ×  200 \n圧縮スケール:   320 ： 320 \n";
    const std::string offsetError = "オフセット値が異常です\n";
    enum class Left { Nothing, Empty };
    struct Case {
        std::string what, arguments, out;
        Left left;
    } cases[] = {
        {"missing input", LocalName("absent.pmb") + " OUT", "ファイルが見つかりません\n",
         Left::Nothing},
        {"output in a missing folder", in + " " + LocalName("nofolder") + "/x.sem",
         "書き込みファイルが作れません\n", Left::Nothing},
        {"W of 65536 or more", tooWide + " OUT", "データファイルが大きすぎます\n", Left::Empty},
        {"H of 65536 or more", tooHigh + " OUT /Z0", "データファイルが大きすぎます\n", Left::Empty},
        {"X at the width", in + " OUT /X300", sizeLines + offsetError, Left::Empty},
        {"Y at the height", in + " OUT /Y200", sizeLines + offsetError, Left::Empty},
        // 300 - (-32768) wraps to a negative 16-bit difference.
        {"X wrapping", in + " OUT /X-32768", sizeLines + offsetError, Left::Empty},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = LocalName("out.sem");
        std::filesystem::remove(LocalPath(out));
        const size_t at = c.arguments.find("OUT");
        if (at != std::string::npos) {
            c.arguments.replace(at, 3, out);
        }
        const CommandResult result = Gridconv(c.arguments);
        EXPECT_NE(result.status, 0);
        EXPECT_EQ(result.out, c.out);
        if (c.left == Left::Nothing) {
            EXPECT_FALSE(std::filesystem::exists(LocalPath(out)));
        } else {
            EXPECT_TRUE(std::filesystem::exists(LocalPath(out)));
            EXPECT_EQ(ReadFile(LocalPath(out)), "");
        }
    }
}

} // namespace
