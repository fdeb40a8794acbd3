// The PMB file: a 90-byte header, then the heights as little-endian 16-bit
// words, row after row; the block reader that hands them out; and the summary
// of one PMB file.
#pragma once

#include <cstdint>
#include <vector>

#include "common/arith.h"

inline constexpr int PmbHeaderSize = 90;

struct PmbHeader {
    uint8_t bytes[PmbHeaderSize];
};

// An open PMB file, read a block at a time. Past the end of the file every
// word reads as -1 (the first byte alone when only the second is missing).
struct PmbInput {
    int fd = -1;
    std::vector<uint8_t> block;    // the bytes read last
    const uint8_t* next = nullptr; // the first of them not yet taken
    const uint8_t* end = nullptr;
    bool ended = false;        // the file has no bytes beyond the block
    bool wordsMissing = false; // a word was read or skipped past the end
    bool seekable = false;     // a regular file: words can be skipped by seeking
    const char* path = nullptr;
    int error = 0; // the system's error when it could not be opened or a read failed
};

// Opens path for reading in binary; false when it cannot be opened.
bool OpenPmbInput(PmbInput& input, const char* path);

// The input that OpenPmbInput could not open: the program's message, then a
// note with the file name and the system's reason.
void ReportMissingPmb(const PmbInput& input);

// Closes the input. A read that failed (a directory, a failing disk) ended its
// words as the end of the file does; then a note gives the system's reason
// and the result is false.
bool ClosePmbInput(PmbInput& input);

// One read of the 90 header bytes; bytes beyond the end of a short file stay 0.
void ReadPmbHeader(PmbInput& input, PmbHeader& header);

// The unsigned 24-bit field at the given byte offset.
int32_t PmbField24(const PmbHeader& header, int offset);

// W (bytes 81-82) and H (bytes 84-85), as signed 16-bit numbers.
int16_t PmbWidth(const PmbHeader& header);
int16_t PmbHeight(const PmbHeader& header);

// True when W or H needs its third byte (83 or 86): 65,536 or more.
bool PmbTooLarge(const PmbHeader& header);

// The bytes a file with this header holds: the header and W x H words (none
// when W or H reads as negative).
int64_t PmbBytesClaimed(const PmbHeader& header);

// The size of the input in bytes; -1 when it is no regular file (a pipe).
int64_t PmbInputSize(const PmbInput& input);

// True when the input is a regular file with fewer bytes than its header claims.
bool PmbInputShort(const PmbInput& input, const PmbHeader& header);

// When the input is short, writes the note that says so, ending with what
// follows from it, and returns true.
bool NoteShortPmb(const PmbInput& input, const PmbHeader& header, const char* path,
                  const char* consequence);

// Refills the block; false at the end of the file.
bool RefillPmbBlock(PmbInput& input);

// The next height word; -1 at the end of the file, the first byte alone when
// only the second is missing.
int16_t ReadPmbWordAcrossBlocks(PmbInput& input);
inline int16_t ReadPmbWord(PmbInput& input) {
    // Fast path: both bytes are in the block.
    if (input.end - input.next >= 2) {
        const int32_t word = input.next[0] | (input.next[1] << 8);
        input.next += 2;
        return Wrap16(word);
    }
    return ReadPmbWordAcrossBlocks(input);
}

// False when every further word reads as -1: no byte of the file is left.
inline bool PmbBytesLeft(PmbInput& input) {
    return input.next < input.end || RefillPmbBlock(input);
}

// Reads and discards count words (none when count <= 0): each takes two bytes,
// or what is left of the file.
void SkipPmbWords(PmbInput& input, int64_t count);

// The summary of the PMB file named by argv[1]; returns the exit status.
int PrintPmbSummary(char** argv);
