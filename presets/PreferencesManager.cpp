// PreferencesManagerImplementation: reading and atomically rewriting the preferences file.
#include "PreferencesManager.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int kReadBufferSize = 2048;
constexpr int kWriteBufferSize = 32768;

std::atomic<PreferencesManagerImplementation*> gPreferences{nullptr};

juce::CriticalSection& preferencesCreationLock()
{
    static juce::CriticalSection lock;
    return lock;
}

// The manager lives as long as the code that uses it: released when the program (or the plug-in's
// shared object) is unloaded, which writes a change still pending. Made on first use, so it goes
// before the toolkit's own static objects.
struct PreferencesRelease
{
    ~PreferencesRelease() { delete gPreferences.exchange(nullptr); }
};

// A new empty hidden file beside target, created exclusively so that two writers never share one,
// with the mode of the file it will replace.
juce::File createTemporarySibling(const juce::File& target)
{
    static std::atomic<unsigned> counter{0};
    struct stat existing;
    const bool keepMode = ::stat(target.getFullPathName().toRawUTF8(), &existing) == 0;
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const juce::File candidate =
            target.getSiblingFile("." + target.getFileName() + ".part-" + juce::String(int(::getpid())) +
                                  "-" + juce::String(counter.fetch_add(1) + 1u));
        const int fd =
            ::open(candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            if (keepMode)
                (void)::fchmod(fd, existing.st_mode & 07777);
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST)
            break;
    }
    return {};
}
} // namespace

PreferencesManagerImplementation& PreferencesManagerImplementation::getInstance()
{
    if (auto* existing = gPreferences.load(std::memory_order_acquire))
        return *existing;
    const juce::ScopedLock lock(preferencesCreationLock());
    if (gPreferences.load(std::memory_order_relaxed) == nullptr)
    {
        static PreferencesRelease release;
        gPreferences.store(new PreferencesManagerImplementation(), std::memory_order_release);
    }
    return *gPreferences.load(std::memory_order_relaxed);
}

bool PreferencesManagerImplementation::hasInstance()
{
    return gPreferences.load() != nullptr;
}

PreferencesManagerImplementation::PreferencesManagerImplementation() : juce::PropertySet(true) {}

PreferencesManagerImplementation::~PreferencesManagerImplementation()
{
    try
    {
        if (!ensureWrittenToFile())
            juce::Logger::writeToLog("Cannot save preferences file");
    }
    catch (...)
    {
    }
    stopTimer();
}

void PreferencesManagerImplementation::setSaveDelay(int milliseconds)
{
    const juce::ScopedLock lock(getLock());
    mSaveDelayMs = milliseconds;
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
    juce::BufferedInputStream in(stream, kReadBufferSize);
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
    // Stopped even with nothing to write: a timer must never outlive the toolkit's timer thread.
    stopTimer();
    if (!mNeedsWriting)
        return true;
    mNeedsWriting = false;
    return writeFile();
}

bool PreferencesManagerImplementation::writeFile()
{
    if (mFile == juce::File())
        return false;
    // The new contents go to a hidden sibling that replaces the file in one rename, so a failed or
    // interrupted write never loses the previous file.
    const juce::File temp = createTemporarySibling(mFile);
    if (temp == juce::File())
        return false;
    bool written = false;
    {
        juce::FileOutputStream out(temp, kWriteBufferSize);
        if (out.openedOk())
        {
            const juce::StringPairArray& all = getAllProperties();
            const juce::StringArray& keys = all.getAllKeys();
            const juce::StringArray& values = all.getAllValues();
            for (int i = 0; i < all.size(); ++i)
                out << keys[i] << ":" << values[i] << "\n";
            out.flush();
            written = out.getStatus().wasOk();
        }
    }
    if (written && std::rename(temp.getFullPathName().toRawUTF8(), mFile.getFullPathName().toRawUTF8()) == 0)
    {
        ++mWriteCount;
        return true;
    }
    temp.deleteFile();
    return false;
}

void PreferencesManagerImplementation::propertyChanged()
{
    // Called with the set's lock held.
    if (mLoading)
        return;
    sendChangeMessage();
    mNeedsWriting = true;
    if (mSaveDelayMs == 0)
    {
        if (!ensureWrittenToFile())
            juce::Logger::writeToLog("Cannot save preferences file");
    }
    else if (mSaveDelayMs > 0 && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        // A second change within the delay starts it again: one write for both. Without a toolkit
        // no timer would ever run; the change waits for ensureWrittenToFile.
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
