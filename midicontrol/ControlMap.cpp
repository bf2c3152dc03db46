// ControlMap: entries and parameter index, the audio-thread control path, learn requests, and
// the configuration's XML file.
#include "ControlMap.h"

#include "ControlMapSmoothingState.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

juce::CriticalSection gControlMapMutex;
juce::CriticalSection gControlMapClientMutex;

const ControlMap::Key ControlMap::kNullKey{ControlMap::kTypeNone, -1};
const char* const ControlMap::kTypeAttributes[3] = {"none", "cc", "nrpn"};
const char* const ControlMap::kDefaultMapName = "map";

const char* const ControlMap::kMainMapTag = "map";
const char* const ControlMap::kMainMapNameAttribute = "name";
const char* const ControlMap::kMainMapIDAttribute = "id";
const char* const ControlMap::kMapTag = "map";
const char* const ControlMap::kMapNameAttribute = "name";
const char* const ControlMap::kControlTag = "control";
const char* const ControlMap::kTypeAttribute = "type";
const char* const ControlMap::kControlIdAttribute = "id";
const char* const ControlMap::kEntryTag = "entry";
const char* const ControlMap::kEntryParameterAttribute = "param";
const char* const ControlMap::kEntryMinAttribute = "min";
const char* const ControlMap::kEntryMaxAttribute = "max";

