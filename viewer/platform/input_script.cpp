// The input-script language: one command a line, '#' comments, names of
// commands and keys in any case.
#include "viewer/platform/input_script.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "viewer/platform/keys.h"

namespace {

// A word of the script as a message quotes it: at most 40 characters, with
// bytes that are not printable shown as '?', so that a corrupt file gives a
// readable one-line message.
std::string Shown(const std::string& word) {
    std::string shown;
    for (char ch : word.substr(0, 40)) {
        // Bytes from 128 up give '?' whether char is signed or not: signed, they are negative and
        // fail the first test; unsigned, they fail the second.
        shown += (ch >= 32 && ch < 127) ? ch : '?';
    }
    // The dots come on top of the 40 characters, so a long word shows as 43.
    return word.size() > 40 ? shown + "..." : shown;
}

// Each entry is a name, a prefix byte (0 for none) and a scan code. The code alone does not
// identify a key: Home and GreyHome share ScanHome and differ only in the prefix. FindKey and
// NameOfKey both stop at the first match, so a name must be unique without regard to case, and a
// prefix and code pair must be unique too. A name with a blank or a '#' in it could not be written
// in a script, since ParseLine cuts the line at both.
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
    // No prefix is stored, because AddTyping sends these keys with prefix 0.
    uint8_t code;
    char plain;
    // Space has the same character in both columns; AddTyping tests the plain one first, so a
    // space is typed without Shift.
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

// Compares two names without regard to case. The lengths must agree first, so a beginning such as
// "F1" does not match "F10", and the loop can index both strings without a further check.
bool SameName(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts matter: std::tolower is undefined for negative values other than EOF, which a
        // signed char holding a byte above 127 would give.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The carriage return counts as a blank so that it does not stick to a word. The newline is not
// needed here, since ParseScript has already cut the text at it.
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
        // With blanks at the end of the line, the first inner loop runs to the end and leaves
        // start equal to i; without this test an empty word would be added.
        if (i > start) {
            words.push_back(line.substr(start, i - start));
        }
    }
    return words;
}

// A whole decimal number in low..high, with an optional sign.
bool ParseNumber(const std::string& word, int32_t low, int32_t high, int32_t& value) {
    // For an empty word, word[0] is the string's terminating null, so i stays 0 and equals the
    // size; the next test then refuses it, as it refuses a lone sign.
    size_t i = (word[0] == '-' || word[0] == '+') ? 1 : 0;
    // The limit of 12 characters, sign included, keeps v far below the range of int64_t, so the
    // loop below cannot overflow. It also refuses a small number padded with zeros to 13
    // characters or more.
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
    // The range is tested in 64 bits, before the cast narrows the number. On failure value is left
    // as it was.
    if (v < low || v > high) {
        return false;
    }
    value = static_cast<int32_t>(v);
    return true;
}

// Appends one press or release. The script line goes with it; the fields that keys do not use keep
// what a new ScriptCommand holds.
void AddKey(std::vector<ScriptCommand>& commands, ScriptOp op, uint8_t prefix, uint8_t code,
            int line) {
    ScriptCommand command;
    command.op = op;
    command.prefix = prefix;
    command.code = code;
    command.line = line;
    commands.push_back(command);
}

// A tap is a press and a release directly after one another, with no Frames command between them.
// A script that wants the key held for some frames has to use press, frames and release instead.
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
        // For 'A' this adds four commands: press LShift, press A, release A, release LShift. The
        // order keeps Shift down for the whole tap. Shift is released after each character, so
        // "AB" gives eight commands, not six.
        if (c == key.shifted) {
            AddKey(commands, ScriptOp::Press, 0, ScanLeftShift, line);
            AddTap(commands, 0, key.code, line);
            AddKey(commands, ScriptOp::Release, 0, ScanLeftShift, line);
            return true;
        }
    }
    // Nothing has been added for a character that is in neither column, such as a tab.
    return false;
}

