// CR LF line ends for the readers that read files as DOS text: a file and its
// CR LF copy must read alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The bytes with a CR put before every LF that does not already follow one.
std::string WithCrLf(const uint8_t* data, size_t size);