namespace
{
// A decimal number as JUCE reads one (leading blanks, an optional sign, the longest number in
// front, "nan" and "inf" included; 0 without one), without JUCE's reader, whose exponent
// overflows on long exponents. Out of range: the infinity or the zero it tends to.
double readNumber(const juce::String& text)
{
    const std::string trimmed = text.trimStart().toStdString();
    const char* first = trimmed.c_str();
    const char* last = first + trimmed.size();
    if (first != last && *first == '+')
        ++first;
    double value = 0.0;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
    {
        const bool negative = *first == '-';
        const char* exponent = std::find_if(first, result.ptr, [](char c) { return c == 'e' || c == 'E'; });
        if (exponent + 1 < result.ptr && exponent[1] == '-')
            return negative ? -0.0 : 0.0;
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    return result.ec == std::errc() ? value : 0.0;
}

// A bound read from a file lies in 0..1; a missing, unreadable or non-finite one becomes the
// nearest end (NaN: 0).
float fileBound(const juce::XmlElement& entry, const char* attribute)
{
    const double value = readNumber(entry.getStringAttribute(attribute));
    if (!(value > 0.0))
        return 0.0f;
    if (!(value < 1.0))
        return 1.0f;
    return static_cast<float>(value);
}

bool acceptParameter(const ControlMap::ParameterFilter& accept, int parameter)
{
    if (parameter < 0)
        return false;
    return !accept || accept(parameter);
}

// Tags compare exactly: JUCE's hasTagName ignores letter case.
bool isTag(const juce::XmlElement& element, const char* tag)
{
    return element.getTagName() == tag;
}

// JUCE's parser steps one character past a hexadecimal character reference even when it ended
// at the end of the text, and then reads beyond it. Such a text is cut short and never a
// complete document: it is refused before the parser sees it.
bool endsInsideHexReference(const juce::String& text)
{
    const int start = juce::jmax(text.lastIndexOf("&#x"), text.lastIndexOf("&#X"));
    if (start < 0)
        return false;
    for (auto p = text.getCharPointer() + (start + 3); !p.isEmpty(); ++p)
        if (juce::CharacterFunctions::getHexDigitValue(*p) < 0)
            return false;
    return true;
}

// JUCE's parser never gets past a processing instruction followed by text inside an element: it
// skips the instruction, sees text, steps back before the instruction, and starts again for
// ever. Our files hold no instruction but the XML declaration in front: a text with any other
// is refused.
bool hasProcessingInstruction(const juce::String& text)
{
    int from = 0;
    if (text.trimStart().startsWith("<?xml"))
    {
        const int declarationEnd = text.indexOf("?>");
        if (declarationEnd < 0)
            return true;
        from = declarationEnd + 2;
    }
    return text.indexOf(from, "<?") >= 0;
}
} // namespace

ControlMap::ControlMap(const ControlMap& other) : ControlMapInterface(other), SaveableInterface(other), mId(0)
{
    const juce::ScopedLock lock(gControlMapMutex);
    mEntries = other.mEntries;
    mParameterIndex = other.mParameterIndex;
    mId = other.mId;
    mName = other.mName;
    mAssignmentQueue = other.mAssignmentQueue;
}

ControlMap& ControlMap::operator=(const ControlMap& other)
{
    if (this == &other)
        return *this;
    const juce::ScopedLock lock(gControlMapMutex);
    mEntries = other.mEntries;
    mParameterIndex = other.mParameterIndex;
    mId = other.mId;
    mName = other.mName;
    mAssignmentQueue = other.mAssignmentQueue;
    return *this;
}

// --- Entries ----------------------------------------------------------------------------------

ControlMap::Entries::iterator ControlMap::findEntry(Type type, int control, int parameter)
{
    const auto range = mEntries.equal_range(Key{type, control});
    for (auto it = range.first; it != range.second; ++it)
        if (parameter < 0 || it->second.getParameter() == parameter)
            return it;
    return mEntries.end();
}

ControlMap::Entries::const_iterator ControlMap::findEntry(Type type, int control, int parameter) const
{
    const auto range = mEntries.equal_range(Key{type, control});
    for (auto it = range.first; it != range.second; ++it)
        if (parameter < 0 || it->second.getParameter() == parameter)
            return it;
    return mEntries.end();
}

void ControlMap::addEntry(Type type, int control, int parameter)
{
    const juce::ScopedLock lock(gControlMapMutex);
    const Key key{type, control};
    const auto indexed = mParameterIndex.find(parameter);
    if (indexed != mParameterIndex.end())
    {
        if (indexed->second == key)
            return; // already there: the entry keeps its range
        const Key previous = indexed->second;
        removeEntry(previous.type, previous.id, parameter);
    }
    mEntries.emplace(key, ControlMapEntry(parameter)); // after the others of its key
    mParameterIndex[parameter] = key;
}

void ControlMap::removeEntry(Type type, int control, int parameter)
{
    const juce::ScopedLock lock(gControlMapMutex);
    if (parameter >= 0)
    {
        const auto found = findEntry(type, control, parameter);
        if (found == mEntries.end())
            return;
        mEntries.erase(found);
        const auto indexed = mParameterIndex.find(parameter);
        if (indexed != mParameterIndex.end() && indexed->second == Key{type, control})
            mParameterIndex.erase(indexed);
        return;
    }
    const auto range = mEntries.equal_range(Key{type, control});
    for (auto it = range.first; it != range.second; ++it)
    {
        const auto indexed = mParameterIndex.find(it->second.getParameter());
        if (indexed != mParameterIndex.end() && indexed->second == Key{type, control})
            mParameterIndex.erase(indexed);
    }
    mEntries.erase(range.first, range.second);
}

void ControlMap::removeParameter(int parameter)
{
    const juce::ScopedLock lock(gControlMapMutex);
    const auto indexed = mParameterIndex.find(parameter);
    if (indexed == mParameterIndex.end())
        return;
    const Key key = indexed->second;
    removeEntry(key.type, key.id, parameter);
}

void ControlMap::clear()
{
    const juce::ScopedLock lock(gControlMapMutex);
    mEntries.clear();
    mParameterIndex.clear();
}

void ControlMap::setMin(Type type, int control, int parameter, float value)
{
    const juce::ScopedLock lock(gControlMapMutex);
    const auto found = findEntry(type, control, parameter);
    if (found != mEntries.end())
        found->second.setMin(value);
}

void ControlMap::setMax(Type type, int control, int parameter, float value)
{
    const juce::ScopedLock lock(gControlMapMutex);
    const auto found = findEntry(type, control, parameter);
    if (found != mEntries.end())
        found->second.setMax(value);
}

float ControlMap::getMin(Type type, int control, int parameter) const
{
    const juce::ScopedLock lock(gControlMapMutex);
    const auto found = findEntry(type, control, parameter);
    return found != mEntries.end() ? found->second.getMin() : kDefaultMinValue;
}

float ControlMap::getMax(Type type, int control, int parameter) const
{
    const juce::ScopedLock lock(gControlMapMutex);
    const auto found = findEntry(type, control, parameter);
    return found != mEntries.end() ? found->second.getMax() : kDefaultMaxValue;
}

bool ControlMap::hasEntry(Type type, int control, int parameter) const
{
    const auto indexed = mParameterIndex.find(parameter);
    return indexed != mParameterIndex.end() && indexed->second == Key{type, control};
}

ControlMap::Type ControlMap::getControlType(int parameter) const
{
    const juce::ScopedLock lock(gControlMapMutex);
    const auto indexed = mParameterIndex.find(parameter);
    return indexed != mParameterIndex.end() ? indexed->second.type : kTypeNone;
}

int ControlMap::getControlId(int parameter) const
{
    const juce::ScopedLock lock(gControlMapMutex);
    const auto indexed = mParameterIndex.find(parameter);
    return indexed != mParameterIndex.end() ? indexed->second.id : -1;
}

std::vector<std::pair<ControlMap::Key, ControlMapEntry>> ControlMap::getEntries() const
{
    const juce::ScopedLock lock(gControlMapMutex);
    return {mEntries.begin(), mEntries.end()};
}

std::vector<int> ControlMap::getParameters() const
{
    const juce::ScopedLock lock(gControlMapMutex);
    std::vector<int> parameters;
    parameters.reserve(mParameterIndex.size());
    for (const auto& indexed : mParameterIndex)
        parameters.push_back(indexed.first);
    return parameters;
}

size_t ControlMap::getEntryCount() const
{
    const juce::ScopedLock lock(gControlMapMutex);
    return mEntries.size();
}

// --- Audio thread and learn -------------------------------------------------------------------

void ControlMap::requestForAssignment(Type type, int control, int parameter, float value)
{
    mAssignmentQueue.push(AssignmentRequest{type, control, parameter, value});
}

void ControlMap::processControl(ControlMapSmoothingState* state, Type type, int control, float value)
{
    const juce::ScopedTryLock tryLock(gControlMapMutex);
    if (!tryLock.isLocked() || state == nullptr)
        return;
    const auto range = mEntries.equal_range(Key{type, control});
    for (auto it = range.first; it != range.second; ++it)
        state->setTargetValue(it->second.getParameter(), it->second.processTargetValue(value));
}

void ControlMap::applyAssignment(ControlMapSmoothingState* state, const AssignmentRequest& request)
{
    addEntry(request.type, request.control, request.parameter);
    if (state != nullptr)
        state->insert(request.parameter);
    processControl(state, request.type, request.control, request.value);
}

void ControlMap::handleAssignmentRequest(ControlMapSmoothingState* state)
{
    AssignmentRequest request;
    while (mAssignmentQueue.pop(request))
        applyAssignment(state, request);
}

// --- File -------------------------------------------------------------------------------------

juce::String ControlMap::formatBound(float value)
{
    char text[32];
    const auto result =
        std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::general, 9);
    return juce::String(text, static_cast<size_t>(result.ptr - text));
}

