// The command line of gridconv: the switch scan from the end, the usage text and
// --help, the notes on misuse, and the dispatch to the summary or a conversion.
#include "converter/command_line.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/arith.h"
#include "common/end_signals.h"
#include "common/port_note.h"
#include "converter/pmb_reader.h"
#include "converter/sem_conversion.h"
#include "converter/tmode_conversion.h"

GridconvSwitches Switches;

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
        Switches.OffsetX = ReadSwitchNumber(cursor);
    }
    if (*cursor == 'Y') {
        ++cursor;
        Switches.OffsetY = ReadSwitchNumber(cursor);
    }
    if (*cursor == 'H') {
        ++cursor;
        Switches.HSwitchValue = ReadSwitchNumber(cursor);
        if (Switches.HSwitchValue > 1) {
            Switches.HSwitchValue = 1;
        }
    }
    if (*cursor == 'Z') {
        ++cursor;
        Switches.CompressionScale = ReadSwitchNumber(cursor);
        // 0 asks for the whole extent; anything else below 1:1 becomes 1:1.
        if (Switches.CompressionScale != 0 && Switches.CompressionScale < 320) {
            Switches.CompressionScale = 320;
        }
    }
    if (*cursor == 'T') {
        ++cursor;
        Switches.TModeSwitch = ReadSwitchNumber(cursor);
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

// What --help adds to the usage text, in English, shaped as terrview --help
// is: the usage, what the program does, the switches (those the usage leaves
// out too), the options and the exit statuses (the man page gridconv.1 has the
// same entries; a test compares them). Its first two paragraphs are also the
// summary noted when no file name is given.
static const char* const HelpUsage =
    "usage: gridconv PMBFILE [OUTFILE] [/Xn] [/Yn] [/Zn] [/Tn] [/Hn]\n"
    "       gridconv --help | --version\n";
static const char* const HelpSummary =
    "With PMBFILE alone, prints a summary of the PMB file: its corners and mesh\n"
    "size, its grid size, its highest and lowest height. With OUTFILE too,\n"
    "converts it into a SEM mesh map file of 320 x 320 points for terrview.\n";
static const char* const HelpDetails =
    "The window of the input starts at column /X and row /Y. The header's\n"
    "latitudes and longitudes are placeholders: put real ones in. The program's\n"
    "messages are Japanese, in UTF-8; the port's notes go to standard error.\n"
    "\n"
    "switches (last, after the file names; also with - and in lower case):\n"
    "  /Xn                 the first input column of the window (negative: the\n"
    "                      window starts left of the input, and those columns get\n"
    "                      no data)\n"
    "  /Yn                 the first input row of the window\n"
    "  /Zn                 320 of every n cells, spread evenly; below 320 is cell\n"
    "                      for cell (the default), /Z0 fits the whole input\n"
    "  /Tn                 T-mode (any n but -1): the whole input as records\n"
    "                      without a header line, at the scale 256 : n\n"
    "  /Hn                 accepted, changes nothing\n"
    "\n"
    "options (only as the sole argument):\n"
    "  --help, --version   this text, the version\n"
    "\n"
    "exit status:\n"
    "  0                   done\n"
    "  1                   the work failed: a file could not be read, created or\n"
    "                      written, the header claims 65,536 or more columns or\n"
    "                      rows, the window leaves nothing of the input, or the\n"
    "                      input is shorter than its header says\n"
    "  2                   the command line was misused: no file name, three or\n"
    "                      more, or an absolute path taken as a switch\n"
    "  128+N               ended by signal N (129 SIGHUP, 130 SIGINT, 131 SIGQUIT,\n"
    "                      141 SIGPIPE, 143 SIGTERM); the unfinished output is\n"
    "                      removed\n"
    "\n"
    "Every word behind the file names that begins with / or - is a switch, so\n"
    "name files by relative paths (../maps/in.pmb, not /home/me/maps/in.pmb).\n";

// The summary as notes, one line each, after the usage text of a command line
// without a file name.
static void NoteSummary() {
    std::string text = std::string(HelpUsage).substr(0, std::strchr(HelpUsage, '\n') - HelpUsage);
    PortNote("%s (try --help)", text.c_str());
    text = HelpSummary;
    std::replace(text.begin(), text.end(), '\n', ' ');
    text.pop_back();
    PortNote("%s", text.c_str());
}

// --help and --version count only as the sole argument, so that they change no
// rule of the program's own command line; returns -1 when neither is given.
static int PortOption(int argc, char** argv) {
    if (argc != 2) {
        return -1;
    }
    if (std::strcmp(argv[1], "--help") == 0) {
        PrintUsage();
        std::printf("\n%s\n%s%s", HelpUsage, HelpSummary, HelpDetails);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::fputs("gridconv " GRIDCONV_VERSION "\n", stdout);
        return 0;
    }
    return -1;
}

// Notes on a switch word that does not say what the program takes from it: a
// letter gridconv does not know, a number that reads as 0 for want of digits
// (the number of /T and /H may be left out), one that wraps at 16 bits, and
// characters after the number, which are ignored. Each matched letter's
// number is read from the character after it, as HandleSwitchWord does, and
// a further letter counts only when it follows directly.
static void NoteSwitchWord(const std::string& word) {
    if (word.rfind("--", 0) == 0) {
        PortNote("%s ignored: --help and --version count only as the sole argument", word.c_str());
        return;
    }
    size_t cursor = 1;
    size_t end = 1;            // after the last character the switch takes
    std::string withoutDigits; // "/X and /Y": the letters whose number reads as 0
    bool matched = false;
    for (const char letter : {'X', 'Y', 'H', 'Z', 'T'}) {
        char at = cursor < word.size() ? word[cursor] : '\0';
        if (cursor == 1 && at >= 'a' && at <= 'z') {
            at = static_cast<char>(at - 'a' + 'A');
        }
        if (at != letter) {
            continue;
        }
        matched = true;
        ++cursor;
        size_t i = cursor;
        while (i < word.size() && (word[i] == ' ' || word[i] == '\t')) {
            ++i;
        }
        const bool negative = i < word.size() && word[i] == '-';
        if (i < word.size() && (word[i] == '-' || word[i] == '+')) {
            ++i;
        }
        const size_t digits = i;
        int64_t value = 0;
        while (i < word.size() && word[i] >= '0' && word[i] <= '9') {
            value = std::min<int64_t>(value * 10 + (word[i] - '0'), 100000);
            ++i;
        }
        if (i == digits) {
            end = std::max(end, cursor);
            if (letter != 'T' && letter != 'H') {
                withoutDigits += std::string(withoutDigits.empty() ? "/" : " and /") + letter;
            }
            continue;
        }
        end = std::max(end, i);
        if (value > (negative ? 32768 : 32767)) {
            PortNote("%s: the number of /%c does not fit in 16 bits and is taken as %d",
                     word.c_str(), letter,
                     static_cast<int>(ReadSwitchNumber(word.c_str() + cursor)));
        }
    }
    if (!matched) {
        PortNote("switch %s ignored: the switches are /Xn, /Yn and /Zn (and /Tn, /Hn; see --help)",
                 word.c_str());
        return;
    }
    const std::string rest = word.substr(end);
    const char* whole =
        withoutDigits.find('Z') != std::string::npos ? " (/Z0 fits the whole input)" : "";
    if (!withoutDigits.empty() && rest.empty()) {
        PortNote("%s: no number after %s, taken as 0%s", word.c_str(), withoutDigits.c_str(),
                 whole);
    } else if (!withoutDigits.empty()) {
        PortNote("%s: \"%s\" is no number, %s taken as 0%s", word.c_str(), rest.c_str(),
                 withoutDigits.c_str(), whole);
    } else if (!rest.empty()) {
        PortNote("%s: \"%s\" ignored (one switch a word, a letter and a number)", word.c_str(),
                 rest.c_str());
    }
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
            PortNote("%s was taken as a switch: name files by relative paths (%s)",
                     words[i].c_str(), relative.empty() ? "such as ../in.pmb" : relative.c_str());
            misused = true;
        } else {
            NoteSwitchWord(words[i]);
        }
    }
    if (fileCount >= 3) {
        bool switchAmongNames = false;
        for (int i = 1; i <= fileCount; ++i) {
            switchAmongNames = switchAmongNames || words[i][0] == '/' || words[i][0] == '-';
        }
        PortNote(switchAmongNames ? "%d file names, nothing done: a switch stands before the last "
                                    "file name; switches go last, after the file names"
                                  : "%d file names, nothing done: give the PMB file, the output "
                                    "file, then the switches",
                 fileCount);
        misused = true;
    }
    return misused;
}

int GridconvMain(int argc, char** argv) {
    SetProgramName("gridconv");
    CatchEndSignals(FirstEndSignal::IsNoted);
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
        NoteSummary();
        return 2;
    }
    if (fileCount == 1) {
        const int status = PrintPmbSummary(argv);
        StopIfEndSignal();
        return misuse != 0 ? misuse : status;
    }
    if (fileCount == 2) {
        const int status = Switches.TModeSwitch == -1 ? ConvertToSem(argv) : ConvertTMode(argv);
        StopIfEndSignal();
        return misuse != 0 ? misuse : status;
    }
    // Three or more file names: nothing is done.
    return misuse;
}
