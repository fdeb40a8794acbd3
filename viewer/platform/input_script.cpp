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

void AddKey(std::vector<ScriptCommand>& commands, ScriptOp op, uint8_t prefix, uint8_t code,
            int line) {
    ScriptCommand command;
    command.op = op;
    command.prefix = prefix;
    command.code = code;
    command.line = line;
    commands.push_back(command);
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

// One line's command; returns "" or what is wrong with it.
std::string ParseLine(const std::string& rawLine, int line, std::vector<ScriptCommand>& commands) {
    std::string text = rawLine;
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
    }
    // `type` takes the rest of the line as it stands, '#' included.
    const std::vector<std::string> head = Words(text);
    if (!head.empty() && SameName(head[0], "type")) {
        size_t start = text.find_first_not_of(" \t");
        start += 4;
        if (start < text.size()) {
            ++start; // the one blank after the command word
        }
        for (size_t i = start; i < text.size(); ++i) {
            if (!AddTyping(commands, text[i], line)) {
                return "cannot type character " +
                       std::to_string(static_cast<unsigned char>(text[i]));
            }
        }
        return "";
    }
    const size_t hash = text.find('#');
    if (hash != std::string::npos) {
        text.erase(hash);
    }
    const std::vector<std::string> words = Words(text);
    if (words.empty()) {
        return "";
    }
    const std::string& name = words[0];
    size_t wanted = 0;
    ScriptCommand command;
    command.line = line;
    if (SameName(name, "press") || SameName(name, "release") || SameName(name, "tap")) {
        if (words.size() < 2) {
            return "missing key name";
        }
        const KeyName* key = FindKey(words[1]);
        if (key == nullptr) {
            return "unknown key '" + Shown(words[1]) + "'";
        }
        wanted = 2;
        if (words.size() > wanted) {
            return "unexpected '" + Shown(words[wanted]) + "'";
        }
        if (SameName(name, "tap")) {
            AddTap(commands, key->prefix, key->code, line);
        } else {
            AddKey(commands, SameName(name, "press") ? ScriptOp::Press : ScriptOp::Release,
                   key->prefix, key->code, line);
        }
        return "";
    }
    if (SameName(name, "frames")) {
        if (words.size() < 2) {
            return "missing number of frames";
        }
        if (!ParseNumber(words[1], 0, 1000000000, command.first)) {
            return "bad number of frames '" + Shown(words[1]) + "'";
        }
        command.op = ScriptOp::Frames;
        wanted = 2;
    } else if (SameName(name, "mouse")) {
        if (words.size() < 3) {
            return "missing number: mouse DX DY";
        }
        if (!ParseNumber(words[1], -32768, 32767, command.first) ||
            !ParseNumber(words[2], -32768, 32767, command.second)) {
            return "bad mouse motion (whole numbers -32768..32767)";
        }
        command.op = ScriptOp::Mouse;
        wanted = 3;
    } else if (SameName(name, "button")) {
        if (words.size() < 3) {
            return "missing button or state: button left|right down|up";
        }
        if (SameName(words[1], "left") || SameName(words[1], "right")) {
            command.first = SameName(words[1], "right") ? 1 : 0;
        } else {
            return "unknown button '" + Shown(words[1]) + "'";
        }
        if (SameName(words[2], "down") || SameName(words[2], "up")) {
            command.second = SameName(words[2], "down") ? 1 : 0;
        } else {
            return "unknown button state '" + Shown(words[2]) + "'";
        }
        command.op = ScriptOp::Button;
        wanted = 3;
    } else if (SameName(name, "screenshot")) {
        if (words.size() < 2) {
            return "missing file name";
        }
        command.op = ScriptOp::Screenshot;
        command.fileName = words[1];
        wanted = 2;
    } else if (SameName(name, "quit")) {
        command.op = ScriptOp::Quit;
        wanted = 1;
    } else {
        return "unknown command '" + Shown(name) + "'";
    }
    if (words.size() > wanted) {
        return "unexpected '" + Shown(words[wanted]) + "'";
    }
    commands.push_back(command);
    return "";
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
