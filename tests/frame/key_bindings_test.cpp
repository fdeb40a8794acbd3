// The binding table (viewer/run/key_bindings.h) against what the controls
// really do and against the README: a key that acts but has no row, a row
// whose keys do nothing, or a row the README shows otherwise, fails here.
#include "viewer/run/key_bindings.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_maps.h"
#include "viewer/camera/camera_state.h"
#include "viewer/camera/keyboard_controls.h"
#include "viewer/frame/interrupt_handlers.h"
#include "viewer/frame/program.h"
#include "viewer/frame/shared_state.h"
#include "viewer/pc/keys.h"
#include "viewer/pc/machine.h"

namespace {

// The program's state that a frame of controls can change, as bytes.
std::string ControlledState() {
    SharedState shared = Shared;
    std::memset(shared.KeyState, 0, sizeof shared.KeyState);
    return std::string(reinterpret_cast<const char*>(&Camera), sizeof Camera) +
           std::string(reinterpret_cast<const char*>(&shared), sizeof shared);
}

// Whether pressing the key and running one frame of controls changes the
// program's state or quits: the key goes through vector 9 as the keyboard
// sends it, so a held key and the character it types both count.
bool KeyActs(const KeyInfo& key) {
    Machine = {};
    ResetProgram();
    // Zoom can go both ways from here.
    Camera.FocalLength = 400;
    Frame.SavedKeyboardVector = GetVector(9);
    SetVector(9, KeyboardHandler);
    const std::string before = ControlledState();
    if (key.prefix != 0) {
        MachineKeyboardByte(key.prefix);
    }
    MachineKeyboardByte(key.code);
    const int16_t result = ReadControls();
    return result == 27 || ControlledState() != before;
}

// The key and, for a grey key, its keypad twin: the controls see the two
// alike.
std::set<std::string> NamesOf(const KeyInfo& key) {
    std::set<std::string> names = {key.name};
    if (const KeyInfo* twin = FindKeyByCode(0, key.code); key.prefix != 0 && twin != nullptr) {
        names.insert(twin->name);
    }
    return names;
}

std::set<std::string> BoundNames(KeyScope scope) {
    std::set<std::string> names;
    for (const KeyBinding& binding : KeyBindings) {
        for (const char* name : binding.keys) {
            if (binding.scope == scope && name != nullptr) {
                names.insert(name);
            }
        }
    }
    return names;
}

TEST(KeyBindings, NameKeysOfTheKeyTable) {
    for (const KeyBinding& binding : KeyBindings) {
        for (const char* name : binding.keys) {
            if (name == nullptr) {
                continue;
            }
            bool found = false;
            for (const KeyInfo& key : KeyTable) {
                found = found || std::strcmp(key.name, name) == 0;
            }
            EXPECT_TRUE(found) << name;
        }
    }
}

// Every key of the keyboard, pressed alone from the start of the program:
// it acts exactly when a row of the program's keys names it or its twin.
TEST(KeyBindings, AreTheKeysTheControlsActOn) {
    const std::set<std::string> bound = BoundNames(KeyScope::Program);
    std::set<std::string> acting;
    for (const KeyInfo& key : KeyTable) {
        const std::set<std::string> names = NamesOf(key);
        bool named = false;
        for (const std::string& name : names) {
            named = named || bound.count(name) != 0;
        }
        const bool acts = KeyActs(key);
        EXPECT_EQ(acts, named) << key.name
                               << (acts ? " acts but has no row of its own"
                                        : " has a row but does nothing");
        if (acts) {
            acting.insert(names.begin(), names.end());
        }
    }
    for (const std::string& name : bound) {
        EXPECT_EQ(acting.count(name), 1u) << name << " is bound but never acted";
    }
}

// The README's tables of the program's keys and of the window's keys: the
// rows of the binding table, each key cap in backticks.
std::vector<std::string> ReadmeRows(const std::string& readme, const std::string& after) {
    std::vector<std::string> rows;
    size_t at = readme.find(after);
    if (at == std::string::npos) {
        return rows;
    }
    at = readme.find("| key | action |\n|---|---|\n", at);
    if (at == std::string::npos) {
        return rows;
    }
    at = readme.find('\n', readme.find('\n', at) + 1) + 1;
    while (at < readme.size() && readme[at] == '|') {
        const size_t end = readme.find('\n', at);
        rows.push_back(readme.substr(at, end - at));
        at = end + 1;
    }
    return rows;
}

std::vector<std::string> ExpectedRows(KeyScope scope) {
    std::vector<std::string> rows;
    for (const KeyBinding& binding : KeyBindings) {
        if (binding.scope != scope) {
            continue;
        }
        std::string keys;
        for (const char* c = binding.shown; *c != '\0'; ++c) {
            keys += (*c == '[' || *c == ']') ? '`' : *c;
        }
        rows.push_back("| " + keys + " | " + binding.action + " |");
    }
    return rows;
}

TEST(KeyBindings, AreTheReadmesKeyTables) {
    const std::string readme = ReadFile(std::string(TEST_SOURCE_DIR) + "/README.md");
    EXPECT_EQ(ReadmeRows(readme, "\n### Keys\n"), ExpectedRows(KeyScope::Program));
    EXPECT_EQ(ReadmeRows(readme, "Keys of the window"), ExpectedRows(KeyScope::Window));
}

TEST(KeyBindings, HelpLinesFitTheTerminal) {
    for (const KeyScope scope : {KeyScope::Program, KeyScope::Window}) {
        const std::string lines = KeyHelpLines(scope);
        size_t start = 0;
        while (start < lines.size()) {
            const size_t end = lines.find('\n', start);
            EXPECT_LE(end - start, 80u) << lines.substr(start, end - start);
            start = end + 1;
        }
    }
}

// The README's list of the keys' names in scripts: every key of the key
// table, a range such as `F1`..`F12` standing for the names between.
TEST(KeyBindings, ReadmeNamesEveryKey) {
    const std::string readme = ReadFile(std::string(TEST_SOURCE_DIR) + "/README.md");
    const size_t from = readme.find("Key\nnames: ");
    ASSERT_NE(from, std::string::npos);
    const std::string list = readme.substr(from, readme.find(". ", from) - from);
    std::set<std::string> listed;
    size_t at = 0;
    while ((at = list.find('`', at)) != std::string::npos) {
        const size_t end = list.find('`', at + 1);
        const std::string name = list.substr(at + 1, end - at - 1);
        at = end + 1;
        if (list.compare(at, 3, "..`") == 0) {
            const size_t last = list.find('`', at + 3);
            const std::string to = list.substr(at + 3, last - at - 3);
            at = last + 1;
            // `0`..`9`, `A`..`Z`: one character each; `F1`..`F12`: a number.
            if (name.size() == 1) {
                for (char c = name[0]; c <= to[0]; ++c) {
                    listed.insert(std::string(1, c));
                }
            } else {
                for (int n = std::stoi(name.substr(1)); n <= std::stoi(to.substr(1)); ++n) {
                    listed.insert(name.substr(0, 1) + std::to_string(n));
                }
            }
            continue;
        }
        listed.insert(name);
    }
    std::set<std::string> names;
    for (const KeyInfo& key : KeyTable) {
        names.insert(key.name);
    }
    EXPECT_EQ(listed, names);
}

} // namespace
