// Every failure and misuse of terrview and gridconv that the port explains,
// run on the real binaries: standard output stays the original programs',
// the note on standard error names the file and the reason, the exit status
// follows the convention (1 a failure of the work, 2 a misuse of the command
// line, a note alone changes none); and with standard error on a terminal the
// note stands on a line of its own and ends with a line end, so the prompt
// does not land on a message.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_maps.h"

namespace {

struct Case {
    std::string what;
    std::string command; // run in the folder of the files below
    int status;
    // Standard output, and standard error before the first note: given, or
    // those of the reference command (the same run without the misused word).
    std::string out;
    std::string before;
    std::string reference;
    std::vector<std::string> words; // in the notes, in this order
};

class FailureNotes : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = WorkPath("files");
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ + "/folder.sem");
        MeshMapLayout map;
        map.size = 80;
        WriteFile(folder_ + "/map.sem", MeshMapText(map));
        map.secondCount = 81;
        WriteFile(folder_ + "/unequal.sem", MeshMapText(map));
        map.secondCount = -1;
        map.size = 79;
        WriteFile(folder_ + "/small.sem", MeshMapText(map));
        map.size = 80;
        map.lat2[1] = 0;
        map.lat2[2] = 0; // corner 2 at the latitude of corner 1
        WriteFile(folder_ + "/flat.sem", MeshMapText(map));
        WriteFile(folder_ + "/empty.sem", "");
        WriteFile(folder_ + "/notes.txt", "a shopping list\nbread\n");
        WriteFile(folder_ + "/program.sem", std::string("\x7f"
                                                        "ELF\x02\x01\x01",
                                                        7) +
                                                std::string(40, '\0') + "\n");
        PmbLayout pmb;
        // Large enough that no window of the cases below reaches beyond it.
        pmb.width = 330;
        pmb.height = 330;
        pmb.words.assign(330 * 330, 100);
        WriteFile(folder_ + "/in.pmb", PmbBytes(pmb));
        std::filesystem::create_symlink("/dev/full", folder_ + "/full.sem");
    }

    CommandResult Run(const std::string& command) {
        return RunCommand("cd '" + folder_ + "' && env -u DISPLAY -u WAYLAND_DISPLAY " + command);
    }

    CommandResult RunOnTerminalHere(const std::string& command) {
        return RunOnTerminal("cd '" + folder_ + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                             command);
    }

    std::string folder_;
};

const std::string Terrview = std::string("'") + TERRVIEW_BIN + "'";
const std::string Gridconv = std::string("'") + GRIDCONV_BIN + "'";
const std::string Run1 = " --headless --frames 1";
const std::string Loading = "\nLOADING MAPFILE...\n";
const std::string SizeLine = "ファイルサイズ:  330 ×  330 \n";
const std::string EmptySummary = "左上絶対座標　:        0 ,        0 \n"
                                 "右下絶対座標　:        0 ,        0 \n"
                                 "メッシュ大きさ:        0\n"
                                 "ファイルサイズ:    0 ×    0 \n"
                                 "読み出し中・・・\n"
                                 "最高高度:     0 ｍ\n"
                                 "最低高度: 32767 ｍ\n";

