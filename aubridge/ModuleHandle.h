// One loaded VST bundle: its executable, its entry function and its resource map, kept loaded
// while an instrument refers to it. Modules of one process are shared by bundle file.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <pluginterfaces/vst2.x/aeffectx.h>

#include <juce_core/juce_core.h>

typedef AEffect* (*VstPluginEntry)(audioMasterCallback host);

class ModuleHandle : public juce::ReferenceCountedObject
{
  public:
    using Ptr = juce::ReferenceCountedObjectPtr<ModuleHandle>;

    // The live module of that bundle (newest first), else a new one opened; null when it fails.
    static Ptr findOrCreateModule(const juce::File& bundle);

    explicit ModuleHandle(const juce::File& bundle);
    ~ModuleHandle() override;

    bool open();
    void close();

    const juce::File& getFile() const { return mFile; }
    VstPluginEntry getEntry() const { return mEntry; }
    CFBundleRefNum getResourceMap() const { return mResourceMap; }
    bool hasResourceMap() const { return mBundle != nullptr; }

  private:
    juce::File mFile;
    VstPluginEntry mEntry = nullptr;
    CFBundleRef mBundle = nullptr;
    CFBundleRefNum mResourceMap = 0;

    JUCE_DECLARE_NON_COPYABLE(ModuleHandle)
};
