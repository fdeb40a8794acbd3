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

// The taps that type one printable character, with Shift around them where a
// US keyboard needs Shift: the first key without the grey prefix that types
// it plain or shifted, so a key of the main block before one of the keypad.
bool AddTyping(std::vector<ScriptCommand>& commands, char c, int line) {
    if (c < ' ' || c > '~') {
        return false;
    }
    for (const KeyInfo& key : KeyTable) {
        if (key.prefix != 0) {
            continue;
        }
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
std::string ParseKey(const ScriptLine& line, size_t index, const KeyInfo*& key) {
    key = FindKey(line.words[index]);
    return key != nullptr ? "" : "unknown key '" + Shown(line.words[index]) + "'";
}

std::string ParsePressOrRelease(const ScriptLine& line, ScriptOp op) {
    const KeyInfo* key = nullptr;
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
    const KeyInfo* key = nullptr;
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
    const KeyInfo* key = nullptr;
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

const KeyInfo* FindKey(const std::string& name) {
    for (const KeyInfo& key : KeyTable) {
        if (SameName(name, key.name)) {
            return &key;
        }
    }
    return nullptr;
}

const char* NameOfKey(uint8_t prefix, uint8_t code) {
    const KeyInfo* key = FindKeyByCode(prefix, code);
    return key != nullptr ? key->name : nullptr;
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
