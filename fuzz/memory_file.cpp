#include "fuzz/memory_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int SlotCount = 2;

struct Slot {
    int fd = -1;
    char path[32] = {};
};

Slot Slots[SlotCount];

Slot& OpenSlot(int slot) {
    Slot& s = Slots[slot];
    if (s.fd < 0) {
        s.fd = memfd_create("fuzz-input", 0);
        if (s.fd < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        std::snprintf(s.path, sizeof s.path, "/proc/self/fd/%d", s.fd);
    }
    return s;
}

} // namespace

const char* MemoryFile(int slot, const uint8_t* data, size_t size) {
    Slot& s = OpenSlot(slot);
    if (ftruncate(s.fd, 0) != 0 ||
        (size > 0 && pwrite(s.fd, data, size, 0) != static_cast<ssize_t>(size))) {
        std::perror("memory file");
        std::abort();
    }
    return s.path;
}

size_t MemoryFileSize(int slot) {
    struct stat status;
    if (fstat(OpenSlot(slot).fd, &status) != 0) {
        std::perror("memory file");
        std::abort();
    }
    return static_cast<size_t>(status.st_size);
}
