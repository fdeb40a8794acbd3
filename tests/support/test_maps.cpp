/*
 * Makes test input files and runs commands on them. MeshMapText and PmbBytes turn a layout into
 * file contents, WorkPath gives a path that belongs to the running test, and WriteFile stores the
 * contents there. RunCommand collects a command's output through files in the same folder, while
 * RunOnTerminal reads it from a pseudo-terminal.
 */
#include "tests/support/test_maps.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pty.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

const char* const GridconvUsage =
    "  QV用ファイル(*.PMB) ＞ 数値地図フォーマット(*.SEM)　コンバータ(V1.0)　使い方\n"
    "　GRIDCONV [PMBfile] [SEMfile] [/Xn] [/Yn] [/Zn]\n"
    "            PMBfile   : 入力PMBファイル名\n"
    "            SEMfile   : 出力SEMファイル名\n"
    "            /Xn       : Ｘ座標オフセット\n"
    "            /Yn       : Ｙ座標オフセット\n"
    "            /Zn       : 圧縮スケール（320/n 倍）\n"
    "\n  経緯度は未記入なので適当な値を設定してください\n";

std::string HeightField(int tenths) {
    char text[16];
    // The width pads short values and the cut below shortens long ones, so a field has five
    // characters: 1000 gives " 1000" and 123456 gives "12345".
    std::snprintf(text, sizeof text, "%5d", tenths);
    return std::string(text).substr(0, 5);
}

