// The PMB reader: header fields, the block reader of the height words, and the
// summary of one file.
#include "converter/pmb_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/end_signals.h"
#include "common/port_note.h"
#include "converter/messages.h"

// Words are read 64 KiB at a time instead of a byte per call.
static constexpr size_t PmbBlockSize = 1 << 16;

bool OpenPmbInput(PmbInput& input, const char* path) {
    input.path = path;
    input.error = 0;
    input.fd = open(path, O_RDONLY);
    if (input.fd < 0) {
        input.error = errno;
        return false;
    }
    input.block.resize(PmbBlockSize);
    input.next = input.end = input.block.data();
    input.ended = false;
    input.seekable = PmbInputSize(input) >= 0;
    return true;
}

void ReportMissingPmb(const PmbInput& input) {
    std::fputs(MsgFileNotFound, stdout);
    PortNote("cannot open %s: %s", input.path, std::strerror(input.error));
}

bool ClosePmbInput(PmbInput& input) {
    if (input.fd >= 0) {
        close(input.fd);
        input.fd = -1;
        if (input.error != 0) {
            PortNote("cannot read %s: %s", input.path, std::strerror(input.error));
            return false;
        }
    }
    return true;
}

// Takes up to count bytes into dest, from the block first and then from the
// file; returns how many were there.
static size_t TakePmbBytes(PmbInput& input, uint8_t* dest, size_t count) {
    size_t taken = 0;
    while (taken < count && PmbBytesLeft(input)) {
        size_t n = static_cast<size_t>(input.end - input.next);
        n = n < count - taken ? n : count - taken;
        std::memcpy(dest + taken, input.next, n);
        input.next += n;
        taken += n;
    }
    return taken;
}

void ReadPmbHeader(PmbInput& input, PmbHeader& header) {
    std::memset(header.bytes, 0, sizeof header.bytes);
    // The number of bytes read is not looked at: a short header reads as zeros.
    (void)TakePmbBytes(input, header.bytes, sizeof header.bytes);
}

int32_t PmbField24(const PmbHeader& header, int offset) {
    return header.bytes[offset] | (header.bytes[offset + 1] << 8) |
           (header.bytes[offset + 2] << 16);
}

int16_t PmbWidth(const PmbHeader& header) {
    return Wrap16(header.bytes[81] | (header.bytes[82] << 8));
}

int16_t PmbHeight(const PmbHeader& header) {
    return Wrap16(header.bytes[84] | (header.bytes[85] << 8));
}

bool PmbTooLarge(const PmbHeader& header) {
    return header.bytes[83] != 0 || header.bytes[86] != 0;
}

int64_t PmbBytesClaimed(const PmbHeader& header) {
    const int64_t width = PmbWidth(header) > 0 ? PmbWidth(header) : 0;
    const int64_t height = PmbHeight(header) > 0 ? PmbHeight(header) : 0;
    return PmbHeaderSize + 2 * width * height;
}

