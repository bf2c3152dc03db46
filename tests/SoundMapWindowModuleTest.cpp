// The sound-map window opened from the built plug-in's editor in our test host, on an Xvfb of the
// test's own, every step a real click or message through the X server: the toolbar's button opens
// the "Sound MAP" top-level window, a click on a preset's shape loads that preset, the close
// message a window manager sends only hides it, and the button shows it again as it was.
#include "CPresetCache.h"
#include "FakeHost.h"
#include "ModuleLibrary.h"
#include "Quorx.h"
#include "TestDataRoot.h"
#include "VstTestHost.h"

#include <gtest/gtest.h>

// After the test framework (Xlib's macros).
#include "X11TestSupport.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

constexpr int kParentWidth = 1100;
constexpr int kParentHeight = 700;
constexpr uint32_t kParentColour = 0x5A1E3C;
constexpr int kPassMs = 15;
constexpr int kMaxPasses = 600; // the bound of every wait for the X server (about 9 s)

constexpr size_t kPathNameOffset = 5192; // "bank/sub-bank/preset" in the chunk, zero-padded
constexpr size_t kPathNameSize = 98;

// The toolbar's sound-map button, in the editor (at the parent's corner).
constexpr int kSoundMapButtonX = 831;
constexpr int kSoundMapButtonY = 12;

// The window and its parts, in the window.
constexpr int kWindowX = 20, kWindowY = 50, kWindowWidth = 640, kWindowHeight = 542;
constexpr int kMapTop = 30;                   // the map's viewport below the browser's bar
constexpr int kBackX = 26, kBackY = 16;       // the bar's "<"
constexpr int kZoomInX = 561, kZoomInY = 193; // the second zoom button
// The presets to click, on the 1024 plane.
constexpr size_t kNbTargets = 2;
const MapPoint kTargets[kNbTargets] = {{200.0f, 200.0f}, {300.0f, 200.0f}};
constexpr float kOthersAt = 700.0f; // every other preset, out of the first view

constexpr int kRate = 44100;
constexpr int kBlock = 512;

std::string PathNameOf(const std::vector<std::uint8_t>& chunk)
{
    if (chunk.size() < kPathNameOffset + kPathNameSize)
        return "(chunk of " + std::to_string(chunk.size()) + " bytes)";
    const char* text = reinterpret_cast<const char*>(chunk.data() + kPathNameOffset);
    return std::string(text, strnlen(text, kPathNameSize));
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), std::string::npos, end) == 0;
}

