// Running the gridconv program on PMB files made for a test. Every file name is
// handed to it relative to the work folder: a word starting with "/" would be
// taken as a switch.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_maps.h"

// The name, relative to the work folder, of a fresh file for this test.
std::string LocalName(const std::string& name);

// The full path of a file given by its local name.
std::string LocalPath(const std::string& local);

// Writes a PMB file of width x height words given by word(row, column), or the
// first count words of it when count >= 0; returns its local name.
std::string MakePmb(const std::string& name, uint32_t width, uint32_t height,
                    const std::function<int16_t(int row, int column)>& word, int64_t count = -1);

// Runs gridconv in the work folder with the given argument text.
CommandResult Gridconv(const std::string& arguments);

// Converts in into a fresh output file with the switches, expecting the exit
// status and the given standard output; returns the output's lines split at "\r\n".
std::vector<std::string> ConvertedLines(const std::string& in, const std::string& switches,
                                        const std::string& expectedOut, int expectedStatus = 0);

// The lines of a file split at "\r\n"; a "\n" without its "\r" anywhere fails the test.
std::vector<std::string> CrLfLines(const std::string& text);

// The SHA-256 of a file in hexadecimal, by the system's sha256sum.
std::string Sha256Of(const std::string& path);

// Field j (five characters) of a data record.
std::string FieldOf(const std::string& record, int j);

// The five-character field for a height of h metres (1..9999).
std::string Tenths(int h);
