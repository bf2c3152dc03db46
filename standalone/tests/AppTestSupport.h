// Helpers of the tests that run the built application: a temporary home with its own settings and
// VST folders, child processes stopped by the ids started, a JACK dummy server of the test's own,
// and windows found, moved and closed through the X server. Include after the test framework and
// JUCE (Xlib's macros clash with them).
#pragma once

#include "X11TestSupport.h"

#include <X11/Xatom.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace apptest
{
namespace fs = std::filesystem;

inline void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

inline std::string readText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Polls what until it is true or about seconds have passed; a safety limit, not a measure.
template <typename Predicate> bool waitFor(Predicate what, double seconds = 20.0)
{
    for (int i = 0; i < static_cast<int>(seconds * 20.0); ++i)
    {
        if (what())
            return true;
        pause(50);
    }
    return what();
}

// A home of the test's own: settings under .config/, data under data/, the VST folder vst/ with
// the bundle linked in. The process environment points at it, so children inherit it.
struct TempHome
{
    explicit TempHome(const std::string& bundle = {})
    {
        char pattern[] = "/tmp/quorx-standalone-XXXXXX";
        root = ::mkdtemp(pattern);
        fs::create_directories(root / ".config");
        fs::create_directories(root / "data");
        fs::create_directories(root / "vst");
        if (!bundle.empty())
            fs::create_directory_symlink(bundle, root / "vst" / "QUORX2.vst");
        ::setenv("HOME", root.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / ".config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("QUORX_DATA_ROOT", (root / "data").c_str(), 1);
        ::setenv("QUORX_VST_DIR", (root / "vst").c_str(), 1);
        ::setenv("QUORX_PROBE_LOG", probeLog().c_str(), 1);
    }
    ~TempHome()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    fs::path settingsFile() const { return root / ".config" / "Quorx2" / "standalone.settings"; }
    fs::path probeLog() const { return root / "probe.log"; }

    // Writes a settings file holding the given <VALUE> lines.
    void writeSettings(const std::string& values) const
    {
        fs::create_directories(settingsFile().parent_path());
        std::ofstream(settingsFile()) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                      << values << "</PROPERTIES>\n";
    }

    fs::path root;
};

// A child process with its standard output and error in files; ended by its id when still running.
class Child
{
  public:
    Child(const std::vector<std::string>& args, const fs::path& out, const fs::path& err) : errPath(err)
    {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid > 0; }
    bool running()
    {
        if (pid <= 0 || status)
            return false;
        int s = 0;
        if (::waitpid(pid, &s, WNOHANG) == pid)
        {
            status = s;
            return false;
        }
        return true;
    }
    // The exit status once the child has ended within the limit.
    std::optional<int> waitExit(double seconds = 20.0)
    {
        waitFor([this] { return !running(); }, seconds);
        if (status && WIFEXITED(*status))
            return WEXITSTATUS(*status);
        if (status)
            return 128 + WTERMSIG(*status);
        return std::nullopt;
    }
    void stop()
    {
        if (!running())
            return;
        ::kill(pid, SIGTERM);
        if (!waitExit(5.0))
        {
            ::kill(pid, SIGKILL);
            waitExit(5.0);
        }
    }
    std::string errText() const { return readText(errPath); }

  private:
    pid_t pid = -1;
    std::optional<int> status;
    fs::path errPath;
};

// What a command prints on standard output.
inline std::string capture(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r"))
    {
        char buffer[512];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof(buffer), p)) > 0)
            out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

// jackd with the dummy backend on a server name of its own; clients find it through
// JACK_DEFAULT_SERVER, which this sets for the test and its children.
class JackServer
{
  public:
    explicit JackServer(const fs::path& folder)
    {
        if (::access("/usr/bin/jackd", X_OK) != 0)
            return;
        name = "quorx-test-" + std::to_string(::getpid());
        ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        server = std::make_unique<Child>(
            // A client timeout of 10 s: a sanitized build on a loaded machine can miss the usual
            // half second, and the server would then drop the application for good.
            std::vector<std::string>{"/usr/bin/jackd", "-n", name, "-t", "10000", "-d", "dummy", "-r", "44100",
                                     "-p", "256"},
            folder / "jackd.out", folder / "jackd.err");
        ready = server->started() && capture("/usr/bin/jack_wait -w -t 10 2>/dev/null").find("available") != std::string::npos;
    }
    bool running() const { return ready; }
    std::string ports() const { return capture("/usr/bin/jack_lsp 2>/dev/null"); }

  private:
    std::string name;
    std::unique_ptr<Child> server;
    bool ready = false;
};

// A window of the X server, found by its exact name anywhere under the root.
inline ::Window findWindow(Display* display, ::Window from, const std::string& name)
{
    // JUCE names its windows in UTF-8, which XFetchName does not return.
    XTextProperty title = {};
    if (XGetWMName(display, from, &title) && title.value != nullptr)
    {
        const bool same = name == std::string(reinterpret_cast<const char*>(title.value), title.nitems);
        XFree(title.value);
        if (same)
        {
            XWindowAttributes a;
            if (XGetWindowAttributes(display, from, &a) && a.map_state == IsViewable)
                return from;
        }
    }
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    if (XQueryTree(display, from, &root, &parent, &children, &count))
    {
        for (unsigned i = 0; i < count && found == 0; ++i)
            found = findWindow(display, children[i], name);
        if (children != nullptr)
            XFree(children);
    }
    return found;
}

inline ::Window waitForWindow(Display* display, const std::string& name, double seconds = 20.0)
{
    ::Window w = 0;
    waitFor([&] { return (w = findWindow(display, DefaultRootWindow(display), name)) != 0; }, seconds);
    return w;
}

struct Geometry
{
    int x = 0, y = 0, width = 0, height = 0;
};

inline Geometry geometry(Display* display, ::Window w)
{
    Geometry g;
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, w, &a))
        return g;
    ::Window child = 0;
    XTranslateCoordinates(display, w, DefaultRootWindow(display), 0, 0, &g.x, &g.y, &child);
    g.width = a.width;
    g.height = a.height;
    return g;
}

// What a window manager sends when the user closes a window.
inline void requestClose(Display* display, ::Window w)
{
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, w, False, NoEventMask, &e);
    XSync(display, False);
}

inline void pressKey(Display* display, KeySym key)
{
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
}

// An Xvfb of the test's own with the test's connection; DISPLAY points at it for the children.
// The test only looks at the application's windows, which come and go as it looks (a box closes
// between listing the tree and reading a window's name): X errors on this connection are those
// races, and the calls that meet them report failure, so they are ignored instead of ending the
// test process, as Xlib's own handler would.
struct XServer
{
    // dpi: the resolution the server reports, 0 for its default.
    bool open(int dpi = 0)
    {
        server = std::make_unique<viewkit_test::Xvfb>(dpi);
        if (!server->running())
            return false;
        ::setenv("DISPLAY", server->display().c_str(), 1);
        display = XOpenDisplay(server->display().c_str());
        if (display != nullptr)
            previousHandler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        return display != nullptr;
    }
    ~XServer()
    {
        if (display != nullptr)
        {
            XCloseDisplay(display);
            XSetErrorHandler(previousHandler);
        }
        server.reset();
        ::unsetenv("DISPLAY");
    }
    std::unique_ptr<viewkit_test::Xvfb> server;
    Display* display = nullptr;
    XErrorHandler previousHandler = nullptr;
};
} // namespace apptest