int64_t PmbInputSize(const PmbInput& input) {
    struct stat info;
    if (fstat(input.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return -1;
    }
    return static_cast<int64_t>(info.st_size);
}

bool PmbInputShort(const PmbInput& input, const PmbHeader& header) {
    const int64_t size = PmbInputSize(input);
    return size >= 0 && size < PmbBytesClaimed(header);
}

bool NoteShortPmb(const PmbInput& input, const PmbHeader& header, const char* path,
                  const char* consequence) {
    if (!PmbInputShort(input, header)) {
        return false;
    }
    PortNote(
        "%s: %d x %d heights need %lld bytes, the file has %lld: it is probably no PMB file; %s",
        path, PmbWidth(header) > 0 ? PmbWidth(header) : 0,
        PmbHeight(header) > 0 ? PmbHeight(header) : 0,
        static_cast<long long>(PmbBytesClaimed(header)),
        static_cast<long long>(PmbInputSize(input)), consequence);
    return true;
}

bool RefillPmbBlock(PmbInput& input) {
    if (input.ended) {
        return false;
    }
    // Every block read is a point where a signal ends the run.
    StopIfEndSignal();
    for (;;) {
        const ssize_t n = read(input.fd, input.block.data(), input.block.size());
        if (n > 0) {
            input.next = input.block.data();
            input.end = input.next + n;
            return true;
        }
        // A signal that interrupts the read of a pipe is no end of the file; a
        // read error is, as it was for the byte reader, and is noted at the close.
        if (n == 0 || errno != EINTR) {
            if (n < 0) {
                input.error = errno;
            }
            input.ended = true;
            return false;
        }
        StopIfEndSignal();
    }
}

int16_t ReadPmbWordAcrossBlocks(PmbInput& input) {
    uint8_t bytes[2];
    const size_t n = TakePmbBytes(input, bytes, 2);
    input.wordsMissing = input.wordsMissing || n < 2;
    if (n == 0) {
        return -1;
    }
    if (n == 1) {
        return Wrap16(bytes[0]);
    }
    return Wrap16(bytes[0] | (bytes[1] << 8));
}

void SkipPmbWords(PmbInput& input, int64_t count) {
    if (count <= 0) {
        return;
    }
    int64_t bytes = 2 * count;
    const int64_t inBlock = input.end - input.next;
    if (bytes <= inBlock) {
        input.next += bytes;
        return;
    }
    bytes -= inBlock;
    input.next = input.end;
    // A regular file is skipped by seeking; a seek past its end leaves nothing to read.
    if (input.ended || (input.seekable && lseek(input.fd, bytes, SEEK_CUR) >= 0)) {
        return;
    }
    while (bytes > 0 && PmbBytesLeft(input)) {
        const int64_t n = input.end - input.next;
        const int64_t step = n < bytes ? n : bytes;
        input.next += step;
        bytes -= step;
    }
    input.wordsMissing = input.wordsMissing || bytes > 0;
}

int PrintPmbSummary(char** argv) {
    PmbInput input;
    if (!OpenPmbInput(input, argv[1])) {
        ReportMissingPmb(input);
        return 1;
    }
    PmbHeader header;
    ReadPmbHeader(input, header);
    const int16_t width = PmbWidth(header);
    const int16_t height = PmbHeight(header);

    std::printf("左上絶対座標　: %8ld , %8ld \n", static_cast<long>(PmbField24(header, 69)),
                static_cast<long>(PmbField24(header, 72)));
    std::printf("右下絶対座標　: %8ld , %8ld \n", static_cast<long>(PmbField24(header, 75)),
                static_cast<long>(PmbField24(header, 78)));
    std::printf("メッシュ大きさ: %8ld\n", static_cast<long>(PmbField24(header, 87)));
    std::printf(MsgFileSize, width, height);
    std::fputs("読み出し中・・・\n", stdout);

    // -1 is no data and is skipped; other negative words count as -2 - v. A
    // negative W or H (32,768 or more) runs the loops zero times. Past the end
    // of the file every word reads as -1, so the rest of the loop changes
    // nothing and is left out.
    int16_t highest = 0;
    int16_t lowest = 32767;
    for (int16_t r = 0; r < height && PmbBytesLeft(input); ++r) {
        for (int16_t c = 0; c < width; ++c) {
            int16_t v = ReadPmbWord(input);
            if (v == -1) {
                continue;
            }
            if (v < -1) {
                v = Wrap16(-2 - v);
            }
            if (v > highest) {
                highest = v;
            }
            if (v < lowest) {
                lowest = v;
            }
        }
    }
    std::printf("最高高度: %5d ｍ\n", highest);
    std::printf("最低高度: %5d ｍ\n", lowest);
    const bool isShort =
        NoteShortPmb(input, header, argv[1], "the missing heights read as no data");
    const bool read = ClosePmbInput(input);
    return isShort || !read ? 1 : 0;
}
