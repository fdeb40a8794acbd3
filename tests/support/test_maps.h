// Generators of test input files: mesh map files and PMB files of any shape,
// written into the tests' work folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct MeshMapLayout {
    int size = 320;       // the count written in both count fields (A and B)
    int secondCount = -1; // B when different from A (-1: same as A)
    // Corners in degrees, minutes, seconds: the converter's placeholders by default.
    int lat1[3] = {35, 0, 0};
    int lon1[3] = {0, 0, 0};
    int lat2[3] = {35, 8, 40};
    int lon2[3] = {1, 0, 0};
    std::vector<int> absentRows; // rows whose presence flag is "0" and that get no data line
    bool crlf = false;           // CR LF line ends instead of LF
    // Height field text of (row, column); the default is a gentle slope.
    std::function<std::string(int row, int column)> field;
};

// A height field of five characters for a value in tenths of a metre.
std::string HeightField(int tenths);

// The text of a mesh map file.
std::string MeshMapText(const MeshMapLayout& layout);

// An 801 x 801 map of ridges and valleys in integer arithmetic, with rows left
// out, patches without data and heights from the sea to the peaks; its last
// rows and columns fall beyond the reader's line buffers.
MeshMapLayout RidgeMap801();

// A fresh path in the tests' work folder, named after the test and the given name.
std::string WorkPath(const std::string& name);

// Writes text (or bytes) to path; returns the path.
std::string WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// A PMB file: the 90-byte header with W, H and the given corner/mesh fields, then
// the words row by row (fewer words than W x H make a short file).
struct PmbLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t upperLeft[2] = {0, 0};
    uint32_t lowerRight[2] = {0, 0};
    uint32_t mesh = 50;
    std::vector<int16_t> words;
};
std::string PmbBytes(const PmbLayout& layout);

// The usage text that gridconv prints on standard output, as the original did.
extern const char* const GridconvUsage;

// Runs a shell command line, capturing its standard output and standard error.
struct CommandResult {
    int status = -1; // exit status, or -1 if it did not exit normally
    std::string out;
    std::string err;
};
CommandResult RunCommand(const std::string& commandLine);

// Runs a shell command line with its standard error (and, unless the command
// line redirects it, its standard output) on a pseudo-terminal, as on a
// user's terminal: the result's err is what the terminal received, line ends
// as the terminal turns them ("\r\n"); out stays empty.
CommandResult RunOnTerminal(const std::string& commandLine);