// The width is a minimum: 7 in three digits gives "007", but 1234 stays four long and would shift
// the header fields after it.
static std::string Digits(int value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

std::string MeshMapText(const MeshMapLayout& layout) {
    const int a = layout.size;
    // The second count goes only into the header; the rows and columns written both follow size.
    const int b = layout.secondCount < 0 ? a : layout.secondCount;
    const char* eol = layout.crlf ? "\r\n" : "\n";
    std::string header = "00000025000        1993";
    header += Digits(a, 3) + Digits(b, 3);
    header += Digits(layout.lat1[0], 3) + Digits(layout.lat1[1], 2) + Digits(layout.lat1[2], 2);
    header += Digits(layout.lon1[0], 3) + Digits(layout.lon1[1], 2) + Digits(layout.lon1[2], 2);
    header += Digits(layout.lat2[0], 3) + Digits(layout.lat2[1], 2) + Digits(layout.lat2[2], 2);
    header += Digits(layout.lon2[0], 3) + Digits(layout.lon2[1], 2) + Digits(layout.lon2[2], 2);
    // The padding puts the first presence flag at offset 225, whatever the fields before it hold.
    header.resize(225, ' ');
    std::vector<bool> present(a, true);
    for (int r : layout.absentRows) {
        if (r >= 0 && r < a) {
            present[r] = false;
        }
    }
    for (int i = 0; i < a; ++i) {
        header += present[i] ? '1' : '0';
    }
    // Short flag lists are filled up to 1009 characters. With a size of 801 the header already has
    // 225 + 801 = 1026 and stays as it is.
    if (header.size() < 1009) {
        header.resize(1009, ' ');
    }
    std::string text = header;
    int record = 0;
    for (int r = 0; r < a; ++r) {
        if (!present[r]) {
            continue;
        }
        // Records are numbered from 1 over the rows present, so they drift from the row index:
        // with row 3 absent, row 4 is record 4 and row 5 is record 5. The remainder keeps the
        // number at three digits.
        ++record;
        // Each line end is written before its record, so the first one closes the header, and the
        // one after the loop closes the last record.
        text += eol;
        text += "000100" + Digits(record % 1000, 3);
        for (int c = 0; c < a; ++c) {
            text += layout.field ? layout.field(r, c) : HeightField(1000 + 10 * r + 5 * c);
        }
    }
    text += eol;
    return text;
}

MeshMapLayout RidgeMap801() {
    MeshMapLayout layout;
    layout.size = 801;
    layout.absentRows = {3, 4, 200, 401, 402, 403, 650};
    layout.field = [](int r, int c) {
        // Patches without data are 30 rows by up to 70 columns: row 201, column 0 gives 4 + 0 = 4
        // and 201 % 50 = 1, so it lies in one.
        if ((r / 50 + c / 70) % 9 == 4 && (r % 50) < 30) {
            return std::string("-9999");
        }
        const int ridge = std::abs((r * 3 + c * 2) % 600 - 300);
        // The 4000 keeps the left side of % from going negative, as c * 5 reaches 4000 at column
        // 800. Heights stay at or below 300 * 40 + 230 * 25 + 96 = 17846, which fits the five
        // characters.
        const int valley = std::abs((r * 2 - c * 5 + 4000) % 460 - 230);
        return HeightField(ridge * 40 + valley * 25 + (r * c) % 97);
    };
    return layout;
}

std::string WorkPath(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string stem = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    // Names of parameterized tests contain slashes, which would otherwise be read as folders.
    for (char& ch : stem) {
        if (ch == '/') {
            ch = '_';
        }
    }
    return std::string(TEST_WORK_DIR) + "/" + stem + "." + name;
}

std::string WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Stores the low 24 bits, lowest byte first: 0x012345 becomes 45 23 01. The bytes must already
// exist in the string.
static void Put24(std::string& bytes, int at, uint32_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
    bytes[at + 2] = static_cast<char>((value >> 16) & 0xFF);
}

std::string PmbBytes(const PmbLayout& layout) {
    // The seven fields of three bytes from offset 69 end exactly at 90, where the words begin.
    std::string bytes(90, '\0');
    Put24(bytes, 69, layout.upperLeft[0]);
    Put24(bytes, 72, layout.upperLeft[1]);
    Put24(bytes, 75, layout.lowerRight[0]);
    Put24(bytes, 78, layout.lowerRight[1]);
    Put24(bytes, 81, layout.width);
    Put24(bytes, 84, layout.height);
    Put24(bytes, 87, layout.mesh);
    for (int16_t w : layout.words) {
        // Unsigned, so that the shift gives the plain high byte: -2 is written as FE FF.
        const uint16_t u = static_cast<uint16_t>(w);
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}

CommandResult RunCommand(const std::string& commandLine) {
    // Counting the calls gives each run its own output files, even several runs within one test.
    static int serial = 0;
    const std::string stem = WorkPath("cmd" + std::to_string(++serial));
    const std::string outPath = stem + ".out";
    const std::string errPath = stem + ".err";
    // The parentheses make the redirections cover the whole command line, lists and pipes
    // included. Input from /dev/null gives a command that reads it an immediate end of file.
    const std::string full =
        "(" + commandLine + ") >'" + outPath + "' 2>'" + errPath + "' </dev/null";
    const int raw = std::system(full.c_str());
    CommandResult result;
    if (raw != -1 && WIFEXITED(raw)) {
        result.status = WEXITSTATUS(raw);
    }
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

CommandResult RunOnTerminal(const std::string& commandLine) {
    CommandResult result;
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) {
        return result;
    }
    if (child == 0) {
        // forkpty puts the child's standard input on the terminal too; this replaces it, so that a
        // command can't wait for typing.
        const int none = open("/dev/null", O_RDONLY);
        dup2(none, STDIN_FILENO);
        execl("/bin/sh", "sh", "-c", commandLine.c_str(), static_cast<char*>(nullptr));
        // Reached only if the shell can't be started. _exit ends the forked copy without running
        // the test program's exit handlers or flushing its buffers a second time.
        _exit(127);
    }
    char buffer[4096];
    // The output is drained before waitpid, since a child that fills the terminal's buffer would
    // block while the parent waited for its exit.
    for (;;) {
        const ssize_t n = read(terminal, buffer, sizeof buffer);
        if (n > 0) {
            result.err.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break; // EIO once the child has closed its side
        }
    }
    close(terminal);
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    return result;
}
