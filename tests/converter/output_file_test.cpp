// The output file of both conversions: a full disk is a failure, and an output
// that is the input's own file is refused before it can empty the input.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/converter/gridconv_run.h"

namespace {

TEST(OutputFile, UnwritableOutputIsAFailure) {
    const std::string in = MakePmb("in.pmb", 300, 200, [](int, int) { return int16_t{5}; });
    // A relative name for /dev/full: a word that starts with "/" is a switch.
    const std::string full = LocalName("full");
    std::filesystem::remove(LocalPath(full));
    std::filesystem::create_symlink("/dev/full", LocalPath(full));
    struct Case {
        std::string switches, out;
    } cases[] = {
        {"", "ファイルサイズ:  300 ×  200 \n圧縮スケール:   320 ： 320 \n変換中・・・\n"
             "書き込みファイルに書けません\n"},
        {"/T", "ファイルサイズ:  300 ×  200 \n変換中・・・\n書き込みファイルに書けません\n"},
        {"/T /Z512", "ファイルサイズ:  300 ×  200 \n圧縮スケール:   256 ： 512 \n"
                     "圧縮変換中・・・\n出力ファイルサイズ:  150 ×  100\n"
                     "書き込みファイルに書けません\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches);
        const CommandResult result = Gridconv(in + " " + full + " " + c.switches);
        EXPECT_NE(result.status, 0);
        EXPECT_EQ(result.out, c.out);
    }
}

TEST(OutputFile, OutputThatIsTheInputIsRefused) {
    const std::string in =
        MakePmb("in.pmb", 30, 20, [](int r, int c) { return static_cast<int16_t>(r * c); });
    const std::string original = ReadFile(LocalPath(in));
    const std::string link = LocalName("link.pmb");
    std::filesystem::remove(LocalPath(link));
    std::filesystem::create_hard_link(LocalPath(in), LocalPath(link));
    const std::string symlink = LocalName("symlink.pmb");
    std::filesystem::remove(LocalPath(symlink));
    std::filesystem::create_symlink(in, LocalPath(symlink));
    const std::string names[] = {
        in,                   // the same name
        "./" + in,            // another spelling
        "../test-work/" + in, // another path
        link,                 // a hard link
        symlink,              // a symbolic link
    };
    for (const std::string& out : names) {
        for (const std::string switches : {"", "/T"}) {
            SCOPED_TRACE(out + " " + switches);
            const CommandResult result = Gridconv(in + " " + out + " " + switches);
            EXPECT_NE(result.status, 0);
            EXPECT_EQ(result.out, "書き込みファイルが作れません\n");
            EXPECT_EQ(ReadFile(LocalPath(in)), original);
        }
    }
    // A copy is another file and is written over.
    const std::string copy = LocalName("copy.pmb");
    WriteFile(LocalPath(copy), original);
    EXPECT_EQ(Gridconv(in + " " + copy).status, 0);
    EXPECT_NE(ReadFile(LocalPath(copy)), original);
}

} // namespace
