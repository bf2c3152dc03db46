// AEffGUIEditor: the host view kit's editor base, the object a plug-in installs as its VST editor.
#pragma once

#include "aeffeditor.h"

class CFrame;

// The editor's window is a CFrame that a subclass creates in its open (with the window the host
// passed, and this editor) and stores in frame. A frame with a window holds the host's GUI thread
// as JUCE's message thread for its life (viewkit::HostGuiScope); idle dispatches the pending X
// events and JUCE messages on that thread, then runs the frame's idle pass. close may come twice.
class AEffGUIEditor : public AEffEditor
{
  public:
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override;

    bool getRect(ERect** rect) override;
    // Takes the host's window (an X11 window id on Linux) and the GUI thread; subclasses call it
    // first, then create the frame.
    bool open(void* ptr) override;
    // Gives the GUI thread back; a subclass releases its frame before calling it.
    void close() override;
    void idle() override;
    void draw(ERect* rect) override;

    bool onKeyDown(VstKeyCode& keyCode) override;
    bool onKeyUp(VstKeyCode& keyCode) override;
    bool onWheel(float distance) override;

    // Value pushed by the plug-in for a parameter the editor shows.
    virtual void setParameter(VstInt32 index, float value) {}
    virtual void beginEdit(VstInt32 index);
    virtual void endEdit(VstInt32 index);

    // 0 circular, 1 relative circular, 2 linear.
    bool setKnobMode(VstInt32 val) override;
    static VstInt32 getKnobMode() { return knobMode; }

    CFrame* getFrame() const { return frame; }

    // Milliseconds of a steady clock, and a sleep that keeps the GUI served.
    static unsigned long getTicks();
    void wait(unsigned long ms);
    // The idle work again, for long operations on the GUI thread.
    void doIdleStuff();

  protected:
    ERect rect;
    CFrame* frame = nullptr;

  private:
    friend class CFrame; // keeps rect in step with the frame's size
    static VstInt32 knobMode;
    bool inIdle = false;
};
