// The command line: switches read from the end, their letters and numbers, the
// dispatch by the number of file names, the usage text and the port's options.
#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/converter/gridconv_run.h"

namespace {

const std::string Usage = GridconvUsage;

// A 40 x 40 input whose height tells its cell: 1 + 100 * row + column.
int16_t CellCode(int r, int c) {
    return static_cast<int16_t>(1 + 100 * r + c);
}

struct Window {
    int x = 0;
    int y = 0;
};

// The offsets a direct copy used, from the first field that holds input data.
Window WindowOf(const std::string& semText) {
    const std::vector<std::string> lines = CrLfLines(semText);
    for (size_t n = 1; n < lines.size(); ++n) {
        for (int j = 0; j < 320; ++j) {
            const std::string field = FieldOf(lines[n], j);
            if (field != "-9999") {
                const int h = std::stoi(field) / 10 - 1;
                return {h % 100 - j, h / 100 - static_cast<int>(n - 1)};
            }
        }
    }
    ADD_FAILURE() << "no input data in the output";
    return {};
}

std::string ConversionLines(int scale) {
    return "ファイルサイズ:   40 ×   40 \n圧縮スケール:   320 ： " + std::to_string(scale) +
           " \n変換中・・・\n";
}

TEST(CommandLine, SwitchLettersAndOffsets) {
    const std::string in = MakePmb("in.pmb", 40, 40, CellCode);
    struct Case {
        std::string switches;
        int x, y;
    } cases[] = {
        {"", 0, 0},
        {"/x10 /y-5", 10, -5}, // lower case counts as upper case
        {"-X10 -Y3", 10, 3},
        {"/XY5", 0, 5},         // X then Y on one cursor; the X number reads "Y5" as 0
        {"/Xy5", 0, 0},         // only the first letter is raised to upper case
        {"/X5Y3", 5, 0},        // the cursor does not pass the number
        {"/H9 /H /Q7 /", 0, 0}, // accepted or ignored, no effect
        {"/X3 /X7", 3, 0},      // read from the end: the leftmost word wins
        {"'/X \t+4'", 4, 0},    // spaces and tabs, then one sign
        {"/X--4", 0, 0},        // a second sign is no digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches);
        const std::string out = LocalName("out.sem");
        const CommandResult result = Gridconv(in + " " + out + " " + c.switches);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, ConversionLines(320));
        const Window window = WindowOf(ReadFile(LocalPath(out)));
        EXPECT_EQ(window.x, c.x);
        EXPECT_EQ(window.y, c.y);
    }
}

TEST(CommandLine, CompressionScaleRules) {
    const std::string in = MakePmb("in.pmb", 40, 40, CellCode);
    struct Case {
        std::string switches;
        int scale;      // as the scale line shows it
        int status = 0; // 1: the scale takes no cell of the input
    } cases[] = {
        {"", 320}, // the default 256 is raised by the conversion
        {"/Z100", 320},
        {"/Z-5", 320},
        {"/Z320", 320},
        {"/Z640", 640},
        {"/Z0", 320},        // the extent, 40, then raised
        {"/Z0 /X-400", 440}, // the extent 40 + 400 columns
        {"/z400 /Z640", 400},
        {"/Z70000", 4464},     // 70000 wraps to 4464 in 16 bits
        {"/Z-65000", 536},     // -65000 wraps to 536, which stands
        {"/Z32767", 32767, 1}, // the first cell taken would be the 52nd
        {"/Z32768", 320},      // wraps to -32768, below 320
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches);
        const CommandResult result = Gridconv(in + " " + LocalName("out.sem") + " " + c.switches);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, ConversionLines(c.scale));
    }
}

TEST(CommandLine, TSwitchSelectsTMode) {
    const std::string in = MakePmb("in.pmb", 40, 40, CellCode);
    const std::string tmode = "ファイルサイズ:   40 ×   40 \n変換中・・・\n";
    struct Case {
        std::string switches;
        std::string out;
    } cases[] = {
        {"/T", tmode},
        {"/t5", tmode},
        {"/T0", tmode},
        {"/T-1", ConversionLines(320)},
        {"/T /T-1", tmode}, // the leftmost word is read last
        {"/T-1 /T", ConversionLines(320)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches);
        const CommandResult result = Gridconv(in + " " + LocalName("out") + " " + c.switches);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, c.out);
    }
}

