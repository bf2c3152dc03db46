// The unit and view lists and the life of JUCE's GUI in the bridge.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "BridgeGui.h"

#include "AUEditorView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "x11atoms.h"

#include <cstdlib>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace
{
juce::Array<VstAU*> gUnits;
juce::Array<void*> gViews;
CFRunLoopSourceRef gSource = nullptr;
bool gClassesRegistered = false;

// Serves what is pending for JUCE (messages, timers, X events) on the host's main thread; bounded,
// so a flood of messages cannot hold the host's loop.
void performJuce(void*)
{
    for (int i = 0; i < 256 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

// JUCE uses these atoms unchecked on each new window; on a server without a window manager they
// must be made to exist first. The connection stays open while the GUI runs: a server whose last
// client leaves resets, and its atoms go with it.
Display* gAtomsDisplay = nullptr;

void internWindowManagerAtoms()
{
    const char* env = std::getenv("DISPLAY");
    Display* display = XOpenDisplay(env != nullptr && *env != 0 ? env : ":0.0");
    if (display == nullptr)
        return;
    gAtomsDisplay = display;
    viewkit::internWindowManagerAtoms(display);
}

void startGui()
{
    internWindowManagerAtoms();
    juce::initialiseJuce_GUI();
    CFRunLoopSourceContext context{0, nullptr, performJuce};
    gSource = CFRunLoopSourceCreate(nullptr, 0, &context);
    CFRunLoopAddSource(CFRunLoopGetMain(), gSource, kCFRunLoopCommonModes);
}

void stopGui()
{
    if (gSource != nullptr)
    {
        CFRunLoopRemoveSource(CFRunLoopGetMain(), gSource, kCFRunLoopCommonModes);
        CFRelease(gSource);
        gSource = nullptr;
    }
    if (gClassesRegistered)
    {
        unregisterViewFactoryClasses();
        gClassesRegistered = false;
    }
    juce::shutdownJuce_GUI();
    if (gAtomsDisplay != nullptr)
    {
        XCloseDisplay(gAtomsDisplay);
        gAtomsDisplay = nullptr;
    }
}
} // namespace

namespace aubridge
{
void addUnit(VstAU* unit)
{
    if (gUnits.isEmpty() && gViews.isEmpty())
        startGui();
    gUnits.add(unit);
}

void removeUnit(VstAU* unit)
{
    gUnits.removeFirstMatchingValue(unit);
    if (gUnits.isEmpty() && gViews.isEmpty())
        stopGui();
}

void addView(void* view)
{
    gViews.add(view);
}

void removeView(void* view)
{
    gViews.removeFirstMatchingValue(view);
    if (gUnits.isEmpty() && gViews.isEmpty())
        stopGui();
}

int numUnits()
{
    return gUnits.size();
}

bool isLiveUnit(const VstAU* unit)
{
    return gUnits.contains(const_cast<VstAU*>(unit));
}

int numViews()
{
    return gViews.size();
}

void registerViewClasses()
{
    if (!gClassesRegistered)
    {
        registerViewFactoryClasses();
        gClassesRegistered = true;
    }
}
} // namespace aubridge
