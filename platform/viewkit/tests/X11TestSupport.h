// Helpers of the tests that show frames in real X11 windows: an Xvfb of the test's own, a plain
// parent window as a Linux host makes one, pixels read back from the server and input sent
// through it with XTEST. Include it after the test framework and JUCE: Xlib's macros (None,
// Bool, ...) would clash with them.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace viewkit_test
{
inline std::string findXvfb()
{
    for (const char* candidate : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"})
        if (::access(candidate, X_OK) == 0)
            return candidate;
    return {};
}

// An Xvfb of this test's own. Displays are taken from a high range, never :0: a JUCE program whose
// DISPLAY is unset connects to ":0.0", so a test server there would be joined by every other test
// running meanwhile and end them with an X I/O error when it stops. A number another server holds
// makes Xvfb exit at once, and the next one is tried. resolutionDpi, when given, is what the
// server reports (its default is 96).
class Xvfb
{
  public:
    explicit Xvfb(int resolutionDpi = 0) : dpi(resolutionDpi)
    {
        const std::string program = findXvfb();
        if (program.empty())
            return;
        constexpr int kFirst = 100, kRange = 800, kTries = 64;
        const int base = kFirst + static_cast<int>(::getpid()) % kRange;
        for (int i = 0; i < kTries && !running(); ++i)
            start(program, kFirst + (base - kFirst + i * 7) % kRange);
    }

    ~Xvfb()
    {
        if (pid > 0)
        {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    }

    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool running() const { return pid > 0 && !name.empty(); }
    const std::string& display() const { return name; }

  private:
    // Starts Xvfb on display number; on success pid and name are set.
    void start(const std::string& program, int number)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        const std::string display = ":" + std::to_string(number);
        const std::string fd = std::to_string(fds[1]);
        const std::string resolution = std::to_string(dpi);
        std::vector<const char*> argv = {program.c_str(), display.c_str(), "-displayfd", fd.c_str(), "-screen",
                                         "0",             "1280x1024x24",  "-nolisten",  "tcp"};
        if (dpi > 0)
            argv.insert(argv.end(), {"-dpi", resolution.c_str()});
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t child = -1;
        const int spawned =
            posix_spawn(&child, program.c_str(), &actions, nullptr, const_cast<char**>(argv.data()), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (spawned != 0)
        {
            ::close(fds[0]);
            return;
        }
        // The server writes its display number once it accepts connections; one that cannot take
        // the number exits and closes the pipe.
        std::string answer;
        pollfd p{fds[0], POLLIN, 0};
        while (answer.find('\n') == std::string::npos && ::poll(&p, 1, 20000) > 0)
        {
            char buffer[16];
            const ssize_t n = ::read(fds[0], buffer, sizeof(buffer));
            if (n <= 0)
                break;
            answer.append(buffer, static_cast<size_t>(n));
        }
        ::close(fds[0]);
        if (answer.find('\n') == std::string::npos)
        {
            ::kill(child, SIGTERM);
            int status = 0;
            ::waitpid(child, &status, 0);
            return;
        }
        pid = child;
        name = ":" + answer.substr(0, answer.find('\n'));
    }

    int dpi = 0;
    pid_t pid = -1;
    std::string name;
};

// A top-level window of the root, mapped, in one solid colour (0xRRGGBB on the 24-bit screen).
inline ::Window makeParentWindow(Display* display, int width, int height, unsigned long background)
{
    const ::Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, background, background);
    XMapWindow(display, window);
    XSync(display, False);
    return window;
}

inline void* windowHandle(::Window window)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(window));
}

// What the server shows of window (its children included), one 0xRRGGBB word per pixel, row by
// row; empty when the window cannot be read.
inline std::vector<uint32_t> readWindow(Display* display, ::Window window, int width, int height)
{
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const unsigned long p = XGetPixel(image, x, y);
            pixels.push_back(static_cast<uint32_t>(((p & image->red_mask) >> 16) << 16 |
                                                   ((p & image->green_mask) >> 8) << 8 |
                                                   (p & image->blue_mask)));
        }
    XDestroyImage(image);
    return pixels;
}

// The direct children of window that are mapped.
inline std::vector<::Window> mappedChildren(Display* display, ::Window window)
{
    std::vector<::Window> found;
    ::Window root = 0, parentOfWindow = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parentOfWindow, &children, &count))
    {
        for (unsigned i = 0; i < count; ++i)
        {
            XWindowAttributes a;
            if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable)
                found.push_back(children[i]);
        }
        if (children != nullptr)
            XFree(children);
    }
    return found;
}

// A press and release of button at (x, y) of the screen, through the server as a user's.
inline void clickAt(Display* display, int x, int y, unsigned button, bool withShift = false)
{
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    if (withShift)
        XTestFakeKeyEvent(display, shift, True, CurrentTime);
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    if (withShift)
        XTestFakeKeyEvent(display, shift, False, CurrentTime);
    XSync(display, False);
}
// The host side of a window test: an Xvfb of the test's own, the host's connection to it (open for
// the whole test, as a host's is, with DISPLAY pointing at it) and a plain parent window.
struct HostSession
{
    // False when no Xvfb could be started; display stays null when the connection failed.
    bool open(int width, int height)
    {
        server = std::make_unique<Xvfb>();
        if (!server->running())
            return false;
        ::setenv("DISPLAY", server->display().c_str(), 1);
        display = XOpenDisplay(server->display().c_str());
        if (display != nullptr)
            parent = makeParentWindow(display, width, height, BlackPixel(display, 0));
        return true;
    }

    void close()
    {
        if (display != nullptr)
        {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
            display = nullptr;
        }
        server.reset();
        ::unsetenv("DISPLAY");
    }

    std::unique_ptr<Xvfb> server;
    Display* display = nullptr;
    ::Window parent = 0;
};

} // namespace viewkit_test
