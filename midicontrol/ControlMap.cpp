// ControlMap: entries and parameter index, the audio-thread control path, learn requests, and
// the configuration's XML file.
#include "ControlMap.h"

#include "ControlMapSmoothingState.h"
#include "RegularFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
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

// UTF-8 without over-long forms, surrogates or values above U+10FFFF. JUCE's own check lets
// over-long forms through and its decoder reads "\xC0\xBC" as '<': markup a walk over the bytes
// would not see.
bool isStrictUtf8(const char* text, size_t size)
{
    static constexpr unsigned kLowest[] = {0, 0x80, 0x800, 0x10000};
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* const end = p + size;
    while (p < end)
    {
        const unsigned lead = *p;
        if (lead < 0x80)
        {
            ++p;
            continue;
        }
        const int extra = lead >= 0xC2 && lead <= 0xDF   ? 1
                          : lead >= 0xE0 && lead <= 0xEF ? 2
                          : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                         : 0;
        if (extra == 0 || end - p <= extra)
            return false;
        unsigned value = lead & (0x3Fu >> extra);
        for (int i = 1; i <= extra; ++i)
        {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (p[i] & 0x3Fu);
        }
        if (value < kLowest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

// Follows a text as JUCE's XmlDocument reads it, without recursion, and tells how deeply the
// parser would nest its elements (it recurses once per level, and frees the tree the same way).
// Only the parser's own path through plain markup is followed: where it would read a text
// otherwise than this walk (an attribute without its '=' or quotes, a reference other than a plain
// one, a byte it may take for a blank or a name inside a tag), the text is unreadable. The parser
// reports most of those as errors anyway; none is in a file we wrote.
class NestingWalk
{
  public:
    enum class Result
    {
        fits,
        tooDeep,
        unreadable
    };

    NestingWalk(const char* text, size_t size) : mText(text, size), mAt(0) {}

    Result run(int cap)
    {
        if (!skipBlanks())
            return Result::fits;
        if (peek() != '<')
            return Result::unreadable;
        int depth = 0; // elements open around the current place
        for (;;)
        {
            // At the '<' of a start tag.
            if (depth + 1 > cap)
                return Result::tooDeep;
            const Tag tag = readStartTag();
            if (tag == Tag::unreadable)
                return Result::unreadable;
            if (tag == Tag::endOfText)
                return Result::fits;
            if (tag == Tag::open)
                ++depth;
            else if (depth == 0)
                return Result::fits; // an empty root: the parser reads no further
            // Content, closing elements on the way, up to the next start tag.
            for (;;)
            {
                if (mAt == mText.size())
                    return Result::fits;
                const char c = mText[mAt];
                if (c == '&')
                {
                    if (!readReference())
                        return Result::unreadable;
                    continue;
                }
                if (c != '<')
                {
                    ++mAt;
                    continue;
                }
                if (startsWith("<!--"))
                {
                    if (!skipPast("-->", 4))
                        return Result::fits;
                    continue;
                }
                if (startsWith("<![CDATA["))
                {
                    if (!skipPast("]]>", 9))
                        return Result::fits;
                    continue;
                }
                if (startsWith("</"))
                {
                    // The parser closes the element at the first '>', whatever the tag says.
                    if (!skipPast(">", 2) || --depth == 0)
                        return Result::fits;
                    continue;
                }
                if (startsWith("<!") || startsWith("<?"))
                    return Result::unreadable;
                break;
            }
        }
    }

  private:
    enum class Tag
    {
        open,
        empty,
        endOfText,
        unreadable
    };

    static bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    // JUCE's identifier characters below 128; those above depend on the locale.
    static bool isNameByte(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == ':' || c == '.';
    }
    static bool isAsciiByte(char c) { return static_cast<unsigned char>(c) < 0x80; }
    static int hexValue(char c)
    {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    }

    char peek() const { return mAt < mText.size() ? mText[mAt] : '\0'; }
    bool startsWith(std::string_view literal) const
    {
        return mText.substr(mAt).substr(0, literal.size()) == literal;
    }
    // Moves past the first literal found from skip bytes on; false, at the end, when there is none.
    bool skipPast(std::string_view literal, size_t skip)
    {
        const size_t found = mText.find(literal, std::min(mAt + skip, mText.size()));
        mAt = found == std::string_view::npos ? mText.size() : found + literal.size();
        return found != std::string_view::npos;
    }
    void skipName()
    {
        while (mAt < mText.size() && isNameByte(mText[mAt]))
            ++mAt;
    }
    // Blanks, comments and processing instructions, as the parser skips them; false at the end.
    bool skipBlanks()
    {
        for (;;)
        {
            while (mAt < mText.size() && isBlank(mText[mAt]))
                ++mAt;
            if (mAt == mText.size())
                return false;
            if (startsWith("<!--"))
            {
                if (!skipPast("-->", 4))
                    return false;
                continue;
            }
            if (startsWith("<?"))
            {
                if (!skipPast("?>", 2))
                    return false;
                continue;
            }
            return true;
        }
    }

    // At '&': a reference the parser reads up to its ';' and expands to one character or to its
    // own name. Anything else it would read to another end.
    bool readReference()
    {
        size_t at = mAt + 1;
        const auto digits = [&](auto isDigit, size_t most, unsigned base, unsigned long long& value)
        {
            size_t count = 0;
            for (; at < mText.size() && isDigit(mText[at]) && count <= most; ++at, ++count)
                value = std::min(value * base + unsigned(hexValue(mText[at])), 0x110000ull);
            return count >= 1 && count <= most;
        };
        if (at < mText.size() && mText[at] == '#')
        {
            ++at;
            unsigned long long value = 0;
            const bool hex = at < mText.size() && (mText[at] == 'x' || mText[at] == 'X');
            if (hex)
                ++at;
            const bool read = hex ? digits([](char c) { return hexValue(c) >= 0; }, 8, 16, value)
                                  : digits([](char c) { return c >= '0' && c <= '9'; }, 12, 10, value);
            if (!read || value > 0x10FFFF)
                return false;
        }
        else
        {
            const size_t start = at;
            while (at < mText.size() && isNameByte(mText[at]))
                ++at;
            if (at == start)
                return false;
        }
        if (at == mText.size() || mText[at] != ';')
            return false;
        mAt = at + 1;
        return true;
    }

    Tag readStartTag()
    {
        ++mAt; // the '<'
        if (!isNameByte(peek()) && (!skipBlanks() || !isNameByte(peek())))
            return mAt == mText.size() ? Tag::endOfText : Tag::unreadable;
        skipName();
        for (;;)
        {
            if (!isAsciiByte(peek()))
                return Tag::unreadable; // part of the name, or a blank, for some locales
            if (!skipBlanks())
                return Tag::endOfText;
            const char c = peek();
            if (startsWith("/>"))
            {
                mAt += 2;
                return Tag::empty;
            }
            if (c == '>')
            {
                ++mAt;
                return Tag::open;
            }
            if (!isNameByte(c))
                return Tag::unreadable;
            skipName();
            if (!isAsciiByte(peek()))
                return Tag::unreadable;
            if (!skipBlanks())
                return Tag::endOfText;
            if (peek() != '=')
                return Tag::unreadable;
            ++mAt;
            if (!skipBlanks())
                return Tag::endOfText;
            const char quote = peek();
            if (quote != '"' && quote != '\'')
                return Tag::unreadable;
            for (++mAt;;)
            {
                if (mAt == mText.size())
                    return Tag::endOfText;
                if (mText[mAt] == quote)
                {
                    ++mAt;
                    break;
                }
                if (mText[mAt] == '&')
                {
                    if (!readReference())
                        return Tag::unreadable;
                    continue;
                }
                ++mAt;
            }
        }
    }

    std::string_view mText;
    size_t mAt;
};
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
    const std::unique_ptr<juce::XmlElement> root = readDocument(file);
    if (root == nullptr)
        return false;
    loadFromXml(*root, accept);
    return true;
}

bool ControlMap::textFromFileBytes(const char* data, size_t size, juce::String& text)
{
    text.clear();
    if (size == 0)
        return true;
    if (data == nullptr || size > static_cast<size_t>(std::numeric_limits<int>::max()))
        return false;
    if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian(data) ||
                      juce::CharPointer_UTF16::isByteOrderMarkLittleEndian(data)))
    {
        // JUCE's own decoding, one bounded character at a time; what it makes is checked again by
        // isSafeToParse.
        text = juce::String::createStringFromData(data, static_cast<int>(size));
        return true;
    }
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark(data))
    {
        data += 3;
        size -= 3;
    }
    size = ::strnlen(data, size); // the parser would stop at a zero byte anyway
    if (!juce::CharPointer_UTF8::isValidString(data, static_cast<int>(size)) || !isStrictUtf8(data, size))
        return false;
    text = juce::String::fromUTF8(data, static_cast<int>(size));
    return true;
}

