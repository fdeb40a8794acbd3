// The input-script language: one command a line, '#' comments, names of
// commands and keys in any case.
#include "viewer/run/input_script.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "viewer/pc/keys.h"

namespace {

// A word of the script as a message quotes it: at most 40 characters, with
// bytes that are not printable shown as '?', so that a corrupt file gives a
// readable one-line message.
std::string Shown(const std::string& word) {
    std::string shown;
    for (char ch : word.substr(0, 40)) {
        shown += (ch >= 32 && ch < 127) ? ch : '?';
    }
    return word.size() > 40 ? shown + "..." : shown;
}

constexpr KeyName KeyTable[] = {{"Esc", 0, ScanEsc},
                                {"1", 0, Scan1},
                                {"2", 0, Scan2},
                                {"3", 0, Scan3},
                                {"4", 0, Scan4},
                                {"5", 0, Scan5},
                                {"6", 0, Scan6},
                                {"7", 0, Scan7},
                                {"8", 0, Scan8},
                                {"9", 0, Scan9},
                                {"0", 0, Scan0},
                                {"Minus", 0, ScanMinus},
                                {"Equals", 0, ScanEquals},
                                {"Backspace", 0, ScanBackspace},
                                {"Tab", 0, ScanTab},
                                {"Q", 0, ScanQ},
                                {"W", 0, ScanW},
                                {"E", 0, ScanE},
                                {"R", 0, ScanR},
                                {"T", 0, ScanT},
                                {"Y", 0, ScanY},
                                {"U", 0, ScanU},
                                {"I", 0, ScanI},
                                {"O", 0, ScanO},
                                {"P", 0, ScanP},
                                {"LBracket", 0, ScanLeftBracket},
                                {"RBracket", 0, ScanRightBracket},
                                {"Enter", 0, ScanEnter},
                                {"LCtrl", 0, ScanLeftCtrl},
                                {"A", 0, ScanA},
                                {"S", 0, ScanS},
                                {"D", 0, ScanD},
                                {"F", 0, ScanF},
                                {"G", 0, ScanG},
                                {"H", 0, ScanH},
                                {"J", 0, ScanJ},
                                {"K", 0, ScanK},
                                {"L", 0, ScanL},
                                {"Semicolon", 0, ScanSemicolon},
                                {"Quote", 0, ScanQuote},
                                {"Backquote", 0, ScanBackquote},
                                {"LShift", 0, ScanLeftShift},
                                {"Backslash", 0, ScanBackslash},
                                {"Z", 0, ScanZ},
                                {"X", 0, ScanX},
                                {"C", 0, ScanC},
                                {"V", 0, ScanV},
                                {"B", 0, ScanB},
                                {"N", 0, ScanN},
                                {"M", 0, ScanM},
                                {"Comma", 0, ScanComma},
                                {"Period", 0, ScanPeriod},
                                {"Slash", 0, ScanSlash},
                                {"RShift", 0, ScanRightShift},
                                {"KPMultiply", 0, ScanKeypadMultiply},
                                {"LAlt", 0, ScanLeftAlt},
                                {"Space", 0, ScanSpace},
                                {"CapsLock", 0, ScanCapsLock},
                                {"F1", 0, ScanF1},
                                {"F2", 0, ScanF2},
                                {"F3", 0, ScanF3},
                                {"F4", 0, ScanF4},
                                {"F5", 0, ScanF5},
                                {"F6", 0, ScanF6},
                                {"F7", 0, ScanF7},
                                {"F8", 0, ScanF8},
                                {"F9", 0, ScanF9},
                                {"F10", 0, ScanF10},
                                {"NumLock", 0, ScanNumLock},
                                {"ScrollLock", 0, ScanScrollLock},
                                {"Home", 0, ScanHome},
                                {"Up", 0, ScanUp},
                                {"PgUp", 0, ScanPgUp},
                                {"KPMinus", 0, ScanKeypadMinus},
                                {"Left", 0, ScanLeft},
                                {"KP5", 0, ScanKeypad5},
                                {"Right", 0, ScanRight},
                                {"KPPlus", 0, ScanKeypadPlus},
                                {"End", 0, ScanEnd},
                                {"Down", 0, ScanDown},
                                {"PgDn", 0, ScanPgDn},
                                {"Ins", 0, ScanIns},
                                {"Del", 0, ScanDel},
                                {"F11", 0, ScanF11},
                                {"F12", 0, ScanF12},
                                {"GreyHome", ScanGreyPrefix, ScanHome},
                                {"GreyUp", ScanGreyPrefix, ScanUp},
                                {"GreyPgUp", ScanGreyPrefix, ScanPgUp},
                                {"GreyLeft", ScanGreyPrefix, ScanLeft},
                                {"GreyRight", ScanGreyPrefix, ScanRight},
                                {"GreyEnd", ScanGreyPrefix, ScanEnd},
                                {"GreyDown", ScanGreyPrefix, ScanDown},
                                {"GreyPgDn", ScanGreyPrefix, ScanPgDn},
                                {"GreyIns", ScanGreyPrefix, ScanIns},
                                {"GreyDel", ScanGreyPrefix, ScanDel},
                                {"KPEnter", ScanGreyPrefix, ScanKeypadEnter},
                                {"RCtrl", ScanGreyPrefix, ScanRightCtrl},
                                {"RAlt", ScanGreyPrefix, ScanRightAlt}};

// What `type` presses for each printable character of a US keyboard: the
// unshifted and the shifted character of each key of the main block.
constexpr struct {
    uint8_t code;
    char plain;
    char shifted;
} TypingTable[] = {
    {Scan1, '1', '!'},          {Scan2, '2', '@'},           {Scan3, '3', '#'},
    {Scan4, '4', '$'},          {Scan5, '5', '%'},           {Scan6, '6', '^'},
    {Scan7, '7', '&'},          {Scan8, '8', '*'},           {Scan9, '9', '('},
    {Scan0, '0', ')'},          {ScanMinus, '-', '_'},       {ScanEquals, '=', '+'},
    {ScanQ, 'q', 'Q'},          {ScanW, 'w', 'W'},           {ScanE, 'e', 'E'},
    {ScanR, 'r', 'R'},          {ScanT, 't', 'T'},           {ScanY, 'y', 'Y'},
    {ScanU, 'u', 'U'},          {ScanI, 'i', 'I'},           {ScanO, 'o', 'O'},
    {ScanP, 'p', 'P'},          {ScanLeftBracket, '[', '{'}, {ScanRightBracket, ']', '}'},
    {ScanA, 'a', 'A'},          {ScanS, 's', 'S'},           {ScanD, 'd', 'D'},
    {ScanF, 'f', 'F'},          {ScanG, 'g', 'G'},           {ScanH, 'h', 'H'},
    {ScanJ, 'j', 'J'},          {ScanK, 'k', 'K'},           {ScanL, 'l', 'L'},
    {ScanSemicolon, ';', ':'},  {ScanQuote, '\'', '"'},      {ScanBackquote, '`', '~'},
    {ScanBackslash, '\\', '|'}, {ScanZ, 'z', 'Z'},           {ScanX, 'x', 'X'},
    {ScanC, 'c', 'C'},          {ScanV, 'v', 'V'},           {ScanB, 'b', 'B'},
    {ScanN, 'n', 'N'},          {ScanM, 'm', 'M'},           {ScanComma, ',', '<'},
    {ScanPeriod, '.', '>'},     {ScanSlash, '/', '?'},       {ScanSpace, ' ', ' '}};

bool SameName(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Splits a line into words at blanks.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) {
            ++i;
        }
        const size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) {
            ++i;
        }
        if (i > start) {
            words.push_back(line.substr(start, i - start));
        }
    }
    return words;
}

