// The summary of one PMB file: header fields, grid size, highest and lowest height.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/converter/gridconv_run.h"

namespace {

// Builds the whole expected standard output for the table-driven tests, so a missing, extra or
// reordered line fails the comparison. The field widths are minimums: 50 is padded to eight
// characters, while a width of -25536 overruns its four and shifts the rest of that line.
std::string SummaryText(long ul0, long ul1, long lr0, long lr1, long mesh, int w, int h, int max,
                        int min) {
    char text[1024];
    std::snprintf(text, sizeof text,
                  "左上絶対座標　: %8ld , %8ld \n右下絶対座標　: %8ld , %8ld \n"
                  "メッシュ大きさ: %8ld\nファイルサイズ: %4d × %4d \n読み出し中・・・\n"
                  "最高高度: %5d ｍ\n最低高度: %5d ｍ\n",
                  ul0, ul1, lr0, lr1, mesh, w, h, max, min);
    return text;
}

TEST(PmbSummary, HeaderFieldsExactly) {
    PmbLayout layout;
    layout.width = 300;
    layout.height = 200;
    layout.upperLeft[0] = 123456; // bytes 0x40, 0xE2, 0x01
    layout.upperLeft[1] = 0xFFFFFF;
    layout.lowerRight[0] = 7;
    layout.lowerRight[1] = 9999999;
    layout.mesh = 50;
    layout.words.assign(300 * 200, 10);
    const std::string in = LocalName("in.pmb");
    WriteFile(LocalPath(in), PmbBytes(layout));
    const std::string bytes = ReadFile(LocalPath(in));
    // 123456 is 0x01E240, stored low byte first from offset 69. Checking this before the converter
    // runs keeps a wrongly built input from looking like a reader error.
    ASSERT_EQ(bytes.substr(69, 3), std::string("\x40\xE2\x01"));

    const CommandResult result = Gridconv(in);
    EXPECT_EQ(result.status, 0);
    // Spelled out instead of calling SummaryText, so that a mistake in that helper's format cannot
    // hide here. 16777215 is 0xFFFFFF, the largest three-byte value, and must not come out as -1.
    EXPECT_EQ(result.out, "左上絶対座標　:   123456 , 16777215 \n"
                          "右下絶対座標　:        7 ,  9999999 \n"
                          "メッシュ大きさ:       50\n"
                          "ファイルサイズ:  300 ×  200 \n"
                          "読み出し中・・・\n"
                          "最高高度:    10 ｍ\n"
                          "最低高度:    10 ｍ\n");
}

// Negative words other than -1 count as -v - 2 in the summary: -5 gives 5 - 2 = 3. The conversions
// take -v instead, so these numbers do not carry over. With no height counted, the results stay at
// 0 and 32767.
TEST(PmbSummary, HighestAndLowest) {
    struct Case {
        const char* what;
        std::vector<int16_t> words;
        int max, min;
        int status = 0;
    } cases[] = {
        {"all no data", {-1, -1, -1, -1}, 0, 32767},
        {"-5 counts as 3, -1 skipped", {100, -1, -5, 2}, 100, 2},
        {"-2 counts as 0", {-2, 50, 60, 70}, 70, 0},
        {"-32768 counts as 32766", {-32768, 5, 6, 7}, 32766, 5},
        {"short file: missing words skipped, status 1", {40, 30}, 40, 30, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PmbLayout layout;
        layout.width = 2;
        layout.height = 2;
        layout.words = c.words;
        const std::string in = LocalName("in.pmb");
        WriteFile(LocalPath(in), PmbBytes(layout));
        const CommandResult result = Gridconv(in);
        EXPECT_EQ(result.status, c.status);
        // The corners and the mesh size are left at PmbLayout's defaults, which this line expects
        // to be 0 and 50.
        EXPECT_EQ(result.out, SummaryText(0, 0, 0, 0, 50, 2, 2, c.max, c.min));
    }
}

// These cases hold raw bytes because a cut header or half a word cannot be described by a
// PmbLayout. In the last one 40000 - 65536 = -25536; such a width claims no heights, so the status
// stays 0.
TEST(PmbSummary, ShortAndOddFiles) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string out;
        int status; // 1 when the file is shorter than its header claims
    } cases[] = {
        // Bytes 84.. missing: H and the mesh size read as 0, W as what is there.
        {"shorter than the header", PmbBytes({300, 200, {5, 6}, {7, 8}, 50, {}}).substr(0, 84),
         SummaryText(5, 6, 7, 8, 0, 300, 0, 0, 32767), 1},
        {"empty file", "", SummaryText(0, 0, 0, 0, 0, 0, 0, 0, 32767), 1},
        // A last word of one byte reads as that byte alone: 200.
        {"half a word at the end", PmbBytes({2, 1, {0, 0}, {0, 0}, 50, {100}}) + "\xC8",
         SummaryText(0, 0, 0, 0, 50, 2, 1, 200, 100), 1},
        // W of 40000 is negative in 16 bits: no word is read.
        {"width of 32768 or more", PmbBytes({40000, 2, {0, 0}, {0, 0}, 50, {9, 9}}),
         SummaryText(0, 0, 0, 0, 50, -25536, 2, 0, 32767), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string in = LocalName("in.pmb");
        WriteFile(LocalPath(in), c.bytes);
        const CommandResult result = Gridconv(in);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
    }
}

TEST(PmbSummary, MissingFile) {
    const CommandResult result = Gridconv(LocalName("absent.pmb"));
    EXPECT_NE(result.status, 0);
    // The message goes to standard output and stands alone, with no summary line around it.
    EXPECT_EQ(result.out, "ファイルが見つかりません\n");
}

} // namespace
