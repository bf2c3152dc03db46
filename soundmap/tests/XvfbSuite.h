// A test suite's own Xvfb with JUCE's GUI on it, for the sound map's top-level windows.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "X11TestSupport.h"
#include "x11atoms.h"

namespace soundmap_test
{
class XvfbSuite : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        server = new viewkit_test::Xvfb();
        if (!server->running())
            return;
        ::setenv("DISPLAY", server->display().c_str(), 1);
        // JUCE uses these atoms unchecked and a server without a window manager has none yet. The
        // connection stays open: when its last client leaves, the server resets and forgets them.
        atomHolder = XOpenDisplay(server->display().c_str());
        if (atomHolder != nullptr)
            viewkit::internWindowManagerAtoms(atomHolder);
        juce = new juce::ScopedJuceInitialiser_GUI();
    }
    static void TearDownTestSuite()
    {
        delete juce;
        juce = nullptr;
        if (atomHolder != nullptr)
            XCloseDisplay(atomHolder);
        atomHolder = nullptr;
        delete server;
        server = nullptr;
        ::unsetenv("DISPLAY");
    }
    void SetUp() override
    {
        if (server == nullptr || !server->running())
            GTEST_SKIP() << "Xvfb is not available";
    }

    // Runs the message loop until done() or about rounds × 20 ms.
    static bool pumpUntil(const std::function<bool()>& done, int rounds = 3000)
    {
        for (int i = 0; i < rounds && !done(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        return done();
    }

    static inline viewkit_test::Xvfb* server = nullptr;
    static inline juce::ScopedJuceInitialiser_GUI* juce = nullptr;
    static inline Display* atomHolder = nullptr;
};
} // namespace soundmap_test
