// ControlMap: one named configuration binding MIDI controllers and NRPNs to parameter ranges,
// with its XML file and the learn queue between the audio thread and the GUI thread.
#pragma once

#include "CircularFifo.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class ControlMapSmoothingState;

// Guards the entries and the parameter index of every configuration. Whoever needs both locks
// takes gControlMapClientMutex first. The audio thread only ever try-locks either.
extern juce::CriticalSection gControlMapMutex;
// Guards the state of every control-map client.
extern juce::CriticalSection gControlMapClientMutex;

// min + x * (max - min) in single precision; min above max inverts the direction. No clamping.
class ControlLinearTransform
{
  public:
    static float process(float x, float min, float max) { return min + x * (max - min); }
};

class ControlMapEntry
{
  public:
    explicit ControlMapEntry(int parameter) : mParameter(parameter) {}

    int getParameter() const { return mParameter; }
    float getMin() const { return mMin; }
    float getMax() const { return mMax; }
    void setMin(float value) { mMin = value; }
    void setMax(float value) { mMax = value; }
    float processTargetValue(float x) const { return ControlLinearTransform::process(x, mMin, mMax); }

  private:
    int mParameter;
    float mMin = 0.0f;
    float mMax = 1.0f;
};

class ControlMapInterface
{
  public:
    // Control type; file words "none", "cc", "nrpn".
    enum Type
    {
        kTypeNone = 0,
        kTypeController = 1,
        kTypeNRPN = 2
    };

    // Audio thread, no lock: queues a learn request (dropped when the queue is full).
    virtual void requestForAssignment(Type type, int control, int parameter, float value) = 0;
    // Audio thread: try-locks gControlMapMutex and drops the value when it is busy.
    virtual void processControl(ControlMapSmoothingState* state, Type type, int control, float value) = 0;
    // GUI thread: applies every queued learn request in order of arrival.
    virtual void handleAssignmentRequest(ControlMapSmoothingState* state) = 0;

  protected:
    ~ControlMapInterface() = default;
};

class SaveableInterface
{
  public:
    virtual void load(const juce::File& file) = 0;
    virtual void save(const juce::File& file) = 0;

  protected:
    ~SaveableInterface() = default;
};

class ControlMap final : public ControlMapInterface, public SaveableInterface
{
  public:
    // A control: its type and its id (controller 0..127, or 128 + the 14-bit NRPN number).
    struct Key
    {
        Type type;
        int id;
        bool operator<(const Key& other) const
        {
            return type != other.type ? type < other.type : id < other.id;
        }
        bool operator==(const Key& other) const { return type == other.type && id == other.id; }
    };

    // One learn request as the audio thread queued it; value is the control's value then (0..1).
    struct AssignmentRequest
    {
        Type type = kTypeNone;
        int control = -1;
        int parameter = -1;
        float value = 0.0f;
    };
    static constexpr int kAssignmentQueueSize = 16;
    using AssignmentQueue = CircularFifo<AssignmentRequest, kAssignmentQueueSize>;

    // Which parameter ids a configuration file may bind; ids refused are skipped on load.
    using ParameterFilter = std::function<bool(int parameter)>;

    // NRPN control ids are 128 + the 14-bit NRPN number.
    static constexpr int kNRPNBase = 128;
    static constexpr float kDefaultMinValue = 0.0f;
    static constexpr float kDefaultMaxValue = 1.0f;
    static const Key kNullKey;
    static const char* const kTypeAttributes[3];
    static const char* const kDefaultMapName;

    // File vocabulary.
    static const char* const kMainMapTag;
    static const char* const kMainMapNameAttribute;
    static const char* const kMainMapIDAttribute;
    static const char* const kMapTag;
    static const char* const kMapNameAttribute;
    static const char* const kControlTag;
    static const char* const kTypeAttribute;
    static const char* const kControlIdAttribute;
    static const char* const kEntryTag;
    static const char* const kEntryParameterAttribute;
    static const char* const kEntryMinAttribute;
    static const char* const kEntryMaxAttribute;

    // Files larger than this are not configurations we wrote: they are not read.
    static constexpr juce::int64 kMaxFileBytes = 1 << 20;
    // Deepest element nesting read (a configuration needs four levels): JUCE's parser recurses
    // once per level and would run out of stack on a deeper document.
    static constexpr int kMaxNestingDepth = 64;

    ControlMap(int id, const juce::String& name) : mId(id), mName(name) {}
    // Copies every field, the queue's slots and indices included.
    ControlMap(const ControlMap& other);
    ControlMap& operator=(const ControlMap& other);
    ~ControlMap() = default;

