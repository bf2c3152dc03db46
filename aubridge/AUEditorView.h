// The Cocoa view of the unit: the factory classes the host finds by name, the view, and the JUCE
// component in it that hosts the plug-in's own editor and idles it from a timer.
#pragma once

#include <AppKit/AUCocoaUIView.h>

#include <juce_gui_basics/juce_gui_basics.h>

class VstAU;
class VstInstrument;
class AudioUnitUIViewClass_1_52_110_qxau;

class EditorCompHolder : public juce::Component
{
  public:
    virtual void openEditor() = 0;
};

class Vst2AUEditorCompHolder : public EditorCompHolder, public juce::Timer
{
  public:
    Vst2AUEditorCompHolder(VstInstrument* instrument, VstAU* unit);
    ~Vst2AUEditorCompHolder() override;

    void openEditor() override;
    void timerCallback() override;
    void broughtToFront() override;
    void updateSize();

    // The unit is going: the holder must not reach it any more.
    void forgetUnit() { mUnit = nullptr; }
    VstAU* getUnit() const { return mUnit; }

    // Marks an idle call in progress, for every holder of the process.
    static bool idleInProgress();

  private:
    VstInstrument* mInstrument;
    VstAU* mUnit;
};

// The unit is going: every live view showing its editor deletes its holder. A host may hold more
// than one view of a unit, and the unit registers only the newest.
void deleteEditorsOfUnit(VstAU* unit);

// Resizes the component's native view and its Audio Unit view; nothing without a native view.
void resizeEditorView(juce::Component* component, int width, int height);

class AudioUnitUIViewClass_1_52_110_qxau : public NSView
{
  public:
    // init: with the holder it owns.
    explicit AudioUnitUIViewClass_1_52_110_qxau(EditorCompHolder* holder);
    void viewDidMoveToWindow() override;
    void windowDidBecomeKey() override;
    bool mouseDownCanMoveWindow() override { return false; }
    void deleteEditor();
    void filterBeingDeleted() { deleteEditor(); }
    EditorCompHolder* editorComp() const { return mEditorComp; }

  protected:
    ~AudioUnitUIViewClass_1_52_110_qxau() override; // dealloc

  private:
    EditorCompHolder* mEditorComp;
};

class AudioUnitUICreationClass_1_52_110_qxau : public AUCocoaUIBase
{
  public:
    unsigned interfaceVersion() override { return 0; }
    CFStringRef description() override;
    NSView* uiViewForAudioUnit(AudioUnit unit, NSSize preferredSize) override { return nullptr; }
};

class Vst2AUUICreationClass_1_52_110_qxau : public AudioUnitUICreationClass_1_52_110_qxau
{
  public:
    NSView* uiViewForAudioUnit(AudioUnit unit, NSSize preferredSize) override;
};

class QUORXUICreationClass : public Vst2AUUICreationClass_1_52_110_qxau
{
  public:
    CFStringRef description() override;
};

void registerViewFactoryClasses();
void unregisterViewFactoryClasses();
