// PreferencesManagerImplementation: reading and atomically rewriting the preferences file.
#include "PreferencesManager.h"

#include "NumberText.h"
#include "RegularFile.h"
#include "Utf8Text.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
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

// A key as the set compares it: without regard to case, character by character.
juce::String comparedKey(const juce::String& key, bool ignoreCase)
{
    return ignoreCase ? key.toUpperCase() : key;
}

// Stores each line's pair into the set, in one pass over the bytes. The lines end as the stream
// reader ends them: at "\n", "\r\n", a lone "\r" or a zero byte. The set's own set() looks every key
// up from the start, which makes a long file quadratic; an index of the keys as the set compares
// them finds an entry at once, and a new pair is appended to the set's two arrays directly (the
// set's arrays are not const objects: they are only handed out as const).
void storeLines(juce::StringPairArray& set, const char* data, size_t size)
{
    auto& keys = const_cast<juce::StringArray&>(set.getAllKeys());
    auto& values = const_cast<juce::StringArray&>(set.getAllValues());
    const bool ignoreCase = set.getIgnoresCase();
    std::unordered_map<juce::String, int> index;
    index.reserve(size_t(keys.size()) + size / 32);
    for (int i = 0; i < keys.size(); ++i)
        index.emplace(comparedKey(keys[i], ignoreCase), i);

    size_t at = 0;
    while (at < size)
    {
        const size_t begin = at;
        while (at < size && data[at] != '\n' && data[at] != '\r' && data[at] != '\0')
            ++at;
        const size_t end = at;
        if (at < size)
            at += (data[at] == '\r' && at + 1 < size && data[at + 1] == '\n') ? 2 : 1;

        const char* line = data + begin;
        const size_t length = end - begin;
        // The toolkit's String takes its bytes on trust: a line that is not UTF-8 is skipped whole.
        if (length == 0 || !Utf8Text::IsValid(line, length))
            continue;
        const auto* colon = static_cast<const char*>(std::memchr(line, ':', length));
        const size_t keyLength = colon != nullptr ? size_t(colon - line) : length;
        if (keyLength == 0)
            continue;
        const juce::String key = juce::String::fromUTF8(line, int(keyLength));
        const juce::String value =
            colon != nullptr ? juce::String::fromUTF8(colon + 1, int(length - keyLength - 1)) : juce::String();
        // The first spelling of a key stays; a later line replaces only its value.
        const auto found = index.try_emplace(comparedKey(key, ignoreCase), keys.size());
        if (found.second)
        {
            keys.add(key);
            values.add(value);
        }
        else
        {
            values.set(found.first->second, value);
        }
    }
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

    // Read whole, and only a regular file: a folder, a FIFO or a device in its place, or a file too
    // large to be ours, cannot be opened, and the set stays as it is.
    std::string bytes;
    if (quorx::readRegularFile(mFile.getFullPathName().toRawUTF8(), kMaxFileBytes, bytes) !=
        quorx::ReadFileResult::ok)
        return;
    // Entries read are no change: nothing is scheduled.
    storeLines(getAllProperties(), bytes.data(), bytes.size());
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
    const juce::String text = getPrefValue(key, juce::String(defaultValue));
    // The toolkit's scan (atoi's rule: blanks, a sign, the leading digits, "12abc" is 12, anything
    // else 0), without its undefined overflow: beyond the int range the bound.
    int64_t value = 0;
    return NumberText::ParseLeadingInteger(text.toRawUTF8(), text.getNumBytesAsUTF8(), INT_MIN, INT_MAX, &value)
               ? int(value)
               : 0;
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
