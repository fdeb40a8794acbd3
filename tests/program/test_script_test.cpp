// scripts/test.sh ends with one line per build (the plain build, the
// sanitizers, the cross-checks of the plain build) and one for all, holding
// their counts, so that no count scrolls away. The script runs on a copy of
// the scripts with stand-ins for cmake and ctest on PATH: cmake builds
// nothing, ctest writes the JUnit results a case gives it.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_maps.h"

namespace fs = std::filesystem;

namespace {

// A JUnit file as ctest writes it, of tests given as {name, status}.
std::string JUnit(const std::vector<std::pair<std::string, std::string>>& tests) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuite name=\"(empty)\"\n"
                      "\ttests=\"" +
                      std::to_string(tests.size()) + "\"\n\t>\n";
    for (const auto& [name, status] : tests) {
        xml += "\t<testcase name=\"" + name + "\" classname=\"" + name +
               "\" time=\"0.01\" status=\"" + status + "\">\n\t</testcase>\n";
    }
    return xml + "</testsuite>\n";
}

// The last lines of the output.
std::vector<std::string> LastLines(const std::string& text, size_t count) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    if (lines.size() > count) {
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
    }
    return lines;
}

const std::string Param = "Flights/ExactFlight.Frames/low  # GetParam() = low";

struct Case {
    std::string what;
    std::vector<std::pair<std::string, std::string>> plain, sanitizers;
    int status;
    std::vector<std::string> last; // the last four lines
};

TEST(TestScript, EndsWithTheCountsOfEachBuild) {
    const Case cases[] = {
        {"all pass",
         {{"A.One", "run"},
          {"A.Two", "run"},
          {Param, "run"},
          {"CrossCheck.camera", "run"},
          {"CrossCheck.program", "run"},
          {"A.Off", "disabled"}},
         {{"A.One", "run"}, {"A.Two", "run"}, {Param, "run"}},
         0,
         {"plain build:   3 tests passed", "sanitizers:    3 tests passed",
          "cross-checks:  2 tests passed", "all 8 tests passed"}},
        {"some fail",
         {{"A.One", "run"},
          {"A.Two", "fail"},
          {Param, "fail"},
          {"CrossCheck.camera", "run"},
          {"CrossCheck.program", "fail"}},
         {{"A.One", "notrun"}, {"A.Two", "run"}, {Param, "run"}},
         1,
         {"plain build:   2 of 3 tests FAILED: A.Two, " + Param,
          "sanitizers:    1 of 3 tests FAILED: A.One",
          "cross-checks:  1 of 2 tests FAILED: CrossCheck.program", "FAILED: 4 of 8 tests"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path tree = WorkPath("tree");
        fs::remove_all(tree);
        fs::create_directories(tree / "scripts");
        fs::create_directories(tree / "bin");
        for (const fs::directory_entry& entry :
             fs::directory_iterator(fs::path(TEST_SOURCE_DIR) / "scripts")) {
            fs::copy_file(entry.path(), tree / "scripts" / entry.path().filename());
        }
        WriteFile(tree / "plain.xml", JUnit(c.plain));
        WriteFile(tree / "sanitizers.xml", JUnit(c.sanitizers));
        const auto tool = [&](const std::string& name, const std::string& body) {
            WriteFile(tree / "bin" / name, "#!/bin/sh\n" + body);
            fs::permissions(tree / "bin" / name, fs::perms::owner_all);
        };
        // Every package is there; cmake builds nothing; ctest lists the
        // cross-checks or writes the results of its build folder.
        tool("dpkg-query", "echo 'install ok installed'\n");
        tool("cmake", "exit 0\n");
        tool("ctest", "dir= junit= list=\n"
                      "while [ $# -gt 0 ]; do\n"
                      "  case $1 in\n"
                      "    --test-dir) dir=$2; shift ;;\n"
                      "    --output-junit) junit=$2; shift ;;\n"
                      "    -N) list=1 ;;\n"
                      "  esac\n"
                      "  shift\n"
                      "done\n"
                      "if [ -n \"$list\" ]; then\n"
                      "  printf '  Test #5: CrossCheck.camera\\n  Test #6: CrossCheck.program\\n'\n"
                      "  exit 0\n"
                      "fi\n"
                      "mkdir -p \"$(dirname \"$junit\")\"\n"
                      "if [ \"$dir\" = build ]; then from=plain; else from=sanitizers; fi\n"
                      "cp \"" +
                          (tree / "").string() +
                          "$from.xml\" \"$junit\"\n"
                          "! grep -q 'status=\"\\(fail\\|notrun\\)\"' \"$junit\"\n");
        const CommandResult r =
            RunCommand("cd '" + tree.string() + "' && PATH='" + (tree / "bin").string() +
                       "':\"$PATH\" DISPLAY=:99 bash scripts/test.sh");
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_EQ(LastLines(r.out, 4), c.last) << r.out << r.err;
    }
}

} // namespace