// Builds the sound map of the library in the current data root as the instrument's sound-map side
// does (the walk over every preset, the cache file, the background), with two presets not named
// as the one loaded at known places and the rest together far from them. In a child process, so
// that this process holds no instrument beside the loaded plug-in. Their names go to nameFile, a
// line each.
bool BuildMap(const std::string& loadedPath, const fs::path& nameFile)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        int status = 1;
        {
            Quorx instrument(&quorxtest::FakeHost::callback);
            CPresetCache cache;
            CPresetCache::FeatureList features;
            cache.buildCache(&instrument, features);
            const auto& entries = cache.getEntries();
            std::vector<MapPoint> points(entries.size(), MapPoint{kOthersAt, kOthersAt});
            std::vector<std::string> names;
            for (size_t k = 0; k < entries.size() && names.size() < kNbTargets; ++k)
            {
                const std::string name = entries[k].name;
                if (EndsWith(loadedPath, "/" + name) || (!names.empty() && names[0] == name))
                    continue;
                points[k] = kTargets[names.size()];
                names.push_back(name);
            }
            if (names.size() == kNbTargets)
            {
                cache.updateCache(&instrument, points);
                cache.computeBackImage(&instrument);
                FILE* out = std::fopen(nameFile.c_str(), "w");
                if (out != nullptr)
                {
                    for (const std::string& name : names)
                        std::fprintf(out, "%s\n", name.c_str());
                    std::fclose(out);
                    status = 0;
                }
            }
        }
        ::_exit(status);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class SoundMapWindow : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        server = new viewkit_test::Xvfb();
        if (server->running())
            ::setenv("DISPLAY", server->display().c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
        ::unsetenv("DISPLAY");
    }

    void SetUp() override
    {
        if (!server->running())
            GTEST_SKIP() << "Xvfb is not available";
        root = quorxtest::TestDataRoot::path() / "sound-map-window";
        fs::remove_all(root);
        fs::create_directories(root);
        ::setenv("QUORX_DATA_ROOT", root.c_str(), 1);
        display = XOpenDisplay(server->display().c_str());
        ASSERT_NE(display, nullptr);
        parent = viewkit_test::makeParentWindow(display, kParentWidth, kParentHeight, kParentColour);
    }

    void TearDown() override
    {
        host.unload();
        if (display != nullptr)
        {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
        ::setenv("QUORX_DATA_ROOT", quorxtest::TestDataRoot::path().c_str(), 1);
    }

    bool load()
    {
        std::string error;
        const bool loaded = host.load(QUORX_VST_PATH, &error);
        EXPECT_TRUE(loaded) << error;
        if (!loaded)
            return false;
        host.open();
        host.setSampleRate(static_cast<float>(kRate));
        host.setBlockSize(kBlock);
        host.resume();
        return true;
    }

    // Idles the editor like a host until done() or the bound, nudging the pointer by a pixel and
    // back between passes: an event the toolkits' connections have already read into their queues
    // is only dispatched when more input wakes them, as a user's hand always gives.
    bool idleUntil(const std::function<bool()>& done, int passes = kMaxPasses)
    {
        for (int i = 0; i < passes; ++i)
        {
            XTestFakeMotionEvent(display, -1, pointerX + (i & 1), pointerY, CurrentTime);
            XSync(display, False);
            host.editIdle();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(kPassMs));
        }
        return false;
    }

    // A few idles for what a click started to settle.
    void settle()
    {
        idleUntil([] { return false; }, 10);
    }

    // A press and release at (x, y) of the screen, each with the host idling after it.
    void clickAt(int x, int y)
    {
        pointerX = x;
        pointerY = y;
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XSync(display, False);
        settle();
        XTestFakeButtonEvent(display, Button1, True, CurrentTime);
        XSync(display, False);
        settle();
        XTestFakeButtonEvent(display, Button1, False, CurrentTime);
        XSync(display, False);
        settle();
    }

    // A window's title as the toolkit sets it (UTF-8 text, which XFetchName does not read).
    std::string titleOf(::Window w)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        std::string title;
        if (XGetWindowProperty(display, w, XA_WM_NAME, 0, 256, False, AnyPropertyType, &type, &format, &items,
                               &after, &data) == Success &&
            data != nullptr)
            title.assign(reinterpret_cast<const char*>(data), items);
        if (data != nullptr)
            XFree(data);
        return title;
    }

    // The top-level window of that name, 0 when there is none.
    ::Window topLevel(const char* name)
    {
        ::Window rootWindow = 0, parentWindow = 0, *children = nullptr;
        unsigned count = 0;
        ::Window found = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &rootWindow, &parentWindow, &children, &count) ==
            0)
            return 0;
        for (unsigned i = 0; i < count && found == 0; ++i)
        {
            if (titleOf(children[i]) == name)
                found = children[i];
        }
        if (children != nullptr)
            XFree(children);
        return found;
    }

    // The top-level windows' names and sizes, for messages.
    std::string topLevels()
    {
        ::Window rootWindow = 0, parentWindow = 0, *children = nullptr;
        unsigned count = 0;
        std::string list;
        if (XQueryTree(display, DefaultRootWindow(display), &rootWindow, &parentWindow, &children, &count) ==
            0)
            return list;
        for (unsigned i = 0; i < count; ++i)
        {
            XWindowAttributes a;
            if (!XGetWindowAttributes(display, children[i], &a))
                continue;
            list += "[" + titleOf(children[i]) + " " + std::to_string(a.width) + "x" +
                    std::to_string(a.height) + (a.map_state == IsViewable ? " mapped" : "") + "]";
        }
        if (children != nullptr)
            XFree(children);
        return list;
    }

    // Why the "Sound MAP" window is not shown at its place and size; empty when it is.
    std::string soundMapShown()
    {
        const ::Window w = topLevel("Sound MAP");
        if (w == 0)
            return "no top-level window named Sound MAP among " + topLevels();
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, w, &a))
            return "the window cannot be read";
        if (a.map_state != IsViewable)
            return "the window is not mapped";
        int x = 0, y = 0;
        ::Window ignored = 0;
        XTranslateCoordinates(display, w, DefaultRootWindow(display), 0, 0, &x, &y, &ignored);
        if (x != kWindowX || y != kWindowY || a.width != kWindowWidth || a.height != kWindowHeight)
            return "the window is " + std::to_string(a.width) + " x " + std::to_string(a.height) + " at (" +
                   std::to_string(x) + ", " + std::to_string(y) + ")";
        return {};
    }

    bool soundMapHidden()
    {
        const ::Window w = topLevel("Sound MAP");
        XWindowAttributes a;
        return w != 0 && XGetWindowAttributes(display, w, &a) && a.map_state != IsViewable;
    }

    void clickInWindow(int x, int y) { clickAt(kWindowX + x, kWindowY + y); }
    void clickSoundMapButton() { clickAt(kSoundMapButtonX, kSoundMapButtonY); }

    std::string pathName() { return PathNameOf(host.getChunk()); }

    // A note held then released, from silence: the first output.
    std::vector<float> renderNote()
    {
        std::vector<float> out;
        const auto block = [&]
        {
            host.processReplacing(kBlock);
            out.insert(out.end(), host.output(0), host.output(0) + kBlock);
        };
        host.sendMidi({VstTestHost::noteOn(0, 0, 60, 100)});
        for (int i = 0; i < 40; ++i)
            block();
        host.sendMidi({VstTestHost::noteOff(0, 0, 60)});
        for (int i = 0; i < 40; ++i)
            block();
        for (int i = 0; i < 200; ++i) // the tail dies out before the next note
            host.processReplacing(kBlock);
        return out;
    }

    static double difference(const std::vector<float>& a, const std::vector<float>& b)
    {
        double sum = 0.0;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            sum += std::fabs(double(a[i]) - double(b[i]));
        return sum;
    }

    static viewkit_test::Xvfb* server;
    fs::path root;
    Display* display = nullptr;
    ::Window parent = 0;
    int pointerX = kParentWidth - 1, pointerY = kParentHeight - 1; // where the nudges go
    VstTestHost host;
};

