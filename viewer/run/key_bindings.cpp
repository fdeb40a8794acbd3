// The key bindings as text.
#include "viewer/run/key_bindings.h"

#include <algorithm>

// Turns rows of KeyBindings into plain text: KeyHelpLines picks one scope's rows in table order,
// and ShownKeys strips the brackets from each.
std::string ShownKeys(const KeyBinding& binding) {
    std::string text;
    for (const char* c = binding.shown; *c != '\0'; ++c) {
        if (*c != '[' && *c != ']') {
            text += *c;
        }
    }
    return text;
}

std::string KeyHelpLines(KeyScope scope) {
    constexpr size_t TermWidth = 18;
    std::string lines;
    for (const KeyBinding& binding : KeyBindings) {
        if (binding.scope != scope) {
            continue;
        }
        std::string term = ShownKeys(binding);
        // The larger size keeps a longer term whole; "left / right Shift" fills exactly 18.
        term.resize(std::max(term.size(), TermWidth), ' ');
        lines += "  " + term + "  " + binding.action + "\n";
    }
    return lines;
}
