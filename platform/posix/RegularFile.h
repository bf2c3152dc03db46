// Reading files that come from outside: only regular files are opened, and never in a way that
// can block (a FIFO or a device where a data file should be) or loop (a directory).
#pragma once

#include <cstddef>
#include <string>

namespace quorx
{
// True when path names a regular file, directly or through symbolic links. Never blocks.
bool isRegularFile(const char* path);

enum class ReadFileResult
{
    ok,
    cannotOpen, // missing, not a regular file, or unreadable
    tooLarge,   // larger than the reader's cap; nothing is read
};

// Reads a whole regular file of at most maxBytes into out (cleared first).
ReadFileResult readRegularFile(const char* path, std::size_t maxBytes, std::string& out);
} // namespace quorx