// A whole decimal number in low..high, with an optional sign.
bool ParseNumber(const std::string& word, int32_t low, int32_t high, int32_t& value) {
    size_t i = (word[0] == '-' || word[0] == '+') ? 1 : 0;
    if (i == word.size() || word.size() > 12) {
        return false;
    }
    int64_t v = 0;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') {
            return false;
        }
        v = v * 10 + (word[i] - '0');
    }
    if (word[0] == '-') {
        v = -v;
    }
    if (v < low || v > high) {
        return false;
    }
    value = static_cast<int32_t>(v);
    return true;
}

// Appends a command of this kind and line, to be filled in.
ScriptCommand& AddCommand(std::vector<ScriptCommand>& commands, ScriptOp op, int line) {
    ScriptCommand& command = commands.emplace_back();
    command.op = op;
    command.line = line;
    return command;
}

void AddKey(std::vector<ScriptCommand>& commands, ScriptOp op, uint8_t prefix, uint8_t code,
            int line) {
    ScriptCommand& command = AddCommand(commands, op, line);
    command.prefix = prefix;
    command.code = code;
}

void AddTap(std::vector<ScriptCommand>& commands, uint8_t prefix, uint8_t code, int line) {
    AddKey(commands, ScriptOp::Press, prefix, code, line);
    AddKey(commands, ScriptOp::Release, prefix, code, line);
}

