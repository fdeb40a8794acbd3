// Inputs shorter than their header claims. The summary and the SEM conversion
// read the missing words as -1, as they always did, and give the same bytes as
// before without looping over words that are not there; they add a note and
// end with status 1. T-mode, which would write a field for every claimed word,
// refuses such an input before anything is written.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/converter/gridconv_run.h"

namespace {

// A header that claims 32767 x 32767 heights, with corner fields and mesh size 50.
PmbLayout HugeClaim() {
    PmbLayout layout;
    layout.width = 32767;
    layout.height = 32767;
    layout.upperLeft[0] = 123456;
    layout.upperLeft[1] = 654321;
    layout.lowerRight[0] = 0xFFFFFF;
    layout.lowerRight[1] = 7;
    return layout;
}

std::string ConversionLines(int z) {
    return "ファイルサイズ: 32767 × 32767 \n圧縮スケール:   320 ： " + std::to_string(z) +
           " \n変換中・・・\n";
}

std::string SummaryLines(int mesh, int highest, int lowest) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "左上絶対座標　:   123456 ,   654321 \n右下絶対座標　: 16777215 ,        7 \n"
                  "メッシュ大きさ: %8d\nファイルサイズ: 32767 × 32767 \n読み出し中・・・\n"
                  "最高高度: %5d ｍ\n最低高度: %5d ｍ\n",
                  mesh, highest, lowest);
    return text;
}

std::string ShortNote(const std::string& in, long long has, const std::string& consequence) {
    return "gridconv: " + in + ": 32767 x 32767 heights need 2147352668 bytes, the file has " +
           std::to_string(has) + ": it is probably no PMB file; " + consequence + "\n";
}

double SecondsOf(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(ShortInput, HugeClaimGivesTheBytesOfBeforeQuickly) {
    // 86 bytes: the header up to H, the mesh size missing. 97 bytes: the whole
    // header, the words 100, -5, 7 and half a word (200).
    const std::string in86 = LocalName("claim86.pmb");
    WriteFile(LocalPath(in86), PmbBytes(HugeClaim()).substr(0, 86));
    PmbLayout with = HugeClaim();
    with.words = {100, -5, 7};
    const std::string in97 = LocalName("claim97.pmb");
    WriteFile(LocalPath(in97), PmbBytes(with) + "\xC8");

    // Standard output and the digests of the files that the byte-at-a-time
    // reader of before wrote, in 3 to 14 s each.
    const std::string noData = "119539b5588fcc114d20f5613992d40162f4e9e1faf73df564226e22b0092203";
    struct Case {
        std::string in, switches, out, digest;
    } cases[] = {
        {in86, "", SummaryLines(0, 0, 32767), ""},
        {in86, "/Z0", ConversionLines(32767), noData},
        {in86, "/Y32766", ConversionLines(320), noData},
        {in86, "/Z400 /X100 /Y50", ConversionLines(400), noData},
        // About 27 rows taken from the last 2767, then padding records.
        {in86, "/Z32767 /Y30000 /X5", ConversionLines(32767),
         "84b6575cc17884d99c2c5f424ec613dce4bdaa09e423ad3ed95c8008daf5b867"},
        {in97, "", SummaryLines(50, 200, 3), ""},
        {in97, "/Z320", ConversionLines(320),
         "c3c9a12e779fa9a7fc24d45762243b9199b0fa4b8dbd311a4f71fbd1e4e5ec1e"},
        {in97, "/Z400", ConversionLines(400),
         "cf8d70dceb8afc1b27dec2264b2f26ab064407be2678a3be1b1e64c3ca2be0b2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in + " " + c.switches);
        const bool summary = c.digest.empty();
        const std::string out = LocalName("out.sem");
        CommandResult result;
        const double seconds = SecondsOf(
            [&] { result = Gridconv(c.in + (summary ? "" : " " + out + " " + c.switches)); });
        EXPECT_LT(seconds, 1.0);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, c.out);
        // First the note on the size; one on the window may follow.
        const std::string note =
            ShortNote(c.in, c.in == in86 ? 86 : 97, "the missing heights read as no data");
        EXPECT_EQ(result.err.substr(0, note.size()), note);
        if (!summary) {
            EXPECT_EQ(Sha256Of(LocalPath(out)), c.digest);
        }
    }
}

TEST(ShortInput, TModeRefusesWithNothingWritten) {
    const std::string huge = LocalName("claim86.pmb");
    WriteFile(LocalPath(huge), PmbBytes(HugeClaim()).substr(0, 86));
    const std::string small = MakePmb(
        "small.pmb", 4, 2, [](int, int) { return int16_t{50}; }, 5);
    struct Case {
        std::string in, switches, sizeLine;
    } cases[] = {
        {huge, "/T", "ファイルサイズ: 32767 × 32767 \n"},
        {huge, "/T /Z0", "ファイルサイズ: 32767 × 32767 \n"},
        {small, "/T", "ファイルサイズ:    4 ×    2 \n"},
        {small, "/T /Z512", "ファイルサイズ:    4 ×    2 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in + " " + c.switches);
        for (const bool existing : {false, true}) {
            const std::string out = LocalName("out.tem");
            std::filesystem::remove(LocalPath(out));
            if (existing) {
                WriteFile(LocalPath(out), "earlier output\r\n");
            }
            CommandResult result;
            const double seconds =
                SecondsOf([&] { result = Gridconv(c.in + " " + out + " " + c.switches); });
            EXPECT_LT(seconds, 1.0);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, c.sizeLine);
            EXPECT_NE(result.err.find(": it is probably no PMB file; T-mode converts whole "
                                      "files only, nothing written\n"),
                      std::string::npos)
                << result.err;
            if (existing) {
                EXPECT_EQ(ReadFile(LocalPath(out)), "earlier output\r\n");
            } else {
                EXPECT_FALSE(std::filesystem::exists(LocalPath(out)));
            }
        }
    }
    EXPECT_EQ(Gridconv(huge + " " + LocalName("out.tem") + " /T").err,
              ShortNote(huge, 86, "T-mode converts whole files only, nothing written"));

    // From a pipe the size is not known beforehand: the run stops where the
    // input ends, and the output is not written either.
    const std::string pipe = LocalName("stdin.pmb");
    std::filesystem::remove(LocalPath(pipe));
    std::filesystem::create_symlink("/dev/stdin", LocalPath(pipe));
    for (const std::string switches : {"/T", "/T /Z512"}) {
        SCOPED_TRACE("pipe " + switches);
        const std::string out = LocalName("out.tem");
        std::filesystem::remove(LocalPath(out));
        const CommandResult result =
            RunCommand("cd '" + std::string(TEST_WORK_DIR) + "' && cat " + small + " | '" +
                       GRIDCONV_BIN + "' " + pipe + " " + out + " " + switches);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "gridconv: " + pipe +
                                  ": the input ended before its 4 x 2 heights: it is probably no "
                                  "PMB file; T-mode converts whole files only, nothing written\n");
        EXPECT_FALSE(std::filesystem::exists(LocalPath(out)));
    }
}

