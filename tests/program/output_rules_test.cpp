// The rules every output of the three programs keeps (common/output_file.h),
// run on the real binaries: terrview's screenshot, gridconv's mesh map and
// demconv's mesh map, each written over every kind of name. Each case ends as
// the rules say: the output complete or absent, the inputs and any special
// file intact, the message and the status.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_maps.h"

namespace {

namespace fs = std::filesystem;

// A program writing one output named OUT from the inputs in its folder.
struct Program {
    // Names the work folder in Prepared, must stand before a colon in the message of a run that
    // fails, and followed by a hyphen marks a leftover temporary in the folder scan.
    std::string name;
    std::function<void(const std::string& folder)> makeInputs;
    std::string input; // the input the output must never be
    // The name is pasted into a shell command without quotes, so it may hold no spaces or shell
    // characters. The command names its files relative to the folder, which works because RunIn
    // changes into it first.
    std::function<std::string(const std::string& out)> command;
    std::string isInput; // the words of the refusal of an output that is the input
};

// Makes one shell word of a path. The text itself must hold no single quote, as that would end the
// word early.
std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

// An ESRI ASCII grid of 120 x 120 cells of 0.001 degrees with a slope, and
// its coordinate system.
void MakeAsciiGrid(const std::string& folder) {
    std::string text = "ncols 120\nnrows 120\nxllcorner 10.0\nyllcorner 45.0\n"
                       "cellsize 0.001\nNODATA_value -9999\n";
    for (int r = 0; r < 120; ++r) {
        for (int c = 0; c < 120; ++c) {
            // Heights run from 300 at the first cell to 300 + 119 * 3 + 119 = 776 at the last, so
            // no cell equals the NODATA value. Column 119 ends the row with a newline instead of a
            // space.
            text += std::to_string(300 + r * 3 + c) + (c == 119 ? "\n" : " ");
        }
    }
    WriteFile(folder + "/in.asc", text);
    WriteFile(folder + "/in.prj",
              "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
              "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]");
}

const std::vector<Program>& Programs() {
    static const std::vector<Program> programs = {
        {"terrview",
         [](const std::string& folder) { fs::copy_file(SAMPLE_MAP, folder + "/map.sem"); },
         "map.sem",
         [](const std::string& out) {
             // DISPLAY is removed so that the run cannot depend on an X server being there.
             return "env -u DISPLAY " + Quote(TERRVIEW_BIN) +
                    " map.sem --headless --frames 2 --screenshot " + out;
         },
         "it is also an input"},
        {"gridconv",
         [](const std::string& folder) {
             PmbLayout layout;
             layout.width = 330;
             layout.height = 330;
             for (int i = 0; i < 330 * 330; ++i) {
                 // Row by row, i % 330 is the column and i / 330 the row: the words go from 200 to
                 // 200 + 329 + 329 = 858, well inside int16_t.
                 layout.words.push_back(static_cast<int16_t>(200 + i % 330 + i / 330));
             }
             WriteFile(folder + "/in.pmb", PmbBytes(layout));
         },
         "in.pmb", [](const std::string& out) { return Quote(GRIDCONV_BIN) + " in.pmb " + out; },
         "is the input file itself"},
        {"demconv", MakeAsciiGrid, "in.asc",
         [](const std::string& out) { return Quote(DEMCONV_BIN) + " in.asc " + out + " --quiet"; },
         "did you forget the output name?"},
    };
    return programs;
}

// A fresh folder with the program's inputs.
std::string Prepared(const Program& program, const std::string& name) {
    const std::string folder = WorkPath(program.name + "-" + name);
    // Leftovers of an earlier test run must go first: an old out.sem would spoil the case of a new
    // file, and creating a link over an existing name throws.
    fs::remove_all(folder);
    fs::create_directories(folder);
    program.makeInputs(folder);
    return folder;
}

// Runs a command with the folder as its working directory. The limits are put between the cd and
// the program, so they must end with a separator such as "; ", and they bind only the shell
// started for this run, not the test process.
CommandResult RunIn(const std::string& folder, const std::string& command,
                    const std::string& limits = "") {
    return RunCommand("cd " + Quote(folder) + " && " + limits + command);
}

// Whether a file holds exactly these bytes (without printing them when not).
bool Holds(const std::string& path, const std::string& bytes) {
    return ReadFile(path) == bytes;
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
    // Only the folder's own entries are listed, not those of its subfolders, so a case that writes
    // into a subfolder has to look there itself.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no fixed order; without the sort, two listings of an unchanged
    // folder could compare unequal.
    std::sort(names.begin(), names.end());
    return names;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// What a case expects of the run.
enum class Ends { Written, Refused, Failed };

struct OutputCase {
    std::string what;
    std::function<void(const std::string& folder)> prepare; // makes out.sem and its company
    // The test loop only tells Written, which needs status 0, from the other two, which both need
    // a non-zero status and the reason in the message. What Refused and Failed leave behind is up
    // to the check.
    Ends ends;
    std::string reason; // in the message, when not written
    // Runs after the program has ended; complete holds the bytes that the same program wrote to a
    // new name in its reference run.
    std::function<void(const std::string& folder, const std::string& complete)> check;
    std::string limits = ""; // shell commands before the program
    bool rootOnly = false;
    bool notAsRoot = false;
};

// The shell's file size limit of 512 bytes, without the signal that
// exceeding it sends: the writes fail as on a full disk.
const std::string SmallDisk = "ulimit -f 1; trap '' XFSZ; ";

// The cases are shared by the three programs, so prepare and check may rely on out.sem and their
// own files only, not on the name of an input. Trailing members left out of an entry keep their
// defaults: no limits, run as any user.
const std::vector<OutputCase>& Cases() {
    static const std::vector<OutputCase> cases = {
        {"a new file", [](const std::string&) {}, Ends::Written, "",
         [](const std::string& folder, const std::string& complete) {
             EXPECT_TRUE(Holds(folder + "/out.sem", complete));
         }},
        {"an earlier file keeps its permissions",
         [](const std::string& folder) {
             WriteFile(folder + "/out.sem", "earlier");
             // The mode is set after writing because the one given at creation depends on the
             // umask. 0640 also differs from the common default of 0644, so a replacement file
             // with default permissions would be noticed.
             chmod((folder + "/out.sem").c_str(), 0640);
         },
         Ends::Written, "",
         [](const std::string& folder, const std::string& complete) {
             EXPECT_TRUE(Holds(folder + "/out.sem", complete));
             EXPECT_EQ(fs::status(folder + "/out.sem").permissions(), fs::perms(0640));
         }},
        {"a symbolic link is written through and stays one",
         [](const std::string& folder) {
             WriteFile(folder + "/target.sem", "earlier");
             // A relative link target is resolved from the link's own folder, so this leads to
             // target.sem beside it.
             fs::create_symlink("target.sem", folder + "/out.sem");
         },
         Ends::Written, "",
         [](const std::string& folder, const std::string& complete) {
             // Renaming a finished file onto out.sem itself would put a regular file in the link's
             // place, and target.sem would keep its earlier bytes.
             EXPECT_TRUE(fs::is_symlink(folder + "/out.sem"));
             EXPECT_TRUE(Holds(folder + "/target.sem", complete));
         }},
        {"a symbolic link that leads nowhere makes the file it names",
         [](const std::string& folder) {
             fs::create_directories(folder + "/sub");
             // The subfolder exists but made.sem does not, so the link dangles until the program
             // creates its target.
             fs::create_symlink("sub/made.sem", folder + "/out.sem");
         },
         Ends::Written, "",
         [](const std::string& folder, const std::string& complete) {
             EXPECT_TRUE(fs::is_symlink(folder + "/out.sem"));
             EXPECT_TRUE(Holds(folder + "/sub/made.sem", complete));
             // A temporary left next to the link's target would show up here as a second name; the
             // scan in the test loop covers only the top folder.
             EXPECT_EQ(Names(folder + "/sub"), std::vector<std::string>{"made.sem"});
         }},
        {"a file of two names is written in place, under both",
         [](const std::string& folder) {
             WriteFile(folder + "/out.sem", "earlier");
             fs::create_hard_link(folder + "/out.sem", folder + "/other.sem");
         },
         Ends::Written, "",
         [](const std::string& folder, const std::string& complete) {
             EXPECT_TRUE(Holds(folder + "/other.sem", complete));
             // Both names must still lead to the same file. Replacing out.sem by a rename would
             // split them and leave the earlier bytes under other.sem.
             EXPECT_TRUE(fs::equivalent(folder + "/out.sem", folder + "/other.sem"));
         }},
        {"a FIFO is written in place and stays a FIFO",
         [](const std::string& folder) {
             ASSERT_EQ(mkfifo((folder + "/out.sem").c_str(), 0600), 0);
         },
         Ends::Written, "",
         [](const std::string& folder, const std::string&) {
             // Only the kind of file is checked here; the bytes that went through the FIFO are
             // compared in the test loop, which reads them while the program runs.
             EXPECT_TRUE(fs::is_fifo(folder + "/out.sem"));
         }},
        {"a device node is written in place and stays one",
         [](const std::string& folder) {
             // Creating a device node needs root's privilege, hence the rootOnly flag at the end
             // of this case.
             ASSERT_EQ(mknod((folder + "/out.sem").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
         },
         Ends::Written, "",
         [](const std::string& folder, const std::string&) {
             struct stat info;
             // lstat looks at the name itself without following a link, so a link put in the
             // node's place would not pass for it.
             ASSERT_EQ(lstat((folder + "/out.sem").c_str(), &info), 0);
             EXPECT_TRUE(S_ISCHR(info.st_mode));
             EXPECT_EQ(info.st_rdev, makedev(1, 3));
         },
         "", true},
        {"a folder is refused",
         [](const std::string& folder) { fs::create_directories(folder + "/out.sem"); },
         Ends::Refused, "Is a directory",
         [](const std::string& folder, const std::string&) {
             EXPECT_TRUE(fs::is_empty(folder + "/out.sem"));
         }},
        {"a file that may not be written is refused",
         [](const std::string& folder) {
             WriteFile(folder + "/out.sem", "earlier");
             // Root may write despite these permission bits, so the refusal can only be seen by
             // another user, hence notAsRoot.
             chmod((folder + "/out.sem").c_str(), 0444);
         },
         Ends::Refused, "Permission denied",
         [](const std::string& folder, const std::string&) {
             EXPECT_EQ(ReadFile(folder + "/out.sem"), "earlier");
         },
         "", false, true},
        {"a full disk leaves the earlier file as it was",
         [](const std::string& folder) { WriteFile(folder + "/out.sem", "earlier"); }, Ends::Failed,
         "File too large",
         [](const std::string& folder, const std::string&) {
             // The write fails with the limit's error, whose system text is the expected reason,
             // and the earlier bytes must survive it. The case needs outputs larger than the
             // limit.
             EXPECT_EQ(ReadFile(folder + "/out.sem"), "earlier");
         },
         SmallDisk},
        {"a full disk in place says the old contents are lost and leaves no part",
         [](const std::string& folder) {
             WriteFile(folder + "/out.sem", "earlier");
             fs::create_hard_link(folder + "/out.sem", folder + "/other.sem");
         },
         Ends::Failed, "its old contents are lost",
         [](const std::string& folder, const std::string&) {
             // Writing in place destroys "earlier" before the failure is known, and the second
             // name shows the same file: it must be empty, not hold the part written up to the
             // limit.
             EXPECT_EQ(ReadFile(folder + "/other.sem"), "");
         },
         SmallDisk},
    };
    return cases;
}

TEST(OutputRules, EveryKindOfNameEndsAsTheRulesSay) {
    for (const Program& program : Programs()) {
        // The complete output, written to a new name.
        const std::string reference = Prepared(program, "reference");
        // Runs without limits and into a free name. The later comparisons are byte for byte, so
        // they hold only while a program writes the same output for the same inputs.
        const CommandResult made = RunIn(reference, program.command("out.sem"));
        ASSERT_EQ(made.status, 0) << program.name << "\n" << made.err;
        const std::string complete = ReadFile(reference + "/out.sem");
        // An empty reference would let an output that was never filled pass as complete.
        ASSERT_FALSE(complete.empty());
        int n = 0;
        for (const OutputCase& c : Cases()) {
            SCOPED_TRACE(program.name + ": " + c.what);
            if ((c.rootOnly && geteuid() != 0) || (c.notAsRoot && geteuid() == 0)) {
                continue;
            }
            const std::string folder = Prepared(program, std::to_string(++n));
            // Read before prepare and the run, so that the comparison at the end is with the
            // untouched input.
            const std::string input = ReadFile(folder + "/" + program.input);
            c.prepare(folder);
            // A FIFO needs its reader.
            std::string fromFifo;
            std::thread reader;
            const bool fifo = fs::is_fifo(folder + "/out.sem");
            if (fifo) {
                // Opening a FIFO blocks until its other end is opened too. RunIn waits for the
                // program to end, so the reading must happen in a second thread or neither side
                // would get on.
                reader = std::thread([&] {
                    const int fd = open((folder + "/out.sem").c_str(), O_RDONLY);
                    char block[65536];
                    ssize_t got = 0;
                    // read returns 0 once the writer has closed its end, which ends the loop; a
                    // pipe may deliver the output in many smaller pieces, so they are appended.
                    while ((got = read(fd, block, sizeof block)) > 0) {
                        fromFifo.append(block, static_cast<size_t>(got));
                    }
                    close(fd);
                });
            }
            const CommandResult r = RunIn(folder, program.command("out.sem"), c.limits);
            if (fifo) {
                // The thread fills fromFifo without a lock, so it may be looked at only after the
                // join.
                reader.join();
                EXPECT_TRUE(fromFifo == complete) << fromFifo.size() << " bytes";
            }
            if (c.ends == Ends::Written) {
                EXPECT_EQ(r.status, 0) << r.err;
            } else {
                EXPECT_NE(r.status, 0);
                EXPECT_TRUE(Contains(r.err, c.reason)) << r.err;
                EXPECT_TRUE(Contains(r.err, program.name + ": ")) << r.err;
            }
            c.check(folder, complete);
            // The input is intact and no temporary is left beside the output.
            EXPECT_TRUE(Holds(folder + "/" + program.input, input));
            for (const std::string& name : Names(folder)) {
                // Whatever contains, say, "gridconv-" counts as a temporary, so no case may give
                // its own files such a name. The work folder's name does contain it, but Names
                // lists only what is inside.
                EXPECT_FALSE(Contains(name, program.name + "-")) << name;
            }
        }
    }
}

// No output may be an input: the output is refused and the input stays as
// it was, however the output's name leads to it.
TEST(OutputRules, AnOutputThatIsAnInputIsRefused) {
    for (const Program& program : Programs()) {
        const std::string folder = Prepared(program, "input");
        fs::create_symlink(program.input, folder + "/link.sem");
        fs::create_hard_link(folder + "/" + program.input, folder + "/hard.sem");
        const std::string input = ReadFile(folder + "/" + program.input);
        // Taken after both links are made, so the comparison at the end also shows that they are
        // still there and that nothing was added.
        const std::vector<std::string> before = Names(folder);
        // Comparing names as text would catch only the first of these. The second is spelled
        // differently, the third has to be followed, and the hard link is recognised only by the
        // identity of the file.
        for (const std::string& out : {program.input, "./" + program.input, std::string("link.sem"),
                                       std::string("hard.sem")}) {
            SCOPED_TRACE(program.name + " " + out);
            const CommandResult r = RunIn(folder, program.command(out));
            EXPECT_NE(r.status, 0);
            EXPECT_TRUE(Contains(r.err, program.isInput)) << r.err;
            EXPECT_TRUE(Holds(folder + "/" + program.input, input));
        }
        EXPECT_EQ(Names(folder), before);
    }
}

// terrview's other inputs: the palette files and the script, over which
// neither --record nor a script's screenshot may write.
TEST(OutputRules, TerrviewWritesOverNoneOfItsInputs) {
    const std::string folder = WorkPath("terrview-inputs");
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(SAMPLE_MAP, folder + "/map.sem");
    WriteFile(folder + "/colours.pal", "1 8\n10 20 30\n");
    // The script's own screenshot line names the palette file, so the clash exists only when the
    // script is run together with /pcolours.pal.
    WriteFile(folder + "/flight.txt", "frames 2\nscreenshot colours.pal\n");
    WriteFile(folder + "/short.txt", "frames 2\n");
    const struct {
        std::string arguments, message;
    } cases[] = {
        {"--frames 2 --screenshot colours.pal /pcolours.pal", "cannot write colours.pal"},
        {"--script short.txt --record short.txt", "cannot write short.txt"},
        {"--script flight.txt /pcolours.pal", "cannot write colours.pal"},
        {"--frames 2 --gif map.sem", "cannot write map.sem"},
    };
    // All runs share one folder, as each must leave it unchanged; the contents are compared once,
    // after the last.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CommandResult r = RunIn(folder, "env -u DISPLAY " + Quote(TERRVIEW_BIN) +
                                                  " map.sem --headless " + c.arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, ""); // refused before the map is loaded
        // The whole phrase is required, for example "terrview: cannot write map.sem: it is also an
        // input".
        EXPECT_TRUE(Contains(r.err, "terrview: " + c.message + ": it is also an input")) << r.err;
    }
    EXPECT_EQ(ReadFile(folder + "/colours.pal"), "1 8\n10 20 30\n");
    EXPECT_EQ(ReadFile(folder + "/short.txt"), "frames 2\n");
    EXPECT_TRUE(Holds(folder + "/map.sem", ReadFile(SAMPLE_MAP)));
}

} // namespace
