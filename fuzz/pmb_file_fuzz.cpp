// Fuzz target: gridconv's command line, the PMB reader, the summary and both
// conversions. The input's first bytes make the command line, the rest is
// the PMB file:
//   byte 0      bits 0-1: 0 the summary (one file name), 1 the SEM conversion
//               (two), 2 T-mode (two and /T1), 3 no file name (the usage)
//               bits 2-5: /X, /Y, /Z, /H given; bit 6: written "-x" not "/X";
//               bit 7: the PMB file comes through a pipe (no seeking, no size)
//   bytes 1-8   the values of /X, /Y, /Z and /H, signed 16-bit little-endian
// The output goes into the scratch folder. A SEM file written is either empty
// or has the fixed size of 320 records of 320 fields, and after every run the
// folder holds nothing but the output.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/command_line.h"
#include "fuzz/memory_file.h"

namespace {

constexpr size_t CommandBytes = 9;

// Header, then per record a line end, 9 characters of record number and 320
// fields of 5, and the closing line end.
constexpr size_t SemFileSize = 1009 + 320 * (2 + 9 + 320 * 5) + 2;

// The command line takes every word that begins with "/" for a switch: the
// files are named by paths relative to the current folder.
std::string RelativePath(const char* path) {
    return std::filesystem::path(path).lexically_relative(std::filesystem::current_path()).string();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < CommandBytes) {
        return -1;
    }
    const uint8_t* pmb = data + CommandBytes;
    const size_t pmbSize = size - CommandBytes;
    const int operation = data[0] & 3;
    Switches = {};

    std::vector<std::string> words = {"gridconv"};
    if (operation != 3) {
        const char* input = (data[0] & 128) != 0 ? PipeFile(pmb, pmbSize) : nullptr;
        words.push_back(RelativePath(input != nullptr ? input : MemoryFile(pmb, pmbSize)));
    }
    const std::filesystem::path output = std::filesystem::path(ScratchFolder()) / "out.sem";
    std::filesystem::remove(output);
    if (operation == 1 || operation == 2) {
        words.push_back(RelativePath(output.c_str()));
    }
    const bool dashed = (data[0] & 64) != 0;
    const char* letters = dashed ? "xyzh" : "XYZH";
    for (int k = 0; k < 4; ++k) {
        if (data[0] & (4 << k)) {
            const int16_t value = static_cast<int16_t>(data[1 + 2 * k] | (data[2 + 2 * k] << 8));
            words.push_back((dashed ? "-" : "/") + std::string(1, letters[k]) +
                            std::to_string(value));
        }
    }
    if (operation == 2) {
        words.push_back("/T1");
    }
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    GridconvMain(static_cast<int>(words.size()), argv.data());
    for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder())) {
        if (entry.path() != output) {
            std::abort(); // a file left behind
        }
    }
    if (operation == 1 && std::filesystem::exists(output)) {
        const auto written = std::filesystem::file_size(output);
        if (written != 0 && written != SemFileSize) {
            std::abort();
        }
    }
    return 0;
}
