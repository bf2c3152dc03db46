// One X server for a test program of the bridge. The host's own connection stays open for the
// whole session: the bridge's toolkit keeps its connection while it runs, and a server whose last
// client leaves resets and forgets its atoms under the toolkits that still use them.
#pragma once

#include <gtest/gtest.h>

// After the test framework (Xlib's macros).
#include "X11TestSupport.h"

#include <cstdlib>

namespace aubridge_test
{
// The program's server; null or not running when Xvfb is not available.
inline viewkit_test::Xvfb*& xvfbServer()
{
    static viewkit_test::Xvfb* server = nullptr;
    return server;
}

class HostXvfb : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        xvfbServer() = new viewkit_test::Xvfb();
        if (xvfbServer()->running())
        {
            ::setenv("DISPLAY", xvfbServer()->display().c_str(), 1);
            hostDisplay = XOpenDisplay(xvfbServer()->display().c_str());
        }
    }
    void TearDown() override
    {
        if (hostDisplay != nullptr)
            XCloseDisplay(hostDisplay);
        hostDisplay = nullptr;
        delete xvfbServer();
        xvfbServer() = nullptr;
        ::unsetenv("DISPLAY");
    }

  private:
    Display* hostDisplay = nullptr;
};
} // namespace aubridge_test
