// PreferencesManagerImplementation: the process-wide key:value preferences file, written back 300 ms
// after a change.
#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstddef>

namespace QuorxPrefs
{
constexpr const char* kPrefMasterTune = "mastertune";
constexpr const char* kPrefDetune1 = "detune1";
constexpr const char* kPrefDetune2 = "detune2";
constexpr const char* kPrefDetune3 = "detune3";
constexpr const char* kPrefDetune4 = "detune4";
constexpr const char* kPrefDetune5 = "detune5";
constexpr const char* kPrefDetune6 = "detune6";
constexpr const char* kPrefDetune7 = "detune7";
constexpr const char* kPrefDetune8 = "detune8";
constexpr const char* kPrefPopupOver = "popupover";
constexpr const char* kPrefPopupClic = "popupclic";
constexpr const char* kPrefFansOn = "fanson";
} // namespace QuorxPrefs

class PreferencesManagerImplementation : public juce::PropertySet,
                                         public juce::ChangeBroadcaster,
                                         private juce::Timer
{
  public:
    static constexpr int kDefaultSaveDelayMs = 300;
    // The instrument writes a dozen short lines; a file beyond this is not read (it cannot be opened).
    static constexpr std::size_t kMaxFileBytes = std::size_t(8) << 20;

    // The one manager of the process, created on first use and kept for the process's life.
    static PreferencesManagerImplementation& getInstance();
    static bool hasInstance();

    PreferencesManagerImplementation();
    ~PreferencesManagerImplementation() override;

    // Binds the file, creates it when missing and reads it; entries read schedule no write. Only a
    // regular file of at most kMaxFileBytes is read; a line that is not UTF-8 is skipped.
    void setPreferenceFile(const juce::File& file);
    const juce::File& getPreferenceFile() const { return mFile; }
    // Writes pending changes now; true when nothing was pending or the write succeeded.
    bool ensureWrittenToFile();
    bool needsToBeSaved() const;
    // 0 writes at once after each change, a negative delay only on demand and at destruction.
    void setSaveDelay(int milliseconds);
    // How many times the file has been written (replaced) by this manager.
    int getWriteCount() const { return mWriteCount.load(); }

    juce::String getPrefValue(const juce::String& key, const juce::String& defaultValue);
    juce::String getPrefValueIfExists(const juce::String& key, const juce::String& defaultValue = {}) const;
    int getPrefIntValue(const juce::String& key, int defaultValue);
    void setPrefValue(const juce::String& key, const juce::String& value);
    void setPrefIntValue(const juce::String& key, int value);

  protected:
    void propertyChanged() override;

  private:
    void timerCallback() override;
    bool writeFile();

    juce::File mFile;
    int mSaveDelayMs = kDefaultSaveDelayMs;
    bool mNeedsWriting = false;
    std::atomic<int> mWriteCount{0};
};

// Stores a value, creating the (unbound) manager when there is none.
void setPrefValue(const juce::String& key, const juce::String& value);
