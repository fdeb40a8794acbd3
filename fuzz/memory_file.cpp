#include "fuzz/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

int InputFd = -1;
char InputPath[32] = {};
char ScratchName[32] = {};

} // namespace

const char* MemoryFile(const uint8_t* data, size_t size) {
    if (InputFd < 0) {
        InputFd = memfd_create("fuzz-input", 0);
        if (InputFd < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        std::snprintf(InputPath, sizeof InputPath, "/proc/self/fd/%d", InputFd);
    }
    if (ftruncate(InputFd, 0) != 0 ||
        (size > 0 && pwrite(InputFd, data, size, 0) != static_cast<ssize_t>(size))) {
        std::perror("memory file");
        std::abort();
    }
    return InputPath;
}

const char* ScratchFolder() {
    if (ScratchName[0] == '\0') {
        std::strcpy(ScratchName, "/tmp/terrview-fuzz-XXXXXX");
        if (mkdtemp(ScratchName) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(ScratchName, error);
        });
    }
    return ScratchName;
}
