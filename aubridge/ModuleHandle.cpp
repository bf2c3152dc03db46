// Loading a VST bundle through CoreFoundation, and the process-wide list of live modules.
#include "ModuleHandle.h"

namespace
{
// Loads plug-in bundles, resolves their entry function and shares the loaded result. A handle
// enters the process-wide list when constructed and leaves it when destroyed, and the lookup
// searches that list before it loads anything. Opening either leaves the bundle and its entry set
// or releases what it had taken.
juce::CriticalSection& liveLock()
{
    static juce::CriticalSection lock;
    return lock;
}
juce::Array<ModuleHandle*>& liveModules()
{
    static juce::Array<ModuleHandle*> modules;
    return modules;
}
} // namespace

ModuleHandle::Ptr ModuleHandle::findOrCreateModule(const juce::File& bundle)
{
    // Held over both search and load, so two threads asking for one bundle cannot both load it.
    // The constructor and destructor take the same lock again inside this call, which works
    // because a JUCE CriticalSection is re-entrant.
    const juce::ScopedLock guard(liveLock());
    auto& live = liveModules();
    for (int i = live.size(); --i >= 0;)
        if (live.getUnchecked(i)->getFile() == bundle)
            return Ptr(live.getUnchecked(i));
    juce::Logger::writeToLog("Attempting to load VST: " + bundle.getFullPathName());
    Ptr module(new ModuleHandle(bundle));
    if (!module->open())
        return nullptr; // the last reference deletes it
    return module;
}

ModuleHandle::ModuleHandle(const juce::File& bundle) : mFile(bundle)
{
    const juce::ScopedLock guard(liveLock());
    liveModules().add(this);
}

ModuleHandle::~ModuleHandle()
{
    {
        const juce::ScopedLock guard(liveLock());
        liveModules().removeFirstMatchingValue(this);
    }
    close();
}

bool ModuleHandle::open()
{
    if (!mFile.hasFileExtension(".vst"))
        return false;
    CFStringRef path =
        CFStringCreateWithCString(nullptr, mFile.getFullPathName().toRawUTF8(), kCFStringEncodingUTF8);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, mFile.isDirectory());
    if (path != nullptr)
        CFRelease(path);
    if (url == nullptr)
        return false;
    mBundle = CFBundleCreate(nullptr, url);
    CFRelease(url);
    if (mBundle == nullptr)
        return false;
    if (!CFBundleLoadExecutable(mBundle))
    {
        CFBundleUnloadExecutable(mBundle);
        CFRelease(mBundle);
        mBundle = nullptr;
        return false;
    }
    mEntry =
        reinterpret_cast<VstPluginEntry>(CFBundleGetFunctionPointerForName(mBundle, CFSTR("main_macho")));
    // The second name is tried only when the bundle does not export the first.
    if (mEntry == nullptr)
        mEntry = reinterpret_cast<VstPluginEntry>(
            CFBundleGetFunctionPointerForName(mBundle, CFSTR("VSTPluginMain")));
    if (mEntry == nullptr)
    {
        CFBundleUnloadExecutable(mBundle);
        CFRelease(mBundle);
        mBundle = nullptr;
        return false;
    }
    mResourceMap = CFBundleOpenBundleResourceMap(mBundle);
    return true;
}

void ModuleHandle::close()
{
    // Covers a handle whose open() failed, and a second call, since mBundle is null in both cases.
    if (mBundle == nullptr)
        return;
    CFBundleCloseBundleResourceMap(mBundle, mResourceMap);
    if (CFGetRetainCount(mBundle) == 1)
        CFBundleUnloadExecutable(mBundle);
    if (CFGetRetainCount(mBundle) > 0)
        CFRelease(mBundle);
    mBundle = nullptr;
    mEntry = nullptr;
    mResourceMap = 0;
}
