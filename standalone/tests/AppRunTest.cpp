// The built application as a user runs it: under an Xvfb of the test's own, on a JACK dummy server
// of its own, with a temporary home holding its settings and a VST folder with the bundle linked in.
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "PanelLayout.h"
#include "PitchMeasure.h"

#include <cmath>
#include <cstring>

namespace
{
using namespace apptest;

constexpr int kTempoValid = 1 << 10; // kVstTempoValid of the time info
const std::string kApp = QUORX_STANDALONE_PATH;

std::unique_ptr<Child> startApp(const TempHome& home, const std::string& tag = "app")
{
    return std::make_unique<Child>(std::vector<std::string>{kApp}, home.root / (tag + ".out"),
                                   home.root / (tag + ".err"));
}

// One stored value of the settings file: the text of a plain value, or the XML of an element.
std::string setting(const TempHome& home, const std::string& key)
{
    const std::unique_ptr<juce::XmlElement> xml = juce::XmlDocument::parse(juce::File(home.settingsFile().string()));
    if (xml == nullptr)
        return {};
    for (auto* value : xml->getChildWithTagNameIterator("VALUE"))
        if (value->getStringAttribute("name") == juce::String(key))
            return value->getFirstChildElement() != nullptr ? value->getFirstChildElement()->toString().toStdString()
                                                            : value->getStringAttribute("val").toStdString();
    return {};
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

const char* kJackSetup = "  <VALUE name=\"audioSetup\">\n"
                         "    <DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\"/>\n"
                         "  </VALUE>\n";

// The main window once it has its size (JUCE maps it before it sets the content).
::Window waitForMainWindow(Display* display)
{
    const ::Window w = waitForWindow(display, "QUORX2");
    if (w != 0)
        waitFor([&] { return geometry(display, w).width >= 1000; }, 10.0);
    return w;
}

// Presses the default button of a message box; true once it has gone.
bool dismissBox(XServer& screen, const std::string& title)
{
    const ::Window box = waitForWindow(screen.display, title);
    if (box == 0)
        return false;
    XSetInputFocus(screen.display, box, RevertToParent, CurrentTime);
    pressKey(screen.display, XK_Return);
    return waitFor([&] { return findWindow(screen.display, DefaultRootWindow(screen.display), title) == 0; });
}

// Closes the main window as a window manager would and waits for the exit status.
std::optional<int> closeApp(XServer& screen, ::Window window, Child& app)
{
    requestClose(screen.display, window);
    return app.waitExit();
}

TEST(StandaloneStart, ABundleThatDoesNotLoadEndsWithItsPathOnStderrAndANonZeroStatus)
{
    struct Case
    {
        const char* what;
        void (*prepare)(const fs::path& vst);
    } cases[] = {
        {"no bundle", [](const fs::path&) {}},
        {"a bundle without its module", [](const fs::path& vst) { fs::create_directories(vst / "QUORX2.vst"); }},
        {"a module that is no shared object",
         [](const fs::path& vst) {
             fs::create_directories(vst / "QUORX2.vst");
             std::ofstream(vst / "QUORX2.vst" / "QUORX2.so") << "not a module";
         }},
    };
    ::unsetenv("DISPLAY"); // no display: the line alone, then the exit
    for (const Case& c : cases)
    {
        TempHome home;
        c.prepare(home.root / "vst");
        auto app = startApp(home);
        ASSERT_TRUE(app->started());
        const std::optional<int> status = app->waitExit();
        ASSERT_TRUE(status.has_value()) << c.what << ": still running";
        EXPECT_NE(*status, 0) << c.what;
        const std::string err = app->errText();
        EXPECT_TRUE(contains(err, "error: [initialisation] Could not load the plug-in " +
                                      (home.root / "vst" / "QUORX2.vst").string()))
            << c.what << "\n" << err;
        EXPECT_TRUE(contains(err, "error: [initialisation] Could not create audio processor.\n")) << c.what;
        EXPECT_FALSE(fs::exists(home.settingsFile())) << c.what << ": nothing is stored";
    }
}

TEST(StandaloneStart, WithADisplayTheWarningBoxComesFirstAndItsButtonEndsTheApplicationNonZero)
{
    XServer screen;
    if (!screen.open())
        GTEST_SKIP() << "no Xvfb";
    TempHome home;
    auto app = startApp(home);
    const ::Window box = waitForWindow(screen.display, "QUORX2 - Unable to load Plug-In");
    ASSERT_NE(box, 0u) << app->errText();
    EXPECT_TRUE(app->running()) << "the box waits for its button";
    // A key sent before the box has taken the focus is lost: press again until it is taken (the
    // box may be gone by a later round: the test's connection ignores X errors).
    std::optional<int> status;
    for (int i = 0; i < 20 && !status.has_value(); ++i)
    {
        XSetInputFocus(screen.display, box, RevertToParent, CurrentTime);
        pressKey(screen.display, XK_Return);
        status = app->waitExit(1.0);
    }
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
}

TEST(StandaloneSettings, OnlyAUsersFileThatCannotBeWrittenIsWarnedAbout)
{
    XServer screen;
    if (!screen.open())
        GTEST_SKIP() << "no Xvfb";
    for (const bool writable : {true, false})
    {
        TempHome home(QUORX_PROBE_BUNDLE);
        if (!writable) // a file where the settings folder belongs: not even root can write there
        {
            fs::remove_all(home.root / ".config");
            std::ofstream(home.root / ".config") << "a file";
        }
        auto app = startApp(home);
        const ::Window window = waitForMainWindow(screen.display);
        ASSERT_NE(window, 0u) << app->errText();
        const std::string err = app->errText();
        EXPECT_EQ(contains(err, "warning: [settings] Cannot write the settings file"), !writable) << err;
        // The boxes are modal, the later in front (no audio device here either): their buttons
        // first, then the window closes as usual.
        EXPECT_TRUE(dismissBox(screen, "QUORX2 - No Audio Device"));
        if (!writable)
        {
            EXPECT_TRUE(dismissBox(screen, "QUORX2 - Settings Not Saved"));
        }
        EXPECT_TRUE(app->running()) << "and it runs on";
        EXPECT_EQ(closeApp(screen, window, *app), std::optional<int>(0)) << (writable ? "writable" : "not writable");
    }
}

// The probe stands in for the instrument and writes what it is asked; a JACK dummy server plays.
class StandaloneOnJack : public testing::Test
{
  protected:
    void SetUp() override
    {
        if (!screen.open())
            GTEST_SKIP() << "no Xvfb";
        jack = std::make_unique<JackServer>(home.root);
        if (!jack->running())
            GTEST_SKIP() << "no JACK server could be started";
    }
    void TearDown() override
    {
        app.reset();
        jack.reset();
    }

    ::Window start(const std::string& tag = "app")
    {
        app = startApp(home, tag);
        const ::Window w = waitForMainWindow(screen.display);
        waitFor([&] { return contains(jack->ports(), "QUORX2:out_2"); }, 10.0);
        return w;
    }

    std::string probe() const { return readText(home.probeLog()); }

    XServer screen;
    TempHome home{QUORX_PROBE_BUNDLE};
    std::unique_ptr<JackServer> jack;
    std::unique_ptr<Child> app;
};

TEST_F(StandaloneOnJack, ThePlugInSeesTheHostNameTheTempoAndPanicAndTheButtonsWork)
{
    home.writeSettings(kJackSetup);
    const ::Window window = start();
    ASSERT_NE(window, 0u) << app->errText();
    const std::string ports = jack->ports();
    EXPECT_TRUE(contains(ports, "QUORX2:out_1\n")) << ports;
    EXPECT_TRUE(contains(ports, "QUORX2:out_2\n")) << ports;
    EXPECT_TRUE(contains(app->errText(), "info: [audio] Playing on JACK")) << app->errText();

    const Geometry g = geometry(screen.display, window);
    EXPECT_EQ(g.width, 1000) << "no editor: the toolbar alone";
    EXPECT_EQ(g.height, 24);
    EXPECT_EQ(g.x, (1280 - 1000) / 2) << "no stored position: centred";

    ASSERT_TRUE(waitFor([&] { return contains(probe(), "time "); }));
    std::string log = probe();
    EXPECT_TRUE(contains(log, "vendor QUORX2\n")) << log;
    EXPECT_TRUE(contains(log, "product QUORX2\n")) << log;
    int flags = 0, numerator = 0, denominator = 0, playing = -1;
    double tempo = 0.0;
    ASSERT_EQ(std::sscanf(log.substr(log.find("time ")).c_str(), "time flags %d tempo %lf sig %d/%d playing %d", &flags,
                          &tempo, &numerator, &denominator, &playing),
              5)
        << log;
    EXPECT_NE(flags & kTempoValid, 0);
    EXPECT_DOUBLE_EQ(tempo, 120.0);
    EXPECT_EQ(numerator, 4);
    EXPECT_EQ(denominator, 4);
    EXPECT_EQ(playing, 0);
    EXPECT_TRUE(contains(log, "knob 1449487448 0\n")) << "the start sends the knob mode\n" << log;

    // Panic: an all-notes-off on channel 1 at the block's first frame.
    viewkit_test::clickAt(screen.display, g.x + g.width - 59 - 10, g.y + 12, Button1);
    EXPECT_TRUE(waitFor([&] { return contains(probe(), "midi b0 7b 00 at 0\n"); })) << probe();

    // Settings opens the audio settings dialog; its close button ends it and the app runs on.
    viewkit_test::clickAt(screen.display, g.x + 12, g.y + 12, Button1);
    const ::Window dialog = waitForWindow(screen.display, "Audio Settings");
    ASSERT_NE(dialog, 0u);
    requestClose(screen.display, dialog);
    EXPECT_TRUE(waitFor([&] { return findWindow(screen.display, DefaultRootWindow(screen.display), "Audio Settings") == 0; }));
    EXPECT_TRUE(app->running());

    XMoveWindow(screen.display, window, 70, 80);
    XSync(screen.display, False);
    waitFor([&] { return geometry(screen.display, window).x == 70; }, 5.0);
    pause(300); // JUCE takes the move from the server's notification
    const std::optional<int> status = closeApp(screen, window, *app);
    ASSERT_TRUE(status.has_value()) << "closing the window ends the application";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(setting(home, "windowX"), "70");
    EXPECT_EQ(setting(home, "windowY"), "80");
    EXPECT_EQ(setting(home, "knobmode"), "0");
    EXPECT_TRUE(contains(setting(home, "audioSetup"), "deviceType=\"JACK\"")) << setting(home, "audioSetup");
    EXPECT_TRUE(contains(setting(home, "filterState"), "76.")) << "60 + the probe's 16-byte chunk";

    // The next start opens where the window was closed.
    const ::Window again = start("again");
    ASSERT_NE(again, 0u);
    const Geometry g2 = geometry(screen.display, again);
    EXPECT_EQ(g2.x, 70);
    EXPECT_EQ(g2.y, 80);
    EXPECT_TRUE(contains(probe(), "setchunk 16 1\n")) << "the stored program comes back\n" << probe();
}

TEST_F(StandaloneOnJack, TheStoredKnobModeIsSentAtStartAndOutOfRangeValuesAsCircular)
{
    struct Case
    {
        const char* stored; // nullptr: none
        int sent;
    } cases[] = {{nullptr, 0}, {"2", 2}, {"1", 1}, {"7", 0}, {"-1", 0}};
    for (const Case& c : cases)
    {
        std::string values = kJackSetup;
        if (c.stored != nullptr)
            values += std::string("  <VALUE name=\"knobmode\" val=\"") + c.stored + "\"/>\n";
        home.writeSettings(values);
        fs::remove(home.probeLog());
        const ::Window window = start();
        ASSERT_NE(window, 0u) << app->errText();
        const std::string log = probe();
        const size_t knob = log.find("knob ");
        ASSERT_NE(knob, std::string::npos) << log;
        EXPECT_EQ(log.substr(knob, log.find('\n', knob) - knob), "knob 1449487448 " + std::to_string(c.sent))
            << (c.stored ? c.stored : "none");
        ASSERT_TRUE(closeApp(screen, window, *app).has_value());
        EXPECT_EQ(setting(home, "knobmode"), std::to_string(c.sent));
    }
}

std::string filterStateOf(const TempHome& home)
{
    return setting(home, "filterState");
}

TEST(StandaloneInstrument, ClosingSavesTheProgramAndPositionAndTheNextStartRestoresThemByteForByte)
{
    XServer screen;
    if (!screen.open())
        GTEST_SKIP() << "no Xvfb";
    TempHome home(QUORX_VST_BUNDLE_DIR);
    JackServer jack(home.root);
    if (!jack.running())
        GTEST_SKIP() << "no JACK server could be started";
    home.writeSettings(kJackSetup);

    auto app = startApp(home);
    ::Window window = waitForMainWindow(screen.display);
    ASSERT_NE(window, 0u) << app->errText();
    // The window takes its size and place once the plug-in's editor is in it: wait for that
    // (the checks below tell what it came to, if it never does).
    waitFor([&] {
        const Geometry now = geometry(screen.display, window);
        return viewkit_test::mappedChildren(screen.display, window).size() == 1u && now.width == 1008 &&
               now.height == 608 + 24 && now.x == (1280 - 1008) / 2 && now.y == (1024 - 632) / 2;
    });
    Geometry g = geometry(screen.display, window);
    EXPECT_EQ(g.width, 1008);
    EXPECT_EQ(g.height, 608 + 24);
    // The editor lies under the toolbar, not over it.
    const std::vector<::Window> inside = viewkit_test::mappedChildren(screen.display, window);
    ASSERT_EQ(inside.size(), 1u);
    XWindowAttributes editor;
    ASSERT_TRUE(XGetWindowAttributes(screen.display, inside[0], &editor));
    EXPECT_EQ(editor.y, 24);
    EXPECT_EQ(editor.height, 608);
    EXPECT_EQ(g.x, (1280 - 1008) / 2);
    EXPECT_EQ(g.y, (1024 - 632) / 2);
    XMoveWindow(screen.display, window, 40, 50);
    XSync(screen.display, False);
    pause(300);
    ASSERT_EQ(closeApp(screen, window, *app), std::optional<int>(0)) << app->errText();

    const std::string state = filterStateOf(home);
    ASSERT_EQ(state.size(), 5u + 7275u);
    EXPECT_EQ(state.substr(0, 5), "5456.");
    juce::MemoryBlock block;
    ASSERT_TRUE(block.fromBase64Encoding(state));
    ASSERT_EQ(block.getSize(), 5456u);
    const auto* bytes = static_cast<const unsigned char*>(block.getData());
    const auto be = [bytes](size_t at) {
        return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) |
               uint32_t(bytes[at + 3]);
    };
    EXPECT_EQ(std::memcmp(bytes, "CcnK", 4), 0);
    EXPECT_EQ(std::memcmp(bytes + 8, "FPCh", 4), 0);
    EXPECT_EQ(be(12), 1u);
    EXPECT_EQ(std::memcmp(bytes + 16, "QRV2", 4), 0);
    EXPECT_EQ(be(24), 1u);
    EXPECT_EQ(be(56), 5396u);

    // A program other than the start-up one: change one normalised value of the record.
    size_t changed = 0;
    for (size_t at = 60 + 400; at + 4 <= block.getSize() && changed == 0; at += 4)
    {
        float v = 0.0f;
        std::memcpy(&v, bytes + at, 4);
        if (std::isfinite(v) && v > 0.05f && v < 0.95f && std::fabs(v - std::round(v * 8.0f) / 8.0f) > 1e-3f)
        {
            const float other = v < 0.5f ? v + 0.25f : v - 0.25f;
            std::memcpy(static_cast<char*>(block.getData()) + at, &other, 4);
            changed = at;
        }
    }
    ASSERT_NE(changed, 0u);
    const std::string changedState = block.toBase64Encoding().toStdString();
    home.writeSettings(std::string(kJackSetup) + "  <VALUE name=\"filterState\" val=\"" + changedState + "\"/>\n" +
                       "  <VALUE name=\"windowX\" val=\"40\"/>\n  <VALUE name=\"windowY\" val=\"50\"/>\n");

    app = startApp(home, "again");
    window = waitForMainWindow(screen.display);
    ASSERT_NE(window, 0u) << app->errText();
    g = geometry(screen.display, window);
    EXPECT_EQ(g.x, 40);
    EXPECT_EQ(g.y, 50);
    ASSERT_EQ(closeApp(screen, window, *app), std::optional<int>(0));
    EXPECT_EQ(filterStateOf(home), changedState) << "changed at byte " << changed;
}

TEST(StandaloneInstrument, WithoutAnyAudioDeviceItSaysSoRunsOnAndOpensItsEditor)
{
    XServer screen;
    if (!screen.open())
        GTEST_SKIP() << "no Xvfb";
    TempHome home(QUORX_VST_BUNDLE_DIR);
    ::setenv("JACK_DEFAULT_SERVER", ("quorx-none-" + std::to_string(::getpid())).c_str(), 1); // nobody there
    home.writeSettings(kJackSetup);
    auto app = startApp(home);
    const ::Window window = waitForMainWindow(screen.display);
    ASSERT_NE(window, 0u) << app->errText();
    const Geometry g = geometry(screen.display, window);
    EXPECT_EQ(g.width, 1008) << "the editor is there";
    EXPECT_EQ(g.height, 632);
    EXPECT_TRUE(contains(app->errText(), "warning: [audio] No audio device could be opened")) << app->errText();
    EXPECT_TRUE(dismissBox(screen, "QUORX2 - No Audio Device")) << "and in a box over the editor";
    EXPECT_TRUE(app->running());
    ASSERT_EQ(closeApp(screen, window, *app), std::optional<int>(0));
}
// A window's picture as a PNG file, to look at when a test of what is drawn fails.
void savePicture(const std::vector<uint32_t>& pixels, int width, int height, const fs::path& path)
{
    if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return;
    juce::Image image(juce::Image::RGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            image.setPixelAt(x, y, juce::Colour(static_cast<juce::uint8>(p >> 16), static_cast<juce::uint8>(p >> 8),
                                                static_cast<juce::uint8>(p)));
        }
    juce::File file(path.string());
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

// A desktop's window scaling factor as its settings manager publishes it (the integer setting
// Gdk/WindowScalingFactor on the owner of _XSETTINGS_S0); the owner lives as long as display.
void publishWindowScale(Display* display, int scale)
{
    std::vector<unsigned char> data;
    const auto card32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    const std::string name = "Gdk/WindowScalingFactor";
    data.insert(data.end(), {LSBFirst, 0, 0, 0});
    card32(1); // serial
    card32(1); // one setting
    data.insert(data.end(), {0, 0, static_cast<unsigned char>(name.size()), 0}); // an integer, its name's length
    data.insert(data.end(), name.begin(), name.end());
    data.resize((data.size() + 3) & ~size_t(3), 0);
    card32(1); // the setting's serial
    card32(static_cast<uint32_t>(scale));
    const ::Window owner = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom settings = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    XChangeProperty(display, owner, settings, settings, 8, PropModeReplace, data.data(), static_cast<int>(data.size()));
    XSetSelectionOwner(display, XInternAtom(display, "_XSETTINGS_S0", False), owner, CurrentTime);
    XSync(display, False);
}

// A screen: the resolution its server reports (0: the default of 96), and the scale a desktop sets
// (0: no desktop, no work area published, and JUCE keeps its windows at 1).
struct Screen
{
    int dpi;
    int desktopScale;
    const char* name;
};

class StandaloneEditorOnScreen : public ::testing::TestWithParam<Screen>
{
};

// Whatever scale the application's windows get from the screen, the plug-in's window has the
// size the plug-in asks for, lies whole inside the application's window, and is drawn 1:1 over
// its whole area: a widget is where the panel's layout puts it.
TEST_P(StandaloneEditorOnScreen, ThePlugInsWindowIsDrawnOneToOneOverItsWholeArea)
{
    XServer screen;
    if (!screen.open(GetParam().dpi))
        GTEST_SKIP() << "no Xvfb";
    if (GetParam().desktopScale > 0)
    {
        const long area[] = {0, 0, DisplayWidth(screen.display, 0), DisplayHeight(screen.display, 0)};
        XChangeProperty(screen.display, DefaultRootWindow(screen.display),
                        XInternAtom(screen.display, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(area), 4);
        publishWindowScale(screen.display, GetParam().desktopScale);
    }
    TempHome home(QUORX_VST_BUNDLE_DIR);
    ::setenv("JACK_DEFAULT_SERVER", ("quorx-none-" + std::to_string(::getpid())).c_str(), 1); // nobody there
    home.writeSettings(kJackSetup);
    auto app = startApp(home);
    const ::Window window = waitForMainWindow(screen.display);
    ASSERT_NE(window, 0u) << app->errText();
    ASSERT_TRUE(dismissBox(screen, "QUORX2 - No Audio Device"));
    ::Window plugin = 0;
    ASSERT_TRUE(waitFor([&] {
        for (::Window editor : viewkit_test::mappedChildren(screen.display, window))
            for (::Window inner : viewkit_test::mappedChildren(screen.display, editor))
                plugin = inner;
        return plugin != 0;
    })) << "the plug-in's window is mapped";
    constexpr int kWidth = 1008, kHeight = 608;
    const Geometry g = geometry(screen.display, window), own = geometry(screen.display, plugin);
    EXPECT_EQ(own.width, kWidth);
    EXPECT_EQ(own.height, kHeight);
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(screen.display, plugin, window, 0, 0, &x, &y, &child);
    ASSERT_TRUE(g.x >= 0 && g.y >= 0 && g.x + g.width <= DisplayWidth(screen.display, 0) &&
                g.y + g.height <= DisplayHeight(screen.display, 0))
        << "the window is on the screen, at " << g.x << "," << g.y;
    ASSERT_TRUE(x >= 0 && y > 0 && x + kWidth <= g.width && y + kHeight <= g.height)
        << "at " << x << "," << y << " in " << g.width << "x" << g.height;

    constexpr int kBand = 21, kKeyboardPanelTop = 312;
    const PanelLayout::Widget& keys = PanelLayout::kPictureKeyboard;
    // Low on the keyboard's first and last white keys (its top C after five octaves of 140
    // pixels), where no black key lies.
    const int keyY = kBand + kKeyboardPanelTop + keys.y + keys.h - 22;
    const int firstKeyX = keys.x + 10, lastKeyX = keys.x + 5 * 140 + 10;
    const auto white = [](uint32_t p) { return (p & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && (p >> 16) > 0xC0; };
    std::vector<uint32_t> p;
    const auto at = [&](int px, int py) {
        return p[static_cast<size_t>(py) * static_cast<size_t>(kWidth) + static_cast<size_t>(px)];
    };
    // Columns of the window the panel leaves black.
    const auto blackColumns = [&] {
        int count = 0;
        for (int px = 0; px < kWidth; ++px)
        {
            bool black = true;
            for (int py = 0; py < kHeight && black; py += 4)
                black = (at(px, py) & 0xFFFFFF) == 0;
            count += black ? 1 : 0;
        }
        return count;
    };
    const bool drawn = waitFor([&] {
        p = viewkit_test::readWindow(screen.display, plugin, kWidth, kHeight);
        return p.size() == static_cast<size_t>(kWidth) * static_cast<size_t>(kHeight) && white(at(firstKeyX, keyY));
    });
    if (const char* keep = std::getenv("QUORX_TEST_PICTURES"); keep != nullptr && !p.empty())
    {
        savePicture(p, kWidth, kHeight, fs::path(keep) / ("plug-in-" + std::string(GetParam().name) + ".png"));
        savePicture(viewkit_test::readWindow(screen.display, window, g.width, g.height), g.width, g.height,
                    fs::path(keep) / ("standalone-" + std::string(GetParam().name) + ".png"));
    }
    ASSERT_TRUE(drawn) << "the first key is drawn where the layout puts it";
    EXPECT_TRUE(white(at(lastKeyX, keyY))) << "and so is the last";
    EXPECT_EQ(blackColumns(), 0) << "the panel covers the window's whole width";
    ASSERT_EQ(closeApp(screen, window, *app), std::optional<int>(0));
}
const Screen kScreens[] = {
    {0, 0, "Plain"}, {144, 0, "Dpi144"}, {192, 0, "Dpi192"}, {96, 1, "DesktopAt1"}, {192, 2, "DesktopAt2"}};
INSTANTIATE_TEST_SUITE_P(StandaloneInstrument, StandaloneEditorOnScreen, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

// The mean of the channels of a WAV file as jack_rec writes it (PCM 16 or 32 bits, or float).
quorxtest::pitch::Signal readWav(const fs::path& path)
{
    const std::string data = readText(path);
    quorxtest::pitch::Signal samples;
    int format = 0, channels = 0, bits = 0;
    const auto u32 = [&](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, data.data() + at, 4);
        return v;
    };
    const auto u16 = [&](size_t at) {
        uint16_t v = 0;
        std::memcpy(&v, data.data() + at, 2);
        return v;
    };
    const auto sample = [&](size_t at) -> float {
        if (format == 3 && bits == 32)
        {
            float v = 0.0f;
            std::memcpy(&v, data.data() + at, 4);
            return v;
        }
        if (bits == 16)
            return static_cast<int16_t>(u16(at)) / 32768.0f;
        if (bits == 32)
            return static_cast<float>(static_cast<int32_t>(u32(at)) / 2147483648.0);
        return 0.0f;
    };
    for (size_t at = 12; at + 8 <= data.size();)
    {
        const std::string id = data.substr(at, 4);
        const size_t size = u32(at + 4);
        if (id == "fmt ")
        {
            format = u16(at + 8);
            channels = u16(at + 10);
            bits = u16(at + 22);
        }
        else if (id == "data" && channels > 0 && bits > 0)
        {
            const size_t width = static_cast<size_t>(bits / 8), frame = width * static_cast<size_t>(channels);
            for (size_t f = at + 8; f + frame <= std::min(data.size(), at + 8 + size); f += frame)
            {
                float sum = 0.0f;
                for (int c = 0; c < channels; ++c)
                    sum += sample(f + static_cast<size_t>(c) * width);
                samples.push_back(sum / static_cast<float>(channels));
            }
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

TEST(StandaloneInstrument, AClickOnTheEditorsKeyboardPlaysTheKeysPitchOnJack)
{
    XServer screen;
    if (!screen.open())
        GTEST_SKIP() << "no Xvfb";
    TempHome home(QUORX_VST_BUNDLE_DIR);
    JackServer jack(home.root);
    if (!jack.running())
        GTEST_SKIP() << "no JACK server could be started";
    home.writeSettings(kJackSetup);
    // As the run script does: the factory library is in place before the first start.
    Child installer({QUORX_FACTORY_INSTALL, std::string(QUORX_VST_BUNDLE_DIR) + "/Resources"},
                    home.root / "install.out", home.root / "install.err");
    ASSERT_EQ(installer.waitExit(60.0), std::optional<int>(0)) << installer.errText();
    auto app = startApp(home);
    const ::Window window = waitForMainWindow(screen.display);
    ASSERT_NE(window, 0u) << app->errText();
    ASSERT_TRUE(waitFor([&] { return contains(jack.ports(), "QUORX2:out_1"); }));
    const Geometry g = geometry(screen.display, window);
    // The plug-in's own window inside the editor's: mapped once the editor is open.
    ASSERT_TRUE(waitFor([&] {
        for (::Window editor : viewkit_test::mappedChildren(screen.display, window))
            if (!viewkit_test::mappedChildren(screen.display, editor).empty())
                return true;
        return false;
    }));

    // Middle C: the 15th white key (20 pixels each) from the keyboard's lowest C (36), low on the key
    // where no black key lies. The keyboard panel sits 312 pixels down the root panel, which
    // starts 21 pixels below the editor's top; the editor starts below the 24-pixel toolbar.
    constexpr int kBand = 21, kKeyboardPanelTop = 312, kToolbar = 24;
    const PanelLayout::Widget& keys = PanelLayout::kPictureKeyboard;
    const int x = g.x + keys.x + 14 * 20 + 10;
    const int y = g.y + kToolbar + kBand + kKeyboardPanelTop + keys.y + keys.h - 22;
    constexpr double kMiddleC = 261.6255653;
    // The editor takes clicks once it has drawn itself: wait for the white key under the pointer.
    ASSERT_TRUE(waitFor([&] {
        const std::vector<uint32_t> p = viewkit_test::readWindow(screen.display, window, g.width, g.height);
        const size_t at = static_cast<size_t>(y - g.y) * static_cast<size_t>(g.width) + static_cast<size_t>(x - g.x);
        return at < p.size() && (p[at] & 0xFF) > 0xC0 && ((p[at] >> 8) & 0xFF) > 0xC0;
    })) << "the keyboard is drawn";

    // One take: jack_rec records both outputs while the key is held for 1.3 s; their mean is
    // measured, so a voice panned to one side still counts.
    const auto record = [&](int n) {
        const fs::path wav = home.root / ("take" + std::to_string(n) + ".wav");
        Child recorder({"/usr/bin/jack_rec", "-f", wav.string(), "-d", "2", "QUORX2:out_1", "QUORX2:out_2"},
                       home.root / "rec.out", home.root / "rec.err");
        if (!waitFor([&] { return contains(jack.ports(), "jackrec:input1"); }, 10.0))
            return quorxtest::pitch::Signal();
        XTestFakeMotionEvent(screen.display, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(screen.display, Button1, True, CurrentTime);
        XSync(screen.display, False);
        pause(1300);
        XTestFakeButtonEvent(screen.display, Button1, False, CurrentTime);
        XSync(screen.display, False);
        recorder.waitExit(20.0);
        return readWav(wav);
    };
    // The loudest 0.8 s stretch of a take is the held note.
    constexpr size_t kSpan = 35280, kStep = 2205; // 0.8 s, two vibrato periods
    const auto loudest = [&](const quorxtest::pitch::Signal& take, size_t& best) {
        double bestRms = 0.0;
        for (size_t at = 0; at + kSpan <= take.size(); at += kStep)
            if (const double rms = quorxtest::pitch::Rms(take, at, at + kSpan); rms > bestRms)
                bestRms = rms, best = at;
        return bestRms;
    };
    // The start-up program spreads notes over voice positions at random, and some of its patches
    // are quiet or silent: the key is played again until a take sounds, up to twelve times.
    quorxtest::pitch::Signal take;
    size_t best = 0;
    double bestRms = 0.0;
    for (int attempt = 0; attempt < 12 && bestRms <= 0.01; ++attempt)
    {
        take = record(attempt);
        ASSERT_GT(take.size(), 44100u) << "recorded " << readText(home.root / "rec.err");
        bestRms = loudest(take, best);
    }
    EXPECT_GT(20.0 * std::log10(bestRms + 1e-12), -40.0) << "the note sounds; the application said: " << app->errText();
    const double f = quorxtest::pitch::MeanFrequency(take, best, best + kSpan, kMiddleC);
    // Within 10 cents of the key as the instrument tunes it: its voice positions spread the
    // oscillators slightly sharp of the master tuning.
    const double cents = 1200.0 * std::log2(f / kMiddleC);
    const double lowest = 1200.0 * std::log2(quorxtest::pitch::LowestTuning());
    const double highest = 1200.0 * std::log2(quorxtest::pitch::HighestTuning(7));
    EXPECT_GT(cents, lowest - 10.0) << f << " Hz";
    EXPECT_LT(cents, highest + 10.0) << f << " Hz";
    ASSERT_EQ(closeApp(screen, window, *app), std::optional<int>(0));
}
} // namespace