// T-mode from a stream, whose length cannot be measured first: a header that
// claims more than 2^26 heights is refused before anything is written (an
// endless stream behind a forged header would write gigabytes); a smaller
// claim converts as from a file.
TEST(ShortInput, TModeFromAStreamIsBounded) {
    const std::string pipe = LocalName("in.pipe");
    std::filesystem::remove(LocalPath(pipe));
    std::filesystem::create_symlink("/dev/stdin", LocalPath(pipe));
    const struct {
        uint32_t width, height;
        bool refused;
    } cases[] = {{30000, 30000, true}, {8193, 8192, true}, {40, 30, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        PmbLayout layout;
        layout.width = c.width;
        layout.height = c.height;
        if (!c.refused) {
            layout.words.assign(c.width * c.height, 7);
        }
        const std::string in = LocalName("stream.pmb");
        WriteFile(LocalPath(in), PmbBytes(layout));
        const std::string out = LocalName("stream.out");
        std::filesystem::remove(LocalPath(out));
        // Behind the header, more zeros than the claim of the refused cases
        // could take in seconds.
        const CommandResult r = RunCommand("cd '" + std::string(TEST_WORK_DIR) + "' && (cat " + in +
                                           "; head -c 1000000 /dev/zero) | '" + GRIDCONV_BIN +
                                           "' " + pipe + " " + out + " /T");
        EXPECT_EQ(r.status, c.refused ? 1 : 0) << r.err;
        EXPECT_EQ(std::filesystem::exists(LocalPath(out)), !c.refused);
        EXPECT_EQ(r.err.find("heights from a stream are more than") != std::string::npos, c.refused)
            << r.err;
    }
}

} // namespace
