// Files held in memory for the fuzz targets whose parsers read from a path:
// each slot is an anonymous memory file of this process, reached through its
// /proc/self/fd path. Nothing is written to disk, and nothing is left behind
// when the fuzzer is killed.
#pragma once

#include <cstddef>
#include <cstdint>

// The path of memory file `slot` (0 or 1), now holding exactly the given bytes.
const char* MemoryFile(int slot, const uint8_t* data, size_t size);

// The size of memory file `slot` now (after a parser wrote to its path).
size_t MemoryFileSize(int slot);