TEST_F(FailureNotes, SayWhatAndWhyWithTheOriginalOutputUnchanged) {
    // clang-format off
    const std::vector<Case> cases = {
        // terrview
        {"no argument", Terrview, 2, "MEM SEM TEM ファイルを指定してください\n", "", "",
         {"terrview: usage: terrview MAPFILE [/pPALETTE] [/b] [/s] [options]", "try --help"}},
        {"missing map", Terrview + " nosuch.sem" + Run1, 1, "", "[nosuch.sem] Not Found", "",
         {"cannot open the map file nosuch.sem: No such file or directory"}},
        {"a switch in first place is the map path", Terrview + " -S" + Run1, 1, "",
         "[-S] Not Found", "", {"cannot open the map file -S: No such file or directory"}},
        {"a folder", Terrview + " folder.sem" + Run1, 1, Loading, " Error data!!!", "",
         {"cannot load the map file folder.sem: Is a directory"}},
        {"an empty file", Terrview + " empty.sem" + Run1, 1, Loading, " Error data!!!", "",
         {"cannot load the map file empty.sem: it is empty"}},
        {"a binary file", Terrview + " program.sem" + Run1, 1, Loading, " Error data!!!", "",
         {"program.sem: it is no text file (byte 0x7F in column 1 of line 1)"}},
        {"a text file of another kind", Terrview + " notes.txt" + Run1, 1, Loading,
         " Error data!!!", "",
         {"notes.txt: line 1 has 15 characters, too few for a mesh map header", "columns 24-29"}},
        {"counts that differ", Terrview + " unequal.sem" + Run1, 1, Loading, " Error data!!!", "",
         {"unequal.sem: line 1: the row count 80 (columns 24-26) and the column count 81 (27-29) "
          "differ"}},
        {"a grid too small", Terrview + " small.sem" + Run1, 1, Loading, " Error data!!!", "",
         {"small.sem: line 1: a grid of 79 x 79 points (columns 24-29) is outside 80 x 80 to "
          "801 x 801"}},
        {"corners at one latitude", Terrview + " flat.sem" + Run1, 1,
         Loading + "\nMap size =  80 * 80\n0 m * 0 mesh\n", " Error data!!!", "",
         {"flat.sem: line 1: corners 1 and 2 lie at the same latitude (columns 30-36 and 44-50)",
          "no north-south extent"}},
        {"an unknown switch", Terrview + " map.sem /x -Q9" + Run1, 0, "", "",
         Terrview + " map.sem" + Run1,
         {"terrview: switch /x ignored: the switches are /pPALETTE, /b and /s",
          "terrview: switch -Q9 ignored"}},
        {"a word that is no switch", Terrview + " map.sem palette.txt" + Run1, 0, "", "",
         Terrview + " map.sem" + Run1,
         {"terrview: palette.txt ignored: the map file is the first argument, and switches begin "
          "with / or -"}},
        // gridconv
        {"gridconv without a file name", Gridconv, 2, GridconvUsage, "", "",
         {"gridconv: usage: gridconv PMBFILE [OUTFILE]", "(try --help)",
          "gridconv: With PMBFILE alone, prints a summary of the PMB file"}},
        {"a missing input", Gridconv + " nosuch.pmb", 1, "ファイルが見つかりません\n", "", "",
         {"gridconv: cannot open nosuch.pmb: No such file or directory"}},
        {"a missing input to convert", Gridconv + " nosuch.pmb out.sem", 1,
         "ファイルが見つかりません\n", "", "",
         {"gridconv: cannot open nosuch.pmb: No such file or directory"}},
        // The read fails as the end of the file does: the summary of no bytes.
        {"a folder as the input", Gridconv + " folder.sem", 1, EmptySummary, "", "",
         {"gridconv: cannot read folder.sem: Is a directory"}},
        {"an output in no folder", Gridconv + " in.pmb nodir/out.sem", 1,
         "書き込みファイルが作れません\n", "", "",
         {"gridconv: cannot create nodir/out.sem: No such file or directory"}},
        {"the input as the output", Gridconv + " in.pmb ./in.pmb", 1,
         "書き込みファイルが作れません\n", "", "", {"gridconv: ./in.pmb is the input file itself"}},
        {"a full disk", Gridconv + " in.pmb full.sem /T", 1,
         SizeLine + "変換中・・・\n書き込みファイルに書けません\n", "", "",
         {"gridconv: cannot write full.sem: No space left on device"}},
        {"an unknown switch letter", Gridconv + " in.pmb out.sem /Q5", 0, "", "",
         Gridconv + " in.pmb out.sem",
         {"gridconv: switch /Q5 ignored: the switches are /Xn, /Yn and /Zn"}},
        {"a number that does not read", Gridconv + " in.pmb out.sem /Xabc", 0, "", "",
         Gridconv + " in.pmb out.sem /X0",
         {"gridconv: /Xabc: \"abc\" is no number, /X taken as 0"}},
        {"characters after the number", Gridconv + " in.pmb out.sem /X5Y3", 0, "", "",
         Gridconv + " in.pmb out.sem /X5", {"gridconv: /X5Y3: \"Y3\" ignored"}},
        {"a number beyond 16 bits", Gridconv + " in.pmb out.sem /Y65541", 0, "", "",
         Gridconv + " in.pmb out.sem /Y5",
         {"gridconv: /Y65541: the number of /Y does not fit in 16 bits and is taken as 5"}},
        {"--help among other words", Gridconv + " in.pmb --help", 0, "", "", Gridconv + " in.pmb",
         {"gridconv: --help ignored: --help and --version count only as the sole argument"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what + ": " + c.command);
        std::string out = c.out;
        std::string before = c.before;
        if (!c.reference.empty()) {
            const CommandResult reference = Run(c.reference);
            out = reference.out;
            before = reference.err;
        }
        const std::string program = c.command == Gridconv || c.command.rfind(Gridconv + " ", 0) == 0
                                        ? "gridconv: "
                                        : "terrview: ";
        const CommandResult r = Run(c.command);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, out);
        // The notes follow whatever the program wrote to standard error, on a
        // line of their own, and each is one line.
        const size_t note = r.err.find(program);
        ASSERT_NE(note, std::string::npos) << r.err;
        const bool midLine = !before.empty() && before.back() != '\n';
        EXPECT_EQ(r.err.substr(0, note), before + (midLine ? "\n" : "")) << r.err;
        const std::string notes = r.err.substr(note);
        EXPECT_EQ(notes.back(), '\n');
        for (size_t at = 0; at < notes.size(); at = notes.find('\n', at) + 1) {
            EXPECT_EQ(notes.compare(at, program.size(), program), 0) << notes;
        }
        size_t from = 0;
        for (const std::string& word : c.words) {
            const size_t found = notes.find(word, from);
            EXPECT_NE(found, std::string::npos) << "\"" << word << "\" not in: " << notes;
            from = found == std::string::npos ? from : found + word.size();
        }

        // On a terminal (both streams on it): the same status, the note on a
        // line of its own after the original message, a line end at the end.
        const CommandResult shown = RunOnTerminalHere(c.command);
        EXPECT_EQ(shown.status, c.status);
        const size_t shownNote = shown.err.find(program);
        ASSERT_NE(shownNote, std::string::npos) << shown.err;
        EXPECT_TRUE(shownNote == 0 || shown.err.compare(shownNote - 2, 2, "\r\n") == 0)
            << shown.err;
        if (!c.before.empty()) {
            EXPECT_NE(shown.err.find(c.before + "\r\n" + program), std::string::npos) << shown.err;
        }
        EXPECT_GE(shown.err.size(), 2u);
        EXPECT_EQ(shown.err.substr(shown.err.size() - 2), "\r\n") << shown.err;
    }
}

} // namespace
