// What travels between the standalone application's toolbar, its CPU meter and the application.
#pragma once

namespace standalone
{
struct CommandEvent
{
    enum Id
    {
        kShowAudioSettings = 1,
        kPanic = 2,
        kSetKnobMode = 101 // value: 0 circular, 1 relative circular, 2 linear
    };
    int id = 0;
    int value = 0;
};

struct CpuUsageEvent
{
    double usage = 0.0; // the device manager's load, 0 to 1
};
} // namespace standalone
