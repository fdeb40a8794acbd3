// The headerless T-mode conversion: all of the input, at the scale 256 or
// decimated, with -1 as height 1.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/converter/gridconv_run.h"

namespace {

// Converts in with /T and the switches; returns the output's lines.
std::vector<std::string> ConvertT(const std::string& in, const std::string& switches,
                                  const std::string& expectedOut) {
    std::vector<std::string> lines = ConvertedLines(in, "/T " + switches, expectedOut);
    EXPECT_EQ(lines.back(), ""); // the last record ends with a line end
    lines.pop_back();
    return lines;
}

std::string DecimatedMessages(int w, int h, int z, int fields, int records) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "ファイルサイズ: %4d × %4d \n圧縮スケール:   256 ： %d \n圧縮変換中・・・\n"
                  "出力ファイルサイズ: %4d × %4d\n",
                  w, h, z, fields, records);
    return text;
}

TEST(TModeConversion, DirectCopyOfTheWholeInput) {
    // Word -1 is height 1 here; 0 is still no data; -7 counts as 7.
    const std::string in = MakePmb("in.pmb", 300, 200, [](int r, int c) {
        const int16_t special[] = {-1, 0, -7, 3776, 12000};
        return r == 0 && c < 5 ? special[c] : static_cast<int16_t>(1 + r + c);
    });
    const std::vector<std::string> lines =
        ConvertT(in, "", "ファイルサイズ:  300 ×  200 \n変換中・・・\n");
    ASSERT_EQ(lines.size(), 200u);
    EXPECT_EQ(lines[0].substr(0, 34), "000000001"
                                      "00010"
                                      "-9999"
                                      "00070"
                                      "37760"
                                      "99990");
    EXPECT_EQ(lines[199].substr(0, 9), "000000200");
    for (const std::string& line : lines) {
        EXPECT_EQ(line.size(), 9u + 300 * 5);
    }
    EXPECT_EQ(FieldOf(lines[199], 299), Tenths(1 + 199 + 299));
}

TEST(TModeConversion, OffsetsPlayNoPartInTheCopy) {
    const std::string in =
        MakePmb("in.pmb", 3, 2, [](int r, int c) { return static_cast<int16_t>(1 + 10 * r + c); });
    // No offset check in this mode, and the whole input is written.
    const std::vector<std::string> lines =
        ConvertT(in, "/X300 /Y-7", "ファイルサイズ:    3 ×    2 \n変換中・・・\n");
    const std::vector<std::string> expected = {"000000001000100002000030",
                                               "000000002001100012000130"};
    EXPECT_EQ(lines, expected);
}

TEST(TModeConversion, Decimation) {
    const auto columnCode = [](int, int c) { return static_cast<int16_t>(1 + c % 9000); };
    const std::string in300 = MakePmb("in300.pmb", 300, 200, columnCode);
    const std::string in1000 = MakePmb("in1000.pmb", 1000, 800, columnCode);
    struct Case {
        std::string in, switches, out;
        size_t records;
        std::vector<int> columns; // the first columns taken
    } cases[] = {
        // /Z100 becomes 320: four of every five, taken, taken, dropped, taken, taken.
        {in300, "/Z100", DecimatedMessages(300, 200, 320, 240, 160), 160, {0, 1, 3, 4, 5, 6, 8}},
        {in300, "/Z512", DecimatedMessages(300, 200, 512, 150, 100), 100, {1, 3, 5, 7}},
        // /Z0: Z is the extent, 1000 columns.
        {in1000, "/Z0", DecimatedMessages(1000, 800, 1000, 256, 205), 205, {1, 5, 9, 13}},
        // The offsets count only through /Z0: extent max(1000 - 500, 800) = 800.
        {in1000, "/X500 /Z0", DecimatedMessages(1000, 800, 800, 320, 256), 256, {1, 4, 7, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in + " " + c.switches);
        const std::vector<std::string> lines = ConvertT(c.in, c.switches, c.out);
        ASSERT_EQ(lines.size(), c.records);
        EXPECT_EQ(lines.back().substr(0, 9), "000000" + std::to_string(c.records));
        for (size_t j = 0; j < c.columns.size(); ++j) {
            EXPECT_EQ(FieldOf(lines[0], static_cast<int>(j)), Tenths(1 + c.columns[j]));
        }
    }
}

TEST(TModeConversion, RecordNumbersAboveNineHundredNinetyNine) {
    const std::string in =
        MakePmb("in.pmb", 1, 1001, [](int r, int) { return static_cast<int16_t>(r + 1); });
    const std::vector<std::string> lines =
        ConvertT(in, "", "ファイルサイズ:    1 × 1001 \n変換中・・・\n");
    ASSERT_EQ(lines.size(), 1001u);
    EXPECT_EQ(lines[998], "000000999"
                          "09990");
    EXPECT_EQ(lines[999], "0000001000" // the label grows to ten characters
                          "10000");
    EXPECT_EQ(lines[1000], "0000001001"
                           "10010");
}

TEST(TModeConversion, TooLargeHeaderLeavesAnEmptyOutput) {
    const std::string in = MakePmb("in.pmb", 7, 65536 + 2, [](int, int) { return int16_t{1}; });
    const std::string out = LocalName("out.tem");
    const CommandResult result = Gridconv(in + " " + out + " /T");
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(result.out, "データファイルが大きすぎます\n");
    EXPECT_EQ(ReadFile(LocalPath(out)), "");
}

} // namespace
