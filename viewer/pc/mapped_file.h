// A whole input file in memory without copying it: mapped read-only from the
// system's file cache, so that a reader takes its bytes in place.
//
// A mapped file that another program truncates or rewrites while it is read
// would end the reader with SIGBUS at the first page past its new end. While
// a file is mapped, a handler of SIGBUS puts zero pages in place of the rest
// of the mapping instead, so that the reader runs on to its end over zeros,
// and the file counts as changed; so does one whose size or modification time
// differs from when it was mapped. The reader then refuses what it read.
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

// True when the mapped file changed since MapFile mapped it (see above).
bool MappedFileChanged(const MappedFile& file);

// Releases a file that MapFile mapped.
void UnmapFile(MappedFile& file);
