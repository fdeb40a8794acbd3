#include "converter/pmb_reader.h"

#include <cstring>

#include "converter/arith16.h"
#include "converter/messages.h"

void ReadPmbHeader(std::FILE* file, PmbHeader& header) {
    std::memset(header.bytes, 0, sizeof header.bytes);
    // The number of bytes read is not looked at: a short header reads as zeros.
    (void)std::fread(header.bytes, 1, sizeof header.bytes, file);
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

int16_t ReadPmbWord(std::FILE* file) {
    const int low = std::fgetc(file);
    if (low == EOF) {
        return -1;
    }
    const int high = std::fgetc(file);
    if (high == EOF) {
        return Wrap16(low);
    }
    return Wrap16(low | (high << 8));
}

void SkipPmbWords(std::FILE* file, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        (void)ReadPmbWord(file);
    }
}

int PrintPmbSummary(char** argv) {
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) {
        std::fputs(MsgFileNotFound, stdout);
        return 1;
    }
    PmbHeader header;
    ReadPmbHeader(file, header);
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
    // negative W or H (32,768 or more) runs the loops zero times.
    int16_t highest = 0;
    int16_t lowest = 32767;
    for (int16_t r = 0; r < height; ++r) {
        for (int16_t c = 0; c < width; ++c) {
            int16_t v = ReadPmbWord(file);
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
    std::fclose(file);
    return 0;
}