ControlMap::Type ControlMap::typeFromAttribute(const juce::String& word)
{
    if (word == kTypeAttributes[kTypeController])
        return kTypeController;
    if (word == kTypeAttributes[kTypeNRPN])
        return kTypeNRPN;
    return kTypeNone;
}

int ControlMap::parseInt(const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    constexpr long long kLimit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
    long long magnitude = 0;
    for (juce::juce_wchar c = *p; c >= '0' && c <= '9'; c = *++p)
        if (magnitude < kLimit)
            magnitude = magnitude * 10 + (c - '0');
    if (negative)
        return static_cast<int>(-std::min(magnitude, kLimit));
    return static_cast<int>(std::min(magnitude, kLimit - 1));
}

void ControlMap::load(const juce::File& file)
{
    load(file, {});
}

bool ControlMap::load(const juce::File& file, const ParameterFilter& accept)
{
    if (!file.existsAsFile() || file.getSize() > kMaxFileBytes)
        return false;
    return loadFromText(file.loadFileAsString(), accept);
}

bool ControlMap::isSafeToParse(const juce::String& text)
{
    // Broken UTF-8 first, before any other look at the text: JUCE steps over multi-byte sequences
    // without looking, so a broken one at the end would make it read past the text. A document
    // type declaration is never part of our files: refused, the parser neither opens outside files
    // nor expands declared entities.
    const char* raw = text.getCharPointer().getAddress(); // the bytes as stored, never re-encoded
    const size_t bytes = std::strlen(raw);
    return bytes <= static_cast<size_t>(std::numeric_limits<int>::max()) &&
           juce::CharPointer_UTF8::isValidString(raw, static_cast<int>(bytes)) &&
           !text.contains("<!DOCTYPE") && !endsInsideHexReference(text) && !hasProcessingInstruction(text);
}

