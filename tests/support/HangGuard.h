// Guards tests of readers that could block for ever on a FIFO: the work runs on a thread of its own,
// and a reader still stuck when the wait ends is released by opening the FIFOs for writing, so the
// test fails instead of hanging. The wait is a guard against a hang, never a measure of speed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorxtest
{
constexpr std::chrono::seconds kHangGuard{20};

// Creates a FIFO at path (replacing nothing); true when it is there.
inline bool makeFifo(const std::string& path)
{
    return ::mkfifo(path.c_str(), 0644) == 0;
}

// True when work returned within the guard. It has always returned when this does: readers blocked
// in a FIFO of the list are released (they then read an empty file).
inline bool returnsWithin(const std::function<void()>& work, const std::vector<std::string>& fifos,
                          std::chrono::seconds guard = kHangGuard)
{
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    std::thread worker(
        [&]
        {
            work();
            {
                const std::lock_guard<std::mutex> hold(lock);
                done = true;
            }
            changed.notify_all();
        });
    bool inTime = false;
    {
        std::unique_lock<std::mutex> hold(lock);
        inTime = changed.wait_for(hold, guard, [&] { return done; });
    }
    for (;;)
    {
        {
            const std::lock_guard<std::mutex> hold(lock);
            if (done)
                break;
        }
        // Opening for writing without blocking succeeds only while a reader waits; closing at once
        // gives that reader the end of the data.
        for (const std::string& fifo : fifos)
        {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    worker.join();
    return inTime;
}

// True when path is still a FIFO (a reader must neither replace nor delete it).
inline bool isFifo(const std::string& path)
{
    struct stat info
    {
    };
    return ::lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}
} // namespace quorxtest
