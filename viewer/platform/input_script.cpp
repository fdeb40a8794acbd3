// The input-script language: one command a line, '#' comments, names of
// commands and keys in any case.
#include "viewer/platform/input_script.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

constexpr uint8_t Grey = 0xE0;
constexpr uint8_t LeftShiftCode = 0x2A;

constexpr KeyName KeyTable[] = {
    {"Esc", 0, 0x01},         {"1", 0, 0x02},           {"2", 0, 0x03},
    {"3", 0, 0x04},           {"4", 0, 0x05},           {"5", 0, 0x06},
    {"6", 0, 0x07},           {"7", 0, 0x08},           {"8", 0, 0x09},
    {"9", 0, 0x0A},           {"0", 0, 0x0B},           {"Minus", 0, 0x0C},
    {"Equals", 0, 0x0D},      {"Backspace", 0, 0x0E},   {"Tab", 0, 0x0F},
    {"Q", 0, 0x10},           {"W", 0, 0x11},           {"E", 0, 0x12},
    {"R", 0, 0x13},           {"T", 0, 0x14},           {"Y", 0, 0x15},
    {"U", 0, 0x16},           {"I", 0, 0x17},           {"O", 0, 0x18},
    {"P", 0, 0x19},           {"LBracket", 0, 0x1A},    {"RBracket", 0, 0x1B},
    {"Enter", 0, 0x1C},       {"LCtrl", 0, 0x1D},       {"A", 0, 0x1E},
    {"S", 0, 0x1F},           {"D", 0, 0x20},           {"F", 0, 0x21},
    {"G", 0, 0x22},           {"H", 0, 0x23},           {"J", 0, 0x24},
    {"K", 0, 0x25},           {"L", 0, 0x26},           {"Semicolon", 0, 0x27},
    {"Quote", 0, 0x28},       {"Backquote", 0, 0x29},   {"LShift", 0, 0x2A},
    {"Backslash", 0, 0x2B},   {"Z", 0, 0x2C},           {"X", 0, 0x2D},
    {"C", 0, 0x2E},           {"V", 0, 0x2F},           {"B", 0, 0x30},
    {"N", 0, 0x31},           {"M", 0, 0x32},           {"Comma", 0, 0x33},
    {"Period", 0, 0x34},      {"Slash", 0, 0x35},       {"RShift", 0, 0x36},
    {"KPMultiply", 0, 0x37},  {"LAlt", 0, 0x38},        {"Space", 0, 0x39},
    {"CapsLock", 0, 0x3A},    {"F1", 0, 0x3B},          {"F2", 0, 0x3C},
    {"F3", 0, 0x3D},          {"F4", 0, 0x3E},          {"F5", 0, 0x3F},
    {"F6", 0, 0x40},          {"F7", 0, 0x41},          {"F8", 0, 0x42},
    {"F9", 0, 0x43},          {"F10", 0, 0x44},         {"NumLock", 0, 0x45},
    {"ScrollLock", 0, 0x46},  {"Home", 0, 0x47},        {"Up", 0, 0x48},
    {"PgUp", 0, 0x49},        {"KPMinus", 0, 0x4A},     {"Left", 0, 0x4B},
    {"KP5", 0, 0x4C},         {"Right", 0, 0x4D},       {"KPPlus", 0, 0x4E},
    {"End", 0, 0x4F},         {"Down", 0, 0x50},        {"PgDn", 0, 0x51},
    {"Ins", 0, 0x52},         {"Del", 0, 0x53},         {"F11", 0, 0x57},
    {"F12", 0, 0x58},         {"GreyHome", Grey, 0x47}, {"GreyUp", Grey, 0x48},
    {"GreyPgUp", Grey, 0x49}, {"GreyLeft", Grey, 0x4B}, {"GreyRight", Grey, 0x4D},
    {"GreyEnd", Grey, 0x4F},  {"GreyDown", Grey, 0x50}, {"GreyPgDn", Grey, 0x51},
    {"GreyIns", Grey, 0x52},  {"GreyDel", Grey, 0x53},  {"KPEnter", Grey, 0x1C},
    {"RCtrl", Grey, 0x1D},    {"RAlt", Grey, 0x38}};

// What `type` presses for each printable character of a US keyboard: the
// unshifted and the shifted character of each key of the main block.
constexpr struct {
    uint8_t code;
    char plain;
    char shifted;
} TypingTable[] = {
    {0x02, '1', '!'}, {0x03, '2', '@'},  {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'},  {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'},  {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'},  {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'},  {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'},  {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'},  {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'},  {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'},  {0x39, ' ', ' '}};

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
            AddKey(commands, ScriptOp::Press, 0, LeftShiftCode, line);
            AddTap(commands, 0, key.code, line);
            AddKey(commands, ScriptOp::Release, 0, LeftShiftCode, line);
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
        error = path + ": cannot read the script";
        return false;
    }
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, n);
    }
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) {
        error = path + ": cannot read the script";
        return false;
    }
    return ParseScript(text, path, commands, error);
}