bool ControlMap::loadFromText(const juce::String& text, const ParameterFilter& accept)
{
    if (!isSafeToParse(text))
        return false;
    juce::XmlDocument document(text);
    const std::unique_ptr<juce::XmlElement> root = document.getDocumentElement();
    if (root == nullptr)
        return false;
    loadFromXml(*root, accept);
    return true;
}

void ControlMap::loadFromXml(const juce::XmlElement& root, const ParameterFilter& accept)
{
    const juce::ScopedLock lock(gControlMapMutex);
    if (root.hasAttribute(kMainMapNameAttribute))
        mName = root.getStringAttribute(kMainMapNameAttribute);
    if (root.hasAttribute(kMainMapIDAttribute))
        mId = parseInt(root.getStringAttribute(kMainMapIDAttribute));
    if (!isTag(root, kMainMapTag))
        return;
    for (const juce::XmlElement* child : root.getChildIterator())
        if (isTag(*child, kMapTag) && child->getStringAttribute(kMapNameAttribute) == kDefaultMapName)
            loadMap(*child, accept);
}

void ControlMap::loadMap(const juce::XmlElement& map, const ParameterFilter& accept)
{
    for (const juce::XmlElement* control : map.getChildIterator())
    {
        if (!isTag(*control, kControlTag))
            continue;
        const int id = parseInt(control->getStringAttribute(kControlIdAttribute));
        const Type type = typeFromAttribute(control->getStringAttribute(kTypeAttribute));
        for (const juce::XmlElement* entry : control->getChildIterator())
        {
            if (!isTag(*entry, kEntryTag))
                continue;
            const float min = fileBound(*entry, kEntryMinAttribute);
            const float max = fileBound(*entry, kEntryMaxAttribute);
            const int parameter = parseInt(entry->getStringAttribute(kEntryParameterAttribute));
            if (!acceptParameter(accept, parameter))
                continue;
            addEntry(type, id, parameter);
            setMin(type, id, parameter, min);
            setMax(type, id, parameter, max);
        }
    }
}

std::unique_ptr<juce::XmlElement> ControlMap::createXml() const
{
    const juce::ScopedLock lock(gControlMapMutex);
    auto root = std::make_unique<juce::XmlElement>(kMainMapTag);
    root->setAttribute(kMainMapNameAttribute, mName);
    root->setAttribute(kMainMapIDAttribute, mId);
    juce::XmlElement* map = root->createNewChildElement(kMapTag);
    map->setAttribute(kMapNameAttribute, kDefaultMapName);
    saveMap(*map);
    return root;
}

void ControlMap::saveMap(juce::XmlElement& map) const
{
    juce::XmlElement* control = nullptr;
    Key current = kNullKey;
    for (const auto& [key, entry] : mEntries)
    {
        if (control == nullptr || !(key == current))
        {
            control = map.createNewChildElement(kControlTag);
            const int word = (key.type >= kTypeNone && key.type <= kTypeNRPN) ? key.type : kTypeNone;
            control->setAttribute(kTypeAttribute, kTypeAttributes[word]);
            control->setAttribute(kControlIdAttribute, key.id);
            current = key;
        }
        juce::XmlElement* element = control->createNewChildElement(kEntryTag);
        element->setAttribute(kEntryParameterAttribute, entry.getParameter());
        element->setAttribute(kEntryMinAttribute, formatBound(entry.getMin()));
        element->setAttribute(kEntryMaxAttribute, formatBound(entry.getMax()));
    }
}

juce::String ControlMap::toXmlText() const
{
    return createXml()->toString();
}

void ControlMap::save(const juce::File& file)
{
    saveTo(file);
}

bool ControlMap::saveTo(const juce::File& file) const
{
    // The document is built under the lock and written after it: the audio thread's try-lock
    // is not kept busy by the disk.
    const std::unique_ptr<juce::XmlElement> document = createXml();
    return document->writeTo(file);
}