viewkit_test::Xvfb* SoundMapWindow::server = nullptr;
} // namespace

TEST_F(SoundMapWindow, TheToolbarOpensTheMapAClickLoadsAPresetAndClosingOnlyHidesIt)
{
    // The plug-in's first start installs the factory library; its map is built before the editor opens.
    ASSERT_TRUE(load());
    const std::string start = pathName();
    ASSERT_FALSE(start.empty());
    host.unload();
    ASSERT_TRUE(fs::exists(root / "Preferences/Quorx2/save/P0/NomPreset"));
    const fs::path nameFile = root / "target-names";
    ASSERT_TRUE(BuildMap(start, nameFile));
    ASSERT_TRUE(fs::exists(root / "Preferences/Quorx2/save/presetCache.dat"));
    std::vector<std::string> names;
    {
        std::ifstream in(nameFile);
        for (std::string line; std::getline(in, line);)
            names.push_back(line);
    }
    ASSERT_EQ(names.size(), kNbTargets);

    ASSERT_TRUE(load());
    const std::string first = pathName();
    ASSERT_FALSE(first.empty());
    for (const std::string& name : names)
        ASSERT_FALSE(EndsWith(first, "/" + name)) << "a target is the preset already loaded";
    const std::vector<float> firstSound = renderNote();
    ASSERT_EQ(host.editOpen(viewkit_test::windowHandle(parent)), 1);
    ASSERT_TRUE(idleUntil([&] { return !viewkit_test::mappedChildren(display, parent).empty(); }));
    settle();
    EXPECT_EQ(topLevel("Sound MAP"), 0u) << "no window before the button";

    // The toolbar's button opens the window.
    clickSoundMapButton();
    std::string why;
    ASSERT_TRUE(idleUntil([&] { return (why = soundMapShown()).empty(); })) << why;
    settle();

    // A click on a shape (16 pixels at zoom 1, the view at the plane's corner) loads its preset.
    std::string loaded[kNbTargets];
    std::string previous = first;
    for (size_t k = 0; k < kNbTargets; ++k)
    {
        SCOPED_TRACE(names[k]);
        clickInWindow(int(kTargets[k].x) + 8, kMapTop + int(kTargets[k].y) + 8);
        ASSERT_TRUE(idleUntil([&] { return pathName() != previous; })) << "still " << previous;
        loaded[k] = previous = pathName();
        EXPECT_TRUE(EndsWith(loaded[k], "/" + names[k])) << loaded[k];
    }
    const std::vector<float> loadedSound = renderNote();
    EXPECT_GT(difference(firstSound, loadedSound), 1.0) << "the sound is the first preset's";

    // Zoom in by the window's own button, then the close message a window manager sends.
    clickInWindow(kZoomInX, kZoomInY);
    const ::Window w = topLevel("Sound MAP");
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, w, False, NoEventMask, &event);
    XSync(display, False);
    ASSERT_TRUE(idleUntil([&] { return soundMapHidden(); })) << "the window did not hide";
    settle();
    EXPECT_EQ(topLevel("Sound MAP"), w) << "closing only hides the window";
    EXPECT_EQ(pathName(), loaded[1]);

    // The button shows it again with its history: "<" goes back to the first target.
    clickSoundMapButton();
    ASSERT_TRUE(idleUntil([&] { return (why = soundMapShown()).empty(); })) << why;
    settle();
    clickInWindow(kBackX, kBackY);
    ASSERT_TRUE(idleUntil([&] { return pathName() == loaded[0]; })) << "back gave " << pathName();
    // And its zoom: at 2 the view kept its centre, so the second target's 32-pixel shape lies about
    // half a view (the viewport less its scroll bar) up and left of twice its place.
    const MapPoint& second = kTargets[1];
    clickInWindow(int(2 * second.x) + 16 - 252, kMapTop + int(2 * second.y) + 16 - 252);
    ASSERT_TRUE(idleUntil([&] { return pathName() == loaded[1]; })) << "the zoomed click gave " << pathName();

    host.editClose();
    settle();
}