    int getId() const { return mId; }
    void setId(int id) { mId = id; }
    const juce::String& getName() const { return mName; }
    void setName(const juce::String& name) { mName = name; }

    // --- Entries (GUI and host threads; each takes gControlMapMutex) -------------------------------
    void addEntry(Type type, int control, int parameter);
    void removeEntry(Type type, int control, int parameter); // parameter < 0: every entry of the key
    void removeParameter(int parameter);
    void clear(); // entries and index; id, name and queue stay
    void setMin(Type type, int control, int parameter, float value);
    void setMax(Type type, int control, int parameter, float value);
    float getMin(Type type, int control, int parameter) const;
    float getMax(Type type, int control, int parameter) const;
    // True when the parameter is indexed under exactly this key. Takes no lock: its callers hold
    // gControlMapMutex (or are the only thread that changes entries).
    bool hasEntry(Type type, int control, int parameter) const;
    Type getControlType(int parameter) const; // none when the parameter is not indexed
    int getControlId(int parameter) const;    // -1 when the parameter is not indexed

    // Every entry in file order (key order, then order of addition), with its key.
    std::vector<std::pair<Key, ControlMapEntry>> getEntries() const;
    // The parameters the entries name, ascending.
    std::vector<int> getParameters() const;
    size_t getEntryCount() const;

    // --- Audio thread and learn ------------------------------------------------------------------
    void requestForAssignment(Type type, int control, int parameter, float value) override;
    void processControl(ControlMapSmoothingState* state, Type type, int control, float value) override;
    void handleAssignmentRequest(ControlMapSmoothingState* state) override;
    // One learn request, as handleAssignmentRequest applies it: the parameter moves to the
    // control, joins the state and glides towards the learnt value with the control's others.
    void applyAssignment(ControlMapSmoothingState* state, const AssignmentRequest& request);

    // --- File ------------------------------------------------------------------------------------
    // Adds what the file holds to this configuration; a file that is missing, too large, not a
    // regular file or not XML leaves it as it was. Only parameters the filter accepts are read (any
    // id >= 0 without one).
    void load(const juce::File& file) override;
    bool load(const juce::File& file, const ParameterFilter& accept);
    void save(const juce::File& file) override;
    bool saveTo(const juce::File& file) const;
    // The same from and to text: the loader behind load, the document behind save.
    bool loadFromText(const juce::String& text, const ParameterFilter& accept = {});
    void loadFromXml(const juce::XmlElement& root, const ParameterFilter& accept = {});
    std::unique_ptr<juce::XmlElement> createXml() const;
    juce::String toXmlText() const;

    // The document of a file as load reads it, or null when load would read nothing. Never blocks:
    // only a regular file is opened (a FIFO or a folder in its place is not).
    static std::unique_ptr<juce::XmlElement> readDocument(const juce::File& file);
    // The document of a text, or null when it is not XML or isSafeToParse refuses it.
    static std::unique_ptr<juce::XmlElement> parseDocument(const juce::String& text);
    // True for a document whose root is a configuration's (the tag "map", exactly).
    static bool isConfigurationDocument(const juce::XmlElement& root);
    // The text of a file's bytes as JUCE reads a file: UTF-8 after an optional byte-order mark, or
    // UTF-16 after its byte-order mark; a zero byte ends the text. False when the bytes are not
    // valid UTF-8: they never become a juce::String, and the file is not XML.
    static bool textFromFileBytes(const char* data, size_t size, juce::String& text);

    // False for a text that JUCE's XML parser must not see: a document type declaration, broken
    // or over-long UTF-8, a character reference cut off by the end, a processing instruction after
    // the declaration (the parser would read past the text or never return), elements nested
    // deeper than kMaxNestingDepth, or markup the depth count cannot follow as the parser reads it.
    static bool isSafeToParse(const juce::String& text);
    // "%.9g" of the float widened to double, independent of the C locale.
    static juce::String formatBound(float value);
    // The type of a file word; exact letter case, anything else is none.
    static Type typeFromAttribute(const juce::String& word);
    // A decimal integer as JUCE reads it (leading blanks, optional '-', digits up to the first
    // other character, 0 without digits), saturated to the int range instead of overflowing.
    static int parseInt(const juce::String& text);

  private:
    using Entries = std::multimap<Key, ControlMapEntry>;

    Entries::iterator findEntry(Type type, int control, int parameter);
    Entries::const_iterator findEntry(Type type, int control, int parameter) const;
    void loadMap(const juce::XmlElement& map, const ParameterFilter& accept);
    void saveMap(juce::XmlElement& map) const;

    Entries mEntries;
    std::map<int, Key> mParameterIndex;
    int mId;
    juce::String mName;
    AssignmentQueue mAssignmentQueue;
};
