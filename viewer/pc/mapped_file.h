// A whole input file in memory without copying it: mapped read-only from the
// system's file cache, so that a reader takes its bytes in place.
#pragma once

#include <cstddef>

struct MappedFile {
    const char* bytes = nullptr;
    size_t size = 0;
};

// Maps the file at `path`. False when it cannot be mapped (it cannot be
// opened, is no regular file or is empty, or the host maps no files, as the
// web build does not): the caller then reads it as a stream.
bool MapFile(const char* path, MappedFile& file);

// Releases a file that MapFile mapped.
void UnmapFile(MappedFile& file);
