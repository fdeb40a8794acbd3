// Files for the fuzz targets whose parsers read or write by path. An input is
// an anonymous memory file of this process, reached through its /proc/self/fd
// path (or a pipe, for readers that cannot seek): nothing is written to disk,
// nothing is left behind when the fuzzer is killed. An output goes into a scratch folder of this
// process in /tmp, so that a writer may make and rename files beside it.
#pragma once

#include <cstddef>
#include <cstdint>

// The path of the memory file, now holding exactly the given bytes.
const char* MemoryFile(const uint8_t* data, size_t size);

// The path of a pipe that holds the given bytes and then ends, for a reader
// that cannot seek; nullptr when the bytes do not fit into a pipe's buffer.
// The pipe of the call before is closed.
const char* PipeFile(const uint8_t* data, size_t size);

// This process's scratch folder: made at the first call, removed with all it
// holds when the process ends normally.
const char* ScratchFolder();