// One line's command; returns "" or what is wrong with it.
std::string ParseLine(const std::string& rawLine, int line, std::vector<ScriptCommand>& commands) {
    std::string text = rawLine;
    // A file with CR LF line ends leaves the CR here. IsBlank would hide it from the other
    // commands, but `type` takes the line as it stands and would refuse it as a character that
    // cannot be typed.
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
    }
    // `type` takes the rest of the line as it stands, '#' included.
    const std::vector<std::string> head = Words(text);
    // This has to come before the '#' comment is cut off and before the check for surplus words,
    // since both would damage the text to be typed.
    if (!head.empty() && SameName(head[0], "type")) {
        size_t start = text.find_first_not_of(" \t");
        // Four is the length of "type", in whatever case it was written.
        start += 4;
        if (start < text.size()) {
            // Only one blank is skipped; further ones are typed. "type  a" with two blanks gives a
            // tap of Space and then a tap of A, while a bare "type" gives no commands and no
            // error.
            ++start; // the one blank after the command word
        }
        for (size_t i = start; i < text.size(); ++i) {
            // The characters before a bad one have already been added when this fails; ParseScript
            // clears the whole list on an error, so they do not survive.
            if (!AddTyping(commands, text[i], line)) {
                // The byte is given as a number, 9 for a tab, so that the message stays readable
                // whatever it is.
                return "cannot type character " +
                       std::to_string(static_cast<unsigned char>(text[i]));
            }
        }
        return "";
    }
    // A '#' starts a comment even in the middle of a word, so a screenshot file name cannot
    // contain one.
    const size_t hash = text.find('#');
    if (hash != std::string::npos) {
        text.erase(hash);
    }
    const std::vector<std::string> words = Words(text);
    if (words.empty()) {
        return "";
    }
    const std::string& name = words[0];
    // The number of words the command takes, its own name included. Each branch sets it, and it is
    // also the index of the first surplus word.
    size_t wanted = 0;
    ScriptCommand command;
    command.line = line;
    // The key commands return from inside this branch, because they append through AddKey and
    // AddTap, and a tap makes two entries. The commands further down fill the one shared command,
    // which is appended at the end.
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
        // Zero frames is accepted; a negative number is not.
        if (!ParseNumber(words[1], 0, 1000000000, command.first)) {
            return "bad number of frames '" + Shown(words[1]) + "'";
        }
        command.op = ScriptOp::Frames;
        wanted = 2;
    } else if (SameName(name, "mouse")) {
        if (words.size() < 3) {
            return "missing number: mouse DX DY";
        }
        // The limits are those of int16_t, the type in which HostMouseMotion takes its two
        // distances.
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
            // The same numbers as HostMouseButton uses: 0 for left, 1 for right.
            command.first = SameName(words[1], "right") ? 1 : 0;
        } else {
            return "unknown button '" + Shown(words[1]) + "'";
        }
        if (SameName(words[2], "down") || SameName(words[2], "up")) {
            // The state is kept as 1 for down and 0 for up.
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
        // The name is a single word, so it cannot contain blanks; a second word is refused below
        // as unexpected.
        command.fileName = words[1];
        wanted = 2;
    } else if (SameName(name, "quit")) {
        command.op = ScriptOp::Quit;
        wanted = 1;
    } else {
        return "unknown command '" + Shown(name) + "'";
    }
    // For "quit now", wanted is 1 and words[1] is reported: unexpected 'now'.
    if (words.size() > wanted) {
        return "unexpected '" + Shown(words[wanted]) + "'";
    }
    // Reached only when the whole line is sound, so a refused line leaves no half-filled command.
    commands.push_back(command);
    return "";
}

} // namespace

// Looks a name up without regard to case. The result points into KeyTable and stays valid for the
// whole run; an unknown name gives nullptr, which callers must test.
const KeyName* FindKey(const std::string& name) {
    for (const KeyName& key : KeyTable) {
        if (SameName(name, key.name)) {
            return &key;
        }
    }
    return nullptr;
}

// The reverse of FindKey. Prefix and code must both match, so the prefix decides between Enter's
// neighbours such as Home and GreyHome; a pair not in the table gives nullptr.
const char* NameOfKey(uint8_t prefix, uint8_t code) {
    for (const KeyName& key : KeyTable) {
        if (key.prefix == prefix && key.code == code) {
            return key.name;
        }
    }
    return nullptr;
}

// Cuts the text into lines and hands each to ParseLine, stopping at the first error. The result is
// all or nothing: on failure commands is empty, and error reads like "demo.txt:3: missing key
// name". On success error is not touched.
bool ParseScript(const std::string& text, const std::string& name,
                 std::vector<ScriptCommand>& commands, std::string& error) {
    commands.clear();
    int line = 1;
    size_t start = 0;
    // The test is <= so that the last line is parsed even without a newline. For "quit\n", of size
    // 5, the second round starts at 5 and parses an empty line, which adds nothing; start then
    // becomes 6 and the loop ends. An empty text is therefore a valid script without commands.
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

// Reads the whole file before parsing any of it. If the file cannot be opened or read, commands is
// left as it was; only ParseScript clears it.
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
    // fread returns 0 both at the end of the file and on an error, and only ferror tells them
    // apart. It must be asked before fclose, after which the stream may not be used.
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) {
        error = path + ": cannot read the script";
        return false;
    }
    return ParseScript(text, path, commands, error);
}
