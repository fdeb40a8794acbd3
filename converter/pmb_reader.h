// The PMB file: a 90-byte header, then the heights as little-endian 16-bit
// words, row after row; and the summary of one PMB file.
#pragma once

#include <cstdint>
#include <cstdio>

inline constexpr int PmbHeaderSize = 90;

struct PmbHeader {
    uint8_t bytes[PmbHeaderSize];
};

// One read of the 90 header bytes; bytes beyond the end of a short file stay 0.
void ReadPmbHeader(std::FILE* file, PmbHeader& header);

// The unsigned 24-bit field at the given byte offset.
int32_t PmbField24(const PmbHeader& header, int offset);

// W (bytes 81-82) and H (bytes 84-85), as signed 16-bit numbers.
int16_t PmbWidth(const PmbHeader& header);
int16_t PmbHeight(const PmbHeader& header);

// True when W or H needs its third byte (83 or 86): 65,536 or more.
bool PmbTooLarge(const PmbHeader& header);

// The next height word; -1 at the end of the file, the first byte alone when
// only the second is missing.
int16_t ReadPmbWord(std::FILE* file);

// Reads and discards count words (none when count <= 0).
void SkipPmbWords(std::FILE* file, int32_t count);

// The summary of the PMB file named by argv[1]; returns the exit status.
int PrintPmbSummary(char** argv);