std::unique_ptr<juce::XmlElement> ControlMap::readDocument(const juce::File& file)
{
    std::string bytes;
    juce::String text;
    if (quorx::readRegularFile(file.getFullPathName().toRawUTF8(), static_cast<size_t>(kMaxFileBytes),
                               bytes) != quorx::ReadFileResult::ok ||
        !textFromFileBytes(bytes.data(), bytes.size(), text))
        return nullptr;
    return parseDocument(text);
}

std::unique_ptr<juce::XmlElement> ControlMap::parseDocument(const juce::String& text)
{
    if (!isSafeToParse(text))
        return nullptr;
    juce::XmlDocument document(text);
    return document.getDocumentElement();
}

bool ControlMap::isConfigurationDocument(const juce::XmlElement& root)
{
    return isTag(root, kMainMapTag);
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
           juce::CharPointer_UTF8::isValidString(raw, static_cast<int>(bytes)) && isStrictUtf8(raw, bytes) &&
           !text.contains("<!DOCTYPE") && !endsInsideHexReference(text) && !hasProcessingInstruction(text) &&
           NestingWalk(raw, bytes).run(kMaxNestingDepth) == NestingWalk::Result::fits;
}

bool ControlMap::loadFromText(const juce::String& text, const ParameterFilter& accept)
{
    const std::unique_ptr<juce::XmlElement> root = parseDocument(text);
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
