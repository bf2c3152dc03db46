// Editor base of a VST 2.4 plug-in: the object behind the effEdit* opcodes.
#ifndef QUORX_VST_AEFFEDITOR_H
#define QUORX_VST_AEFFEDITOR_H

#include "pluginterfaces/vst2.x/aeffectx.h"

class AudioEffect;

class AEffEditor
{
  public:
    explicit AEffEditor(AudioEffect* effect = nullptr) : effect(effect), systemWindow(nullptr) {}
    virtual ~AEffEditor() {}

    virtual AudioEffect* getEffect() { return effect; }

    // Hands the host a rectangle that the editor owns; false when it has none.
    virtual bool getRect(ERect** rect)
    {
        *rect = nullptr;
        return false;
    }
    // ptr is the host's native parent window (an X11 window id on Linux).
    virtual bool open(void* ptr)
    {
        systemWindow = ptr;
        return false;
    }
    virtual void close() { systemWindow = nullptr; }
    virtual bool isOpen() { return systemWindow != nullptr; }
    virtual void idle() {}

    // Calls of the early protocol, still routed for hosts that send them.
    virtual void draw(ERect* rect) {}
    virtual VstInt32 mouse(VstInt32 x, VstInt32 y) { return 0; }
    // The mouse hook used under this system's own hosts, which also pass the button.
    virtual VstInt32 mouseEx(VstInt32 x, VstInt32 y, VstInt32 button) { return 0; }
    virtual VstInt32 key(VstInt32 keyCode) { return 0; }
    virtual void top() {}
    virtual void sleep() {}

    virtual bool onKeyDown(VstKeyCode& keyCode) { return false; }
    virtual bool onKeyUp(VstKeyCode& keyCode) { return false; }
    virtual bool onWheel(float distance) { return false; }
    // 0 circular, 1 circular relative, 2 linear.
    virtual bool setKnobMode(VstInt32 val) { return false; }

  protected:
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    AudioEffect* effect;
    void* systemWindow;
};

#endif // QUORX_VST_AEFFEDITOR_H
