// AEffGUIEditor: editor rectangle, window handle, knob mode, and the idle that serves the GUI.
#include "aeffguieditor.h"

#include "audioeffectx.h"
#include "cframe.h"
#include "viewkitthreads.h"

#include <chrono>
#include <thread>

// Connects the host's editor calls to a CFrame that a subclass creates and stores in frame.
// Drawing, key and wheel calls do nothing, or report unhandled, while frame is null. Host idle and
// wait both go through doIdleStuff, which handles pending events before the frame's own idle pass.
// The knob mode is one value shared by all editors.
VstInt32 AEffGUIEditor::knobMode = 0;

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect), rect{0, 0, 0, 0}
{
    if (effect != nullptr)
        effect->setEditor(this);
}

AEffGUIEditor::~AEffGUIEditor() = default;

bool AEffGUIEditor::getRect(ERect** r)
{
    *r = &rect;
    return true;
}

bool AEffGUIEditor::open(void* ptr)
{
    systemWindow = ptr;
    // The base only records the window and creates no frame, so it doesn't report an opened
    // editor.
    return false;
}

void AEffGUIEditor::close()
{
    systemWindow = nullptr;
}

void AEffGUIEditor::idle()
{
    doIdleStuff();
}

void AEffGUIEditor::doIdleStuff()
{
    // Only while a frame exists: with the editor closed the plug-in's message thread serves
    // JUCE (the sound-map window among others).
    if (frame == nullptr || inIdle)
        return;
    // Events dispatched below may call back into idle or wait; the flag makes such a nested call
    // return at once.
    inIdle = true;
    {
        viewkit::HostGuiScope scope;
        scope.processPendingEvents();
        // Tested again because an event just handled may have closed the editor.
        if (frame != nullptr)
            frame->idle();
    }
    inIdle = false;
}

void AEffGUIEditor::draw(ERect* r)
{
    if (frame == nullptr)
        return;
    if (r == nullptr)
        frame->invalid();
    else
        frame->invalidRect(CRect(r->left, r->top, r->right, r->bottom));
}

bool AEffGUIEditor::onKeyDown(VstKeyCode& keyCode)
{
    // Only a result of 1 counts as handled; any other value is passed to the host as unhandled.
    return frame != nullptr && frame->onKeyDown(keyCode) == 1;
}

bool AEffGUIEditor::onKeyUp(VstKeyCode& keyCode)
{
    return frame != nullptr && frame->onKeyUp(keyCode) == 1;
}

bool AEffGUIEditor::onWheel(float distance)
{
    if (frame == nullptr)
        return false;
    CPoint where;
    frame->getCurrentMouseLocation(where);
    return frame->onWheel(where, distance, frame->getCurrentMouseButtons());
}

void AEffGUIEditor::beginEdit(VstInt32 index)
{
    // Edit notifications belong to AudioEffectX, so a null or plain AudioEffect is skipped.
    if (auto* fx = dynamic_cast<AudioEffectX*>(effect))
        fx->beginEdit(index);
}

void AEffGUIEditor::endEdit(VstInt32 index)
{
    if (auto* fx = dynamic_cast<AudioEffectX*>(effect))
        fx->endEdit(index);
}

bool AEffGUIEditor::setKnobMode(VstInt32 val)
{
    knobMode = val;
    return true;
}

unsigned long AEffGUIEditor::getTicks()
{
    using namespace std::chrono;
    // The clock's starting point is arbitrary: only differences between two ticks mean anything.
    return static_cast<unsigned long>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void AEffGUIEditor::wait(unsigned long ms)
{
    const unsigned long until = getTicks() + ms;
    while (getTicks() < until)
    {
        // Without a frame, or inside another idle pass, this returns immediately and the loop
        // merely sleeps.
        doIdleStuff();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