// The taps that type one character, with Shift around them where needed.
bool AddTyping(std::vector<ScriptCommand>& commands, char c, int line) {
    for (const auto& key : TypingTable) {
        if (c == key.plain) {
            AddTap(commands, 0, key.code, line);
            return true;
        }
        if (c == key.shifted) {
            AddKey(commands, ScriptOp::Press, 0, ScanLeftShift, line);
            AddTap(commands, 0, key.code, line);
            AddKey(commands, ScriptOp::Release, 0, ScanLeftShift, line);
            return true;
        }
    }
    return false;
}

// What a command's parser works on: the line's words (after the comment is
// cut off), the line's text for `type`, and where the commands go.
struct ScriptLine {
    const std::vector<std::string>& words;
    const std::string& text;
    int line;
    std::vector<ScriptCommand>& commands;
};

// Each parser adds the line's commands, or returns what is wrong.
using CommandParser = std::string (*)(const ScriptLine& line);

// The key named by the word at `index` of the line.
std::string ParseKey(const ScriptLine& line, size_t index, const KeyName*& key) {
    key = FindKey(line.words[index]);
    return key != nullptr ? "" : "unknown key '" + Shown(line.words[index]) + "'";
}

std::string ParsePressOrRelease(const ScriptLine& line, ScriptOp op) {
    const KeyName* key = nullptr;
    std::string wrong = ParseKey(line, 1, key);
    if (wrong.empty()) {
        AddKey(line.commands, op, key->prefix, key->code, line.line);
    }
    return wrong;
}

std::string ParsePress(const ScriptLine& line) {
    return ParsePressOrRelease(line, ScriptOp::Press);
}

std::string ParseRelease(const ScriptLine& line) {
    return ParsePressOrRelease(line, ScriptOp::Release);
}

std::string ParseTap(const ScriptLine& line) {
    const KeyName* key = nullptr;
    std::string wrong = ParseKey(line, 1, key);
    if (wrong.empty()) {
        AddTap(line.commands, key->prefix, key->code, line.line);
    }
    return wrong;
}

void AddFrames(std::vector<ScriptCommand>& commands, int32_t count, int line) {
    AddCommand(commands, ScriptOp::Frames, line).first = count;
}

// `hold KEY N` is `press KEY`, `frames N`, `release KEY`.
std::string ParseHold(const ScriptLine& line) {
    const KeyName* key = nullptr;
    std::string wrong = ParseKey(line, 1, key);
    if (!wrong.empty()) {
        return wrong;
    }
    int32_t count = 0;
    if (!ParseNumber(line.words[2], 1, 1000000000, count)) {
        return "bad number of frames '" + Shown(line.words[2]) + "' (hold KEY N needs N >= 1)";
    }
    AddKey(line.commands, ScriptOp::Press, key->prefix, key->code, line.line);
    AddFrames(line.commands, count, line.line);
    AddKey(line.commands, ScriptOp::Release, key->prefix, key->code, line.line);
    return "";
}

// `type` takes the rest of the line as it stands, '#' included: everything
// after the one blank that follows the command word.
std::string ParseType(const ScriptLine& line) {
    size_t start = 0;
    while (start < line.text.size() && IsBlank(line.text[start])) {
        ++start;
    }
    start += 4;
    if (start < line.text.size()) {
        ++start;
    }
    for (size_t i = start; i < line.text.size(); ++i) {
        if (!AddTyping(line.commands, line.text[i], line.line)) {
            return "cannot type character " +
                   std::to_string(static_cast<unsigned char>(line.text[i]));
        }
    }
    return "";
}

std::string ParseFrames(const ScriptLine& line) {
    int32_t count = 0;
    if (!ParseNumber(line.words[1], 0, 1000000000, count)) {
        return "bad number of frames '" + Shown(line.words[1]) + "'";
    }
    AddFrames(line.commands, count, line.line);
    return "";
}

std::string ParseMouse(const ScriptLine& line) {
    int32_t dx = 0;
    int32_t dy = 0;
    if (!ParseNumber(line.words[1], -32768, 32767, dx) ||
        !ParseNumber(line.words[2], -32768, 32767, dy)) {
        return "bad mouse motion (whole numbers -32768..32767)";
    }
    ScriptCommand& command = AddCommand(line.commands, ScriptOp::Mouse, line.line);
    command.first = dx;
    command.second = dy;
    return "";
}

