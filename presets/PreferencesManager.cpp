// PreferencesManagerImplementation: reading and atomically rewriting the preferences file.
#include "PreferencesManager.h"

namespace
{
std::atomic<PreferencesManagerImplementation*> gPreferences{nullptr};
juce::CriticalSection& preferencesCreationLock()
{
    static juce::CriticalSection lock;
    return lock;
}
} // namespace

PreferencesManagerImplementation& PreferencesManagerImplementation::getInstance()
{
    if (auto* existing = gPreferences.load(std::memory_order_acquire))
        return *existing;
    const juce::ScopedLock lock(preferencesCreationLock());
    if (gPreferences.load(std::memory_order_relaxed) == nullptr)
        gPreferences.store(new PreferencesManagerImplementation(), std::memory_order_release);
    return *gPreferences.load(std::memory_order_relaxed);
}

bool PreferencesManagerImplementation::hasInstance()
{
    return gPreferences.load() != nullptr;
}

PreferencesManagerImplementation::PreferencesManagerImplementation() : juce::PropertySet(true) {}

PreferencesManagerImplementation::~PreferencesManagerImplementation()
{
    stopTimer();
    if (!ensureWrittenToFile())
        juce::Logger::writeToLog("Cannot save preferences file");
}

void PreferencesManagerImplementation::setPreferenceFile(const juce::File& file)
{
    const juce::ScopedLock lock(getLock());
    mFile = file;
    if (!mFile.existsAsFile())
        mFile.create();

    juce::FileInputStream stream(mFile);
    if (!stream.openedOk())
        return;
    juce::BufferedInputStream in(stream, 2048);
    const juce::ScopedValueSetter<bool> loading(mLoading, true);
    while (!in.isExhausted())
    {
        const juce::String line = in.readNextLine();
        const int colon = line.indexOfChar(':');
        const juce::String key = colon < 0 ? line : line.substring(0, colon);
        const juce::String value = colon < 0 ? juce::String() : line.substring(colon + 1);
        if (key.isNotEmpty())
            setValue(key, value);
    }
}

bool PreferencesManagerImplementation::needsToBeSaved() const
{
    const juce::ScopedLock lock(getLock());
    return mNeedsWriting;
}

bool PreferencesManagerImplementation::ensureWrittenToFile()
{
    const juce::ScopedLock lock(getLock());
    if (!mNeedsWriting)
        return true;
    mNeedsWriting = false;
    stopTimer();
    if (mFile == juce::File())
        return false;

    const juce::File temp = mFile.getNonexistentSibling(false);
    {
        juce::FileOutputStream out(temp, 32768);
        if (!out.openedOk())
            return false;
        const juce::StringPairArray& all = getAllProperties();
        for (int i = 0; i < all.size(); ++i)
            out << all.getAllKeys()[i] << ":" << all.getAllValues()[i] << "\n";
        out.flush();
        if (out.getStatus().failed())
        {
            temp.deleteFile();
            return false;
        }
    }
    if (temp.moveFileTo(mFile))
        return true;
    temp.deleteFile();
    return false;
}

void PreferencesManagerImplementation::propertyChanged()
{
    if (mLoading)
        return;
    sendChangeMessage();
    mNeedsWriting = true;
    if (mSaveDelayMs == 0)
    {
        if (!ensureWrittenToFile())
            juce::Logger::writeToLog("Cannot save preferences file");
    }
    else if (mSaveDelayMs > 0)
    {
        startTimer(mSaveDelayMs);
    }
}

void PreferencesManagerImplementation::timerCallback()
{
    if (!ensureWrittenToFile())
        juce::Logger::writeToLog("Cannot save preferences file");
}

juce::String PreferencesManagerImplementation::getPrefValue(const juce::String& key,
                                                            const juce::String& defaultValue)
{
    const juce::ScopedLock lock(getLock());
    if (!containsKey(key))
        setValue(key, defaultValue);
    return getValue(key, defaultValue);
}

juce::String PreferencesManagerImplementation::getPrefValueIfExists(const juce::String& key,
                                                                    const juce::String&) const
{
    const juce::ScopedLock lock(getLock());
    return containsKey(key) ? getValue(key) : juce::String();
}

int PreferencesManagerImplementation::getPrefIntValue(const juce::String& key, int defaultValue)
{
    return getPrefValue(key, juce::String(defaultValue)).getIntValue();
}

void PreferencesManagerImplementation::setPrefValue(const juce::String& key, const juce::String& value)
{
    setValue(key, value);
}

void PreferencesManagerImplementation::setPrefIntValue(const juce::String& key, int value)
{
    setValue(key, value);
}

void setPrefValue(const juce::String& key, const juce::String& value)
{
    PreferencesManagerImplementation::getInstance().setPrefValue(key, value);
}
