#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "tests/support/test_maps.h"
#include "viewer/colour/palette.h"
#include "viewer/terrain/height_bands.h"

namespace {

using Entry = std::array<int, 3>;

// Keeps the base colours of each test from reaching the next one.
class PaletteFileTest : public ::testing::Test {
  protected:
    void TearDown() override { Palette = {}; }

    int16_t Load(const std::string& text, const std::string& name = "pal") {
        return LoadPaletteFile(WriteFile(WorkPath(name), text).c_str());
    }

    static Entry EntryAt(int i) {
        return {Palette.BaseColorTable[i][0], Palette.BaseColorTable[i][1],
                Palette.BaseColorTable[i][2]};
    }
};

TEST_F(PaletteFileTest, HeaderWithinTheLimitsIsAccepted) {
    struct Case {
        const char* header;
        int16_t count;
        int16_t shades;
    };
    const Case cases[] = {
        {"240 1\n", 240, 1}, {"16 15\n", 16, 15},  {"  30 8\n", 30, 8},
        {"1,1\n", 1, 1},     {"65537 2\n", 1, 2}, // header numbers are signed 16-bit values
        {"+30 8\n", 30, 8},  {" \t30 8\n", 30, 8}, {"\r5 3\n", 5, 3}, // read as a C integer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        Palette.BaseColorCount = 30;
        Palette.ShadeCount = 8;
        EXPECT_EQ(Load(c.header), 0);
        EXPECT_EQ(Palette.BaseColorCount, c.count);
        EXPECT_EQ(Palette.ShadeCount, c.shades);
    }
}

TEST_F(PaletteFileTest, RejectedHeaderChangesNothing) {
    const char* headers[] = {
        "16 16\n",   "241 1\n", "0 8\n",   "8 0\n", "1 241\n",
        "240 240\n", // the product is not wrapped to 16 bits
        "137 240\n", "-5 8\n",  "G30 8\n", "\n",    "   \n",   "30\n", "30 ; eight\n", "65536 8\n",
    };
    for (const char* header : headers) {
        SCOPED_TRACE(header);
        EXPECT_EQ(Load(std::string(header) + "\n1 2 3\n"), -1);
        EXPECT_EQ(Palette.BaseColorCount, 30);
        EXPECT_EQ(Palette.ShadeCount, 8);
        EXPECT_EQ(EntryAt(0), (Entry{58, 10, 10}));
    }
}

TEST_F(PaletteFileTest, FileWithoutHeaderIsRejected) {
    EXPECT_EQ(LoadPaletteFile(WorkPath("missing").c_str()), -1);
    EXPECT_EQ(Load(""), -1);
    EXPECT_EQ(Load("; only\n  ; comments\n;"), -1);
    EXPECT_EQ(Palette.BaseColorCount, 30);
    EXPECT_EQ(Palette.ShadeCount, 8);
}

TEST_F(PaletteFileTest, CommentRulesDifferBetweenTheSections) {
    // Spaces before ";" still make a comment in the header section; in the
    // colour section only a ";" in the very first column does.
    ASSERT_EQ(Load("; palette\n   ; indented comment\n2 4\n;9 9 9\n ;1 2 3\n4 5 6\n"), 0);
    EXPECT_EQ(Palette.BaseColorCount, 2);
    EXPECT_EQ(Palette.ShadeCount, 4);
    EXPECT_EQ(EntryAt(0), (Entry{1, 2, 3}));
    EXPECT_EQ(EntryAt(1), (Entry{4, 5, 6}));
    EXPECT_EQ(EntryAt(2), (Entry{47, 20, 10}));
}

TEST_F(PaletteFileTest, ColorNumbersAreRunsOfDigits) {
    struct Case {
        const char* line;
        Entry entry;
    };
    const Case cases[] = {
        {"58 10 10\n", {58, 10, 10}},
        {"58,10,10\n", {58, 10, 10}},
        {"G58 R10 B10\n", {58, 10, 10}},
        {"\t58\t10\t10\r\n", {58, 10, 10}},
        {"-58 -10 -10\n", {58, 10, 10}},    // a minus sign only separates
        {"300 256 511\n", {44, 0, 255}},    // the low 8 bits are stored
        {"70000 63 1 2 3\n", {112, 63, 1}}, // numbers after the third are ignored
        {"1.5 7", {1, 5, 7}},               // the last line needs no line end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(Load(std::string("1 8\n") + c.line), 0);
        EXPECT_EQ(EntryAt(0), c.entry);
    }
}

TEST_F(PaletteFileTest, ColorLineWithFewerThanThreeNumbersGivesNoEntry) {
    ASSERT_EQ(Load("3 8\n1 2\n\nnone\n4 5 6\n7 8 9\n"), 0);
    EXPECT_EQ(EntryAt(0), (Entry{4, 5, 6}));
    EXPECT_EQ(EntryAt(1), (Entry{7, 8, 9}));
    EXPECT_EQ(EntryAt(2), (Entry{47, 20, 10}));
}

TEST_F(PaletteFileTest, EntriesNotGivenKeepTheirValues) {
    ASSERT_EQ(Load("30 8\n1 2 3\n5 6 7\n", "first"), 0);
    // A later file overrides an earlier one only where it gives colour lines.
    ASSERT_EQ(Load("12 4\n9 9 9\n", "second"), 0);
    EXPECT_EQ(Palette.BaseColorCount, 12);
    EXPECT_EQ(Palette.ShadeCount, 4);
    EXPECT_EQ(EntryAt(0), (Entry{9, 9, 9}));
    EXPECT_EQ(EntryAt(1), (Entry{5, 6, 7}));
    EXPECT_EQ(EntryAt(29), (Entry{60, 60, 40}));
}

TEST_F(PaletteFileTest, AtMost256ColorLinesAreRead) {
    std::string text = "1 1\n";
    for (int line = 0; line < 300; ++line) {
        text += std::to_string(line % 256) + " " + std::to_string(line / 256) + " 7\n";
    }
    ASSERT_EQ(Load(text), 0);
    EXPECT_EQ(EntryAt(0), (Entry{0, 0, 7}));
    EXPECT_EQ(EntryAt(255), (Entry{255, 0, 7}));
}

TEST_F(PaletteFileTest, LongLinesAreSplitAfter119Characters) {
    // The header comment fills the 119 characters; its rest is the header.
    const std::string comment = ";" + std::string(118, 'x');
    // A colour line whose third number is cut after its first digit: the
    // rest, "9 1 2", is the next colour line.
    const std::string color = "4 5 " + std::string(114, ' ') + "89 1 2\n";
    ASSERT_EQ(Load(comment + "2 8\n" + color), 0);
    EXPECT_EQ(Palette.BaseColorCount, 2);
    EXPECT_EQ(Palette.ShadeCount, 8);
    EXPECT_EQ(EntryAt(0), (Entry{4, 5, 8}));
    EXPECT_EQ(EntryAt(1), (Entry{9, 1, 2}));
}

TEST_F(PaletteFileTest, CrLfCountsAsOneLineEnd) {
    // 118 characters and CR LF fit in one line, so no empty line follows and
    // the header is the next line.
    const std::string comment = ";" + std::string(117, 'x') + "\r\n";
    ASSERT_EQ(Load(comment + "2 5\r\n1 2 3\r\n"), 0);
    EXPECT_EQ(Palette.BaseColorCount, 2);
    EXPECT_EQ(Palette.ShadeCount, 5);
    EXPECT_EQ(EntryAt(0), (Entry{1, 2, 3}));
}

TEST_F(PaletteFileTest, FileIsClosedOnEveryPath) {
    const auto openFiles = [] {
        int n = 0;
        for ([[maybe_unused]] const auto& fd :
             std::filesystem::directory_iterator("/proc/self/fd")) {
            ++n;
        }
        return n;
    };
    const int before = openFiles();
    Load("", "empty");
    Load(";\n", "comments");
    Load("16 16\n", "limits");
    Load("30 8\n1 2 3\n", "accepted");
    std::string full = "1 1\n";
    for (int line = 0; line < 260; ++line) {
        full += "1 2 3\n";
    }
    Load(full, "full");
    EXPECT_EQ(openFiles(), before);
}

} // namespace
