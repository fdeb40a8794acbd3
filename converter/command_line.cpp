// The command line of gridconv: the switch scan from the end, the usage text and
// --help, the notes on misuse, and the dispatch to the summary or a conversion.
#include "converter/command_line.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/arith.h"
#include "converter/interruption.h"
#include "converter/notes.h"
#include "converter/pmb_reader.h"
#include "converter/sem_conversion.h"
#include "converter/tmode_conversion.h"

int16_t OffsetX = 0;
int16_t OffsetY = 0;
int16_t CompressionScale = 256;
int16_t TModeSwitch = -1;
int16_t HSwitchValue = 2;

int16_t ReadSwitchNumber(const char* text) {
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    bool negative = false;
    if (*text == '-' || *text == '+') {
        negative = *text == '-';
        ++text;
    }
    // The value is kept to 16 bits after every digit, so it wraps as the
    // original's 16-bit int did, without ever overflowing here.
    uint16_t value = 0;
    while (*text >= '0' && *text <= '9') {
        value = WrapU16(value * 10 + (*text - '0'));
        ++text;
    }
    return Wrap16(negative ? -static_cast<int32_t>(value) : value);
}

void HandleSwitchWord(char* word) {
    char* cursor = word + 1;
    // Only the letter right after the "/" or "-" is taken in either case.
    if (*cursor >= 'a' && *cursor <= 'z') {
        *cursor = static_cast<char>(*cursor - 'a' + 'A');
    }
    // Five tests on the same cursor: a matching letter moves it on by one, so a
    // second letter straight behind the first is tested too (/XY5 sets X to 0
    // and Y to 5). The number stays under the cursor.
    if (*cursor == 'X') {
        ++cursor;
        OffsetX = ReadSwitchNumber(cursor);
    }
    if (*cursor == 'Y') {
        ++cursor;
        OffsetY = ReadSwitchNumber(cursor);
    }
    if (*cursor == 'H') {
        ++cursor;
        HSwitchValue = ReadSwitchNumber(cursor);
        if (HSwitchValue > 1) {
            HSwitchValue = 1;
        }
    }
    if (*cursor == 'Z') {
        ++cursor;
        CompressionScale = ReadSwitchNumber(cursor);
        // 0 asks for the whole extent; anything else below 1:1 becomes 1:1.
        if (CompressionScale != 0 && CompressionScale < 320) {
            CompressionScale = 320;
        }
    }
    if (*cursor == 'T') {
        ++cursor;
        TModeSwitch = ReadSwitchNumber(cursor);
    }
}

int ScanSwitches(int argc, char** argv) {
    int i = argc - 1;
    while (i >= 1 && (argv[i][0] == '/' || argv[i][0] == '-')) {
        HandleSwitchWord(argv[i]);
        --i;
    }
    return i;
}

void PrintUsage() {
    std::fputs("  QV用ファイル(*.PMB) ＞ 数値地図フォーマット(*.SEM)　コンバータ(V1.0)　使い方\n",
               stdout);
    std::fputs("　GRIDCONV [PMBfile] [SEMfile] [/Xn] [/Yn] [/Zn]\n", stdout);
    std::fputs("            PMBfile   : 入力PMBファイル名\n", stdout);
    std::fputs("            SEMfile   : 出力SEMファイル名\n", stdout);
    std::fputs("            /Xn       : Ｘ座標オフセット\n", stdout);
    std::fputs("            /Yn       : Ｙ座標オフセット\n", stdout);
    std::fputs("            /Zn       : 圧縮スケール（320/n 倍）\n", stdout);
    std::fputs("\n  経緯度は未記入なので適当な値を設定してください\n", stdout);
}

// What --help adds to the usage text: the switches the usage leaves out and the
// port's options (the man page gridconv.1 says the same; a test compares them).
static const char* const HelpText =
    "\n  Not in the usage above:\n"
    "            /Tn       : T-mode (any n but -1): the whole input as records without a header "
    "line, at the scale 256 : n\n"
    "            /Hn       : accepted, changes nothing\n"
    "            --help    : this text\n"
    "            --version : the version\n"
    "  Switches go last: every word behind the file names that begins with / or - is a\n"
    "  switch, so name files by relative paths.\n";

// --help and --version count only as the sole argument, so that they change no
// rule of the program's own command line; returns -1 when neither is given.
static int PortOption(int argc, char** argv) {
    if (argc != 2) {
        return -1;
    }
    if (std::strcmp(argv[1], "--help") == 0) {
        PrintUsage();
        std::fputs(HelpText, stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::fputs("gridconv " GRIDCONV_VERSION "\n", stdout);
        return 0;
    }
    return -1;
}

// Notes on a command line that cannot mean what it says; true when there was one.
// words are the argument words as given (the switch scan raises the letter of
// a switch word), fileCount of them stand before the switches.
static bool NoteMisuse(const std::vector<std::string>& words, int fileCount) {
    const int argc = static_cast<int>(words.size());
    bool misused = false;
    for (int i = fileCount + 1; i < argc; ++i) {
        // A switch word with a second "/" is most likely an absolute path.
        if (words[i][0] == '/' && words[i].find('/', 1) != std::string::npos) {
            std::error_code error;
            const std::string relative =
                std::filesystem::path(words[i])
                    .lexically_relative(std::filesystem::current_path(error))
                    .string();
            Note("%s was taken as a switch: name files by relative paths (%s)", words[i].c_str(),
                 relative.empty() ? "such as ../in.pmb" : relative.c_str());
            misused = true;
        }
    }
    if (fileCount >= 3) {
        bool switchAmongNames = false;
        for (int i = 1; i <= fileCount; ++i) {
            switchAmongNames = switchAmongNames || words[i][0] == '/' || words[i][0] == '-';
        }
        Note(switchAmongNames ? "%d file names, nothing done: a switch stands before the last "
                                "file name; switches go last, after the file names"
                              : "%d file names, nothing done: give the PMB file, the output "
                                "file, then the switches",
             fileCount);
        misused = true;
    }
    return misused;
}

int GridconvMain(int argc, char** argv) {
    CatchInterruptions();
    const int option = PortOption(argc, argv);
    if (option >= 0) {
        return option;
    }
    const std::vector<std::string> words(argv, argv + argc);
    const int fileCount = ScanSwitches(argc, argv);
    // Misuse of the command line ends with status 2, after whatever the words
    // still ask for (standard output stays as it always was).
    const int misuse = NoteMisuse(words, fileCount) ? 2 : 0;
    if (fileCount <= 0) {
        PrintUsage();
        return 2;
    }
    if (fileCount == 1) {
        const int status = PrintPmbSummary(argv);
        StopIfInterrupted();
        return misuse != 0 ? misuse : status;
    }
    if (fileCount == 2) {
        const int status = TModeSwitch == -1 ? ConvertToSem(argv) : ConvertTMode(argv);
        StopIfInterrupted();
        return misuse != 0 ? misuse : status;
    }
    // Three or more file names: nothing is done.
    return misuse;
}
