// Regular-file checks and whole-file reads that never block on FIFOs or devices.
#include "RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorx
{
bool isRegularFile(const char* path)
{
    struct stat info {};
    return path != nullptr && ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

ReadFileResult readRegularFile(const char* path, std::size_t maxBytes, std::string& out)
{
    out.clear();
    if (path == nullptr)
        return ReadFileResult::cannotOpen;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return ReadFileResult::cannotOpen;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        return ReadFileResult::cannotOpen;
    }
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > maxBytes)
    {
        ::close(fd);
        return ReadFileResult::tooLarge;
    }
    out.resize(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (got < out.size())
    {
        const ssize_t n = ::read(fd, &out[got], out.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            ::close(fd);
            out.clear();
            return ReadFileResult::cannotOpen;
        }
        if (n == 0)
            break; // shrank while being read: keep what is there
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    // A file that grew while being read is read only up to its size at open.
    ::close(fd);
    return ReadFileResult::ok;
}
} // namespace quorx