TEST(CommandLine, DispatchByNumberOfFileNames) {
    const std::string in = MakePmb("in.pmb", 40, 40, CellCode);
    const std::string out = LocalName("out.sem");
    const std::string summary = Gridconv(in).out;
    ASSERT_NE(summary.find("最高高度:  3940 ｍ\n"), std::string::npos) << summary;
    const std::string UsageNotes =
        "gridconv: usage: gridconv PMBFILE [OUTFILE] [/Xn] [/Yn] [/Zn] [/Tn] [/Hn] (try --help)\n"
        "gridconv: With PMBFILE alone, prints a summary of the PMB file: its corners and mesh "
        "size, its grid size, its highest and lowest height. With OUTFILE too, converts it into "
        "a SEM mesh map file of 320 x 320 points for terrview.\n";
    const std::string afterNames = "gridconv: 3 file names, nothing done: a switch stands before "
                                   "the last file name; switches go last, after the file names\n";
    // Standard output is what it always was; the port adds the notes and the
    // status 2 where the command line cannot mean what it says.
    struct Case {
        std::string arguments;
        std::string out;
        int status;
        std::string err;
    } cases[] = {
        {"", Usage, 2, UsageNotes},
        {"/Z400 /T -X5", Usage, 2, UsageNotes}, // only switches
        {in + " /Z400 /X5 /T", summary, 0, ""}, // one file: the switches change nothing
        // A port option that is not alone is a switch word.
        {in + " --version", summary, 0,
         "gridconv: --version ignored: --help and --version count only as the sole argument\n"},
        {in + " /X10 " + out, "", 2, afterNames},
        {in + " " + out + " " + out, "", 2,
         "gridconv: 3 file names, nothing done: give the PMB file, the output file, then the "
         "switches\n"},
        // An absolute path behind the file names is a switch: here the summary
        // is made instead of a conversion.
        {in + " /tmp/x.sem", summary, 2,
         "gridconv: /tmp/x.sem was taken as a switch: name files by relative paths (" +
             std::filesystem::path("/tmp/x.sem").lexically_relative(TEST_WORK_DIR).string() +
             ")\n"},
        {"/maps/in.pmb", Usage, 2,
         "gridconv: /maps/in.pmb was taken as a switch: name files by relative paths (" +
             std::filesystem::path("/maps/in.pmb").lexically_relative(TEST_WORK_DIR).string() +
             ")\n" + UsageNotes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::filesystem::remove(LocalPath(out));
        const CommandResult result = Gridconv(c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        // Three names create nothing.
        if (c.out.empty()) {
            EXPECT_FALSE(std::filesystem::exists(LocalPath(out)));
        }
    }
}

TEST(CommandLine, WindowOutsideTheInputIsNoted) {
    const std::string in = MakePmb("in.pmb", 300, 200, CellCode);
    const std::string in1000 = MakePmb("in1000.pmb", 1000, 800, CellCode);
    struct Case {
        std::string in, switches;
        int status;
        std::string err; // after "gridconv: the window at "
    } cases[] = {
        {in, "/X-10", 0,
         "/X-10 /Y0 (scale 320 : 320) lies partly outside the 300 x 200 input: 20 of the 320 "
         "columns and 120 of the 320 rows get no data"},
        {in, "/X-320 /Y-120", 1,
         "/X-320 /Y-120 (scale 320 : 320) lies wholly outside the 300 x 200 input: 320 of the 320 "
         "columns and 120 of the 320 rows get no data"},
        {in1000, "/Z0", 0,
         "/X0 /Y0 (scale 320 : 1000) lies partly outside the 1000 x 800 input: 64 of the 320 rows "
         "get no data"},
        {in1000, "/Z2000 /Y-4000", 1,
         "/X0 /Y-4000 (scale 320 : 2000) lies wholly outside the 1000 x 800 input: 160 of the 320 "
         "columns and 320 of the 320 rows get no data"},
        {in1000, "/X100 /Y100", 0, ""},
        {in1000, "/Z400 /X200", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in + " " + c.switches);
        const CommandResult result = Gridconv(c.in + " " + LocalName("out.sem") + " " + c.switches);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err.empty() ? "" : "gridconv: the window at " + c.err + "\n");
    }
}

TEST(CommandLine, HelpAndVersionAlone) {
    const CommandResult help = Gridconv("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.substr(0, Usage.size()), Usage);
    // Then the English text, with the switches the usage leaves out.
    EXPECT_EQ(help.out.substr(Usage.size(), 8), "\nusage: ");
    for (const char* name : {"/Tn", "/Hn", "--help, --version"}) {
        EXPECT_NE(help.out.find(std::string("\n  ") + name + "  "), std::string::npos) << name;
    }

    const CommandResult version = Gridconv("--version");
    EXPECT_EQ(version.status, 0);
    // "gridconv" and a version of three numbers.
    const std::string prefix = "gridconv ";
    ASSERT_GT(version.out.size(), prefix.size() + 1);
    EXPECT_EQ(version.out.substr(0, prefix.size()), prefix);
    EXPECT_EQ(version.out.back(), '\n');
    const std::string number =
        version.out.substr(prefix.size(), version.out.size() - prefix.size() - 1);
    EXPECT_EQ(number.find_first_not_of("0123456789."), std::string::npos) << number;
    EXPECT_EQ(std::count(number.begin(), number.end(), '.'), 2) << number;
}

} // namespace
