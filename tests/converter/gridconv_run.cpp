/*
 * Builds PMB inputs in the work folder, runs the converter there through a shell, and cuts its CR
 * LF output into records and five-character fields. Files pass between these helpers as local
 * names, which LocalPath turns into full paths for direct reading and writing.
 */
#include "tests/converter/gridconv_run.h"

#include <cstdio>

#include <gtest/gtest.h>

std::string LocalName(const std::string& name) {
    const std::string path = WorkPath(name);
    return path.substr(path.rfind('/') + 1);
}

std::string LocalPath(const std::string& local) {
    return std::string(TEST_WORK_DIR) + "/" + local;
}

std::string MakePmb(const std::string& name, uint32_t width, uint32_t height,
                    const std::function<int16_t(int row, int column)>& word, int64_t count) {
    PmbLayout layout;
    layout.width = width;
    layout.height = height;
    // Only the low 16 bits set how many words are made, while the layout keeps the full value: a
    // width of 65537 gives one word per row.
    const int rows = static_cast<int>(height & 0xFFFF);
    const int columns = static_cast<int>(width & 0xFFFF);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // This leaves the inner loop only; each later row stops at its first cell, so the
            // total stays at count.
            if (count >= 0 && static_cast<int64_t>(layout.words.size()) >= count) {
                break;
            }
            layout.words.push_back(word(r, c));
        }
    }
    const std::string local = LocalName(name);
    WriteFile(LocalPath(local), PmbBytes(layout));
    return local;
}

CommandResult Gridconv(const std::string& arguments) {
    // The arguments stay unquoted so that the shell splits them and honours quotes inside them.
    return RunCommand("cd '" + std::string(TEST_WORK_DIR) + "' && '" + GRIDCONV_BIN + "' " +
                      arguments);
}

std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + 2;
    }
    // Text ending in CR LF therefore yields a last, empty element.
    lines.push_back(text.substr(start));
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find('\n'), std::string::npos) << "a line end without CR";
    }
    return lines;
}

std::vector<std::string> ConvertedLines(const std::string& in, const std::string& switches,
                                        const std::string& expectedOut, int expectedStatus) {
    const std::string out = LocalName("out");
    const CommandResult result = Gridconv(in + " " + out + " " + switches);
    EXPECT_EQ(result.status, expectedStatus);
    EXPECT_EQ(result.out, expectedOut);
    return CrLfLines(ReadFile(LocalPath(out)));
}

std::string Sha256Of(const std::string& path) {
    return RunCommand("sha256sum < '" + path + "'").out.substr(0, 64);
}

std::string FieldOf(const std::string& record, int j) {
    // Field 2 takes characters 19 to 23, so the record needs at least 24.
    return record.size() >= static_cast<size_t>(9 + 5 * j + 5) ? record.substr(9 + 5 * j, 5)
                                                               : "(none)";
}

std::string Tenths(int h) {
    char text[16];
    // A height of 394 becomes "03940".
    std::snprintf(text, sizeof text, "%04d0", h);
    return text;
}
