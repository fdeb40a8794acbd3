// Test helpers: a fresh machine with the port's options taken from a word list.
#pragma once

#include <string>
#include <vector>

#include "viewer/host/host.h"
#include "viewer/host/host_testing.h"

// Resets the machine and takes the options of "terrview WORDS...". Returns
// HostTakeOptions' result; `args` gets what it left.
inline int TakeOptions(std::vector<std::string> words, std::vector<std::string>* args = nullptr) {
    HostResetMachine();
    words.insert(words.begin(), "terrview");
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());
    const int status = HostTakeOptions(argc, argv.data());
    if (args != nullptr && status < 0) {
        args->assign(argv.begin(), argv.begin() + argc);
    }
    return status;
}

// TakeOptions, then HostPrepare: 0 when the run may set the mode.
inline int TakeAndPrepare(std::vector<std::string> words) {
    const int taken = TakeOptions(std::move(words));
    return taken >= 0 ? taken : HostPrepare();
}
