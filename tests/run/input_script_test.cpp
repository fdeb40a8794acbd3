// The input-script language.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/run/input_script.h"

namespace {

// Runs script text through ParseScript and checks the commands or the error message that come out.
// Parse expects success and ParseError expects failure; both pass "s.txt" as the file name, which
// is why it turns up in the expected messages. Their expectations do not stop a test, so a failed
// Parse still returns whatever commands it holds. Keys then boils a command list down to its key
// presses and releases, so that tests of typing can compare one string. FindKey, NameOfKey and
// LoadScript are checked directly.
std::vector<ScriptCommand> Parse(const std::string& text) {
    std::vector<ScriptCommand> commands;
    std::string error;
    EXPECT_TRUE(ParseScript(text, "s.txt", commands, error)) << error;
    return commands;
}

std::string ParseError(const std::string& text) {
    std::vector<ScriptCommand> commands;
    std::string error;
    EXPECT_FALSE(ParseScript(text, "s.txt", commands, error)) << text;
    return error;
}

// Keys as "+CODE" (press) and "-CODE" (release), grey keys with "E0:".
std::string Keys(const std::vector<ScriptCommand>& commands) {
    std::string out;
    char buffer[16];
    for (const ScriptCommand& c : commands) {
        // Frames, mouse and other commands are left out, so a string from Keys says nothing of the
        // waits between the keys.
        if (c.op != ScriptOp::Press && c.op != ScriptOp::Release) {
            continue;
        }
        // The longest entry, such as "+E0:4B ", takes 7 characters and the terminating zero, well
        // within the buffer. The trailing blank stays, so expected strings must end in one too.
        std::snprintf(buffer, sizeof buffer, "%s%s%02X ", c.op == ScriptOp::Press ? "+" : "-",
                      c.prefix != 0 ? "E0:" : "", c.code);
        out += buffer;
    }
    return out;
}

TEST(InputScript, CommandsCommentsAndCase) {
    const auto commands = Parse("# a comment\n"
                                "\n"
                                "PRESS up   # held\n"
                                "frames 5\r\n"
                                "Release UP\n"
                                "tap GreyLeft\n"
                                "mouse -20 35\n"
                                "button Right DOWN\n"
                                "screenshot shot.png\n"
                                "frames 0\n"
                                "quit\n");
    // The tap gives two commands, a press and a release, while the comment and the blank line give
    // none: nine command lines make ten entries. The assertion stops the test before the fixed
    // indices below could run past the end.
    ASSERT_EQ(commands.size(), 10u);
    EXPECT_EQ(Keys(commands), "+48 -48 +E0:4B -E0:4B ");
    EXPECT_EQ(commands[1].op, ScriptOp::Frames);
    EXPECT_EQ(commands[1].first, 5);
    EXPECT_EQ(commands[1].line, 4);
    EXPECT_EQ(commands[5].op, ScriptOp::Mouse);
    EXPECT_EQ(commands[5].first, -20);
    EXPECT_EQ(commands[5].second, 35);
    EXPECT_EQ(commands[6].op, ScriptOp::Button);
    // The right button is 1 in first, and down is 1 in second.
    EXPECT_EQ(commands[6].first, 1);
    EXPECT_EQ(commands[6].second, 1);
    EXPECT_EQ(commands[7].fileName, "shot.png");
    EXPECT_EQ(commands[8].first, 0);
    EXPECT_EQ(commands[9].op, ScriptOp::Quit);
}

TEST(InputScript, KeyNames) {
    const struct {
        const char* name;
        uint8_t prefix;
        uint8_t code;
    } keys[] = {{"Esc", 0, 0x01},         {"0", 0, 0x0B},          {"backquote", 0, 0x29},
                {"KPMultiply", 0, 0x37},  {"F10", 0, 0x44},        {"KP5", 0, 0x4C},
                {"del", 0, 0x53},         {"F11", 0, 0x57},        {"F12", 0, 0x58},
                {"GreyPgDn", 0xE0, 0x51}, {"KPEnter", 0xE0, 0x1C}, {"RCtrl", 0xE0, 0x1D},
                {"RAlt", 0xE0, 0x38}};
    for (const auto& key : keys) {
        const KeyInfo* found = FindKey(key.name);
        // A null result must end the test here, as found is dereferenced next.
        ASSERT_NE(found, nullptr) << key.name;
        EXPECT_EQ(found->prefix, key.prefix) << key.name;
        EXPECT_EQ(found->code, key.code) << key.name;
    }
    // The centre keypad key has no grey twin, so the name must find nothing rather than fall back
    // to KP5.
    EXPECT_EQ(FindKey("GreyKP5"), nullptr);
    EXPECT_STREQ(NameOfKey(0xE0, 0x48), "GreyUp");
}

TEST(InputScript, TypeUsesShiftWhereNeeded) {
    // Shift (2A) goes down and up around each character that needs it: B is +2A +30 -30 -2A. The
    // "1" and the "!" share code 02 and differ just by that wrapping.
    EXPECT_EQ(Keys(Parse("type aB 1!")),
              "+1E -1E +2A +30 -30 -2A +39 -39 +02 -02 +2A +02 -02 -2A ");
    // The rest of the line, '#' included.
    EXPECT_EQ(Keys(Parse("type #")), "+2A +04 -04 -2A ");
}

TEST(InputScript, BlanksAreAlikeBeforeAndAfterTheCommandWord) {
    // Space, tab and CR are blanks wherever they stand; a CR LF line end is
    // not typed.
    for (const char* text :
         {"type ab", "\rtype ab", " \t\r type\tab", "type\rab", "type ab\r\n", "\r\ttype ab\r"}) {
        EXPECT_EQ(Keys(Parse(text)), "+1E -1E +30 -30 ") << text;
    }
    // A CR also parts the command word from its argument, and the one before LF must not become
    // part of the key name.
    EXPECT_EQ(Keys(Parse("\rpress\rA\r\nrelease\tA")), "+1E -1E ");
}

TEST(InputScript, HoldIsPressFramesRelease) {
    const auto hold = Parse("hold Home 3\nhold GreyLeft 1 # comment\n");
    const auto spelled = Parse("press Home\nframes 3\nrelease Home\n"
                               "press GreyLeft\nframes 1\nrelease GreyLeft\n");
    // Both texts should give six commands. Unequal sizes end the test, since the loop indexes both
    // lists by the size of one.
    ASSERT_EQ(hold.size(), spelled.size());
    for (size_t i = 0; i < hold.size(); ++i) {
        // The line field is not compared: the same commands stand on two lines in one text and on
        // six in the other.
        EXPECT_EQ(hold[i].op, spelled[i].op) << i;
        EXPECT_EQ(hold[i].prefix, spelled[i].prefix) << i;
        EXPECT_EQ(hold[i].code, spelled[i].code) << i;
        EXPECT_EQ(hold[i].first, spelled[i].first) << i;
    }
}

TEST(InputScript, ErrorsNameFileLineAndFault) {
    // Some rows pin down which fault is reported. "hold 5 Home" complains of the count 'Home', not
    // of the key. The accented letter is two bytes in UTF-8, and the first, C3, must print as 195
    // and not as a negative char. A count of 0 is refused for hold, though "frames 0" is accepted
    // above.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {{"frames 1\njump\n", "s.txt:2: unknown command 'jump'"},
                 {"press Sift", "s.txt:1: unknown key 'Sift'"},
                 {"press", "s.txt:1: missing key name"},
                 {"frames", "s.txt:1: missing number of frames"},
                 {"frames -2", "s.txt:1: bad number of frames '-2'"},
                 {"frames 3x", "s.txt:1: bad number of frames '3x'"},
                 {"mouse 5", "s.txt:1: missing number: mouse DX DY"},
                 {"mouse 5 40000", "s.txt:1: bad mouse motion (whole numbers -32768..32767)"},
                 {"button middle down", "s.txt:1: unknown button 'middle'"},
                 {"button left pressed", "s.txt:1: unknown button state 'pressed'"},
                 {"screenshot", "s.txt:1: missing file name"},
                 {"tap a b", "s.txt:1: unexpected 'b'"},
                 {"\n\nquit now", "s.txt:3: unexpected 'now'"},
                 {"type caf\xC3\xA9", "s.txt:1: cannot type character 195"},
                 {"hold Home", "s.txt:1: missing key name or number of frames: hold KEY N"},
                 {"hold 5 Home", "s.txt:1: bad number of frames 'Home' (hold KEY N needs N >= 1)"},
                 {"hold Home 0", "s.txt:1: bad number of frames '0' (hold KEY N needs N >= 1)"},
                 {"hold Hom 2", "s.txt:1: unknown key 'Hom'"},
                 {"hold A 2 3", "s.txt:1: unexpected '3'"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ParseError(c.text), c.error);
    }
    std::vector<ScriptCommand> commands;
    std::string error;
    // With no file to read there is no line to name, so the message holds the path, the fault and
    // the system's own text for a missing file.
    EXPECT_FALSE(LoadScript("/nonexistent/s.txt", commands, error));
    EXPECT_EQ(error, "/nonexistent/s.txt: cannot read the script: No such file or directory");
}

} // namespace
