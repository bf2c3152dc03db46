// AEffGUIEditor: the host view kit's editor base, the object a plug-in installs as its VST editor.
#pragma once

#include "aeffeditor.h"

class AEffGUIEditor : public AEffEditor
{
  public:
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override;

    bool getRect(ERect** rect) override;
    bool open(void* ptr) override;
    void close() override;
    void idle() override;

    // Value pushed by the plug-in for a parameter the editor shows.
    virtual void setParameter(VstInt32 index, float value) {}
    virtual void beginEdit(VstInt32 index);
    virtual void endEdit(VstInt32 index);

    // 0 circular, 1 relative circular, 2 linear.
    bool setKnobMode(VstInt32 val) override;
    static VstInt32 getKnobMode() { return knobMode; }

  protected:
    ERect rect;

  private:
    static VstInt32 knobMode;
};