std::string ParseButton(const ScriptLine& line) {
    const std::string& button = line.words[1];
    const std::string& state = line.words[2];
    if (!SameName(button, "left") && !SameName(button, "right")) {
        return "unknown button '" + Shown(button) + "'";
    }
    if (!SameName(state, "down") && !SameName(state, "up")) {
        return "unknown button state '" + Shown(state) + "'";
    }
    ScriptCommand& command = AddCommand(line.commands, ScriptOp::Button, line.line);
    command.first = SameName(button, "right") ? 1 : 0;
    command.second = SameName(state, "down") ? 1 : 0;
    return "";
}

std::string ParseScreenshot(const ScriptLine& line) {
    AddCommand(line.commands, ScriptOp::Screenshot, line.line).fileName = line.words[1];
    return "";
}

std::string ParseQuit(const ScriptLine& line) {
    AddCommand(line.commands, ScriptOp::Quit, line.line);
    return "";
}

// The commands: the number of words a line of each has (the command word
// included; 0 for `type`, which takes the rest of the line), what a line with
// fewer is told, and the parser.
constexpr struct {
    const char* name;
    size_t words;
    const char* missing;
    CommandParser parse;
} CommandTable[] = {
    {"press", 2, "missing key name", ParsePress},
    {"release", 2, "missing key name", ParseRelease},
    {"tap", 2, "missing key name", ParseTap},
    {"hold", 3, "missing key name or number of frames: hold KEY N", ParseHold},
    {"type", 0, "", ParseType},
    {"frames", 2, "missing number of frames", ParseFrames},
    {"mouse", 3, "missing number: mouse DX DY", ParseMouse},
    {"button", 3, "missing button or state: button left|right down|up", ParseButton},
    {"screenshot", 2, "missing file name", ParseScreenshot},
    {"quit", 1, "", ParseQuit},
};

// One line's commands; returns "" or what is wrong with it.
std::string ParseLine(const std::string& rawLine, int line, std::vector<ScriptCommand>& commands) {
    std::string text = rawLine;
    if (!text.empty() && text.back() == '\r') {
        text.pop_back(); // the line end of a CR LF file
    }
    std::vector<std::string> words = Words(text);
    // `type` is known before the comment is cut off: its text may hold '#'.
    if (!words.empty() && SameName(words[0], "type")) {
        return ParseType({words, text, line, commands});
    }
    const size_t hash = text.find('#');
    if (hash != std::string::npos) {
        text.erase(hash);
        words = Words(text);
    }
    if (words.empty()) {
        return "";
    }
    for (const auto& command : CommandTable) {
        if (!SameName(words[0], command.name)) {
            continue;
        }
        if (words.size() < command.words) {
            return command.missing;
        }
        const std::string wrong = command.parse({words, text, line, commands});
        if (wrong.empty() && command.words > 0 && words.size() > command.words) {
            return "unexpected '" + Shown(words[command.words]) + "'";
        }
        return wrong;
    }
    return "unknown command '" + Shown(words[0]) + "'";
}

} // namespace

const KeyName* FindKey(const std::string& name) {
    for (const KeyName& key : KeyTable) {
        if (SameName(name, key.name)) {
            return &key;
        }
    }
    return nullptr;
}

const char* NameOfKey(uint8_t prefix, uint8_t code) {
    for (const KeyName& key : KeyTable) {
        if (key.prefix == prefix && key.code == code) {
            return key.name;
        }
    }
    return nullptr;
}

bool ParseScript(const std::string& text, const std::string& name,
                 std::vector<ScriptCommand>& commands, std::string& error) {
    commands.clear();
    int line = 1;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string wrong = ParseLine(text.substr(start, end - start), line, commands);
        if (!wrong.empty()) {
            error = name + ":" + std::to_string(line) + ": " + wrong;
            commands.clear();
            return false;
        }
        start = end + 1;
        ++line;
    }
    return true;
}

bool LoadScript(const std::string& path, std::vector<ScriptCommand>& commands, std::string& error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = path + ": cannot read the script: " + std::strerror(errno);
        return false;
    }
    // A script longer than any flight needs (an endless stream such as
    // /dev/zero) is refused rather than read until memory runs out.
    constexpr size_t MaxScriptBytes = size_t{64} << 20;
    std::string text;
    char buffer[4096];
    size_t n;
    while (text.size() <= MaxScriptBytes && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, n);
    }
    if (text.size() > MaxScriptBytes) {
        std::fclose(file);
        error = path + ": cannot read the script: it goes on past 64 MB";
        return false;
    }
    const bool readError = std::ferror(file) != 0;
    const int readErrno = errno;
    std::fclose(file);
    if (readError) {
        error = path + ": cannot read the script: " + std::strerror(readErrno);
        return false;
    }
    return ParseScript(text, path, commands, error);
}
