#include "viewer/pc/mapped_file.h"

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

bool MapFile(const char* path, MappedFile& file) {
    file = {};
#ifdef __EMSCRIPTEN__
    (void)path;
    return false;
#else
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    struct stat status = {};
    void* bytes = MAP_FAILED;
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        bytes = mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_PRIVATE,
                     descriptor, 0);
    }
    // The mapping holds the file open by itself.
    close(descriptor);
    if (bytes == MAP_FAILED) {
        return false;
    }
    file.bytes = static_cast<const char*>(bytes);
    file.size = static_cast<size_t>(status.st_size);
    return true;
#endif
}

void UnmapFile(MappedFile& file) {
#ifndef __EMSCRIPTEN__
    if (file.bytes != nullptr) {
        munmap(const_cast<char*>(file.bytes), file.size);
    }
#endif
    file = {};
}
