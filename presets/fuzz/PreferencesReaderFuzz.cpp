// Fuzz target: the preferences reader over arbitrary bytes in a real file. The set it reads must
// match a plain model of the reading rules (lines, UTF-8, the first colon, case-blind keys with the
// first spelling kept), read again into the same set it must not change, and written back as
// "key:value" lines it must read back the same.
#include "NumberText.h"
#include "PluginDataDirectory.h"
#include "PreferencesManager.h"
#include "Utf8Text.h"

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
void fail(int line)
{
    std::fprintf(stderr, "preferences reader fuzz: check at line %d failed\n", line);
    std::abort();
}
#define check(condition) ((condition) ? (void)0 : fail(__LINE__))

const juce::File& folder()
{
    static const juce::File product = PluginDataDirectory::getPath("Quorx2", "", "");
    return product;
}

void put(const juce::File& file, const char* data, size_t size)
{
    std::ofstream out(file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    out.write(data, std::streamsize(size));
}

// The reading rules, one line at a time through the toolkit's own (linear-search) set.
juce::StringPairArray model(const uint8_t* data, size_t size)
{
    juce::StringPairArray pairs(true);
    const char* bytes = reinterpret_cast<const char*>(data);
    size_t at = 0;
    while (at < size)
    {
        std::string line;
        while (at < size && bytes[at] != '\n' && bytes[at] != '\r' && bytes[at] != '\0')
            line.push_back(bytes[at++]);
        if (at < size && bytes[at] == '\r' && at + 1 < size && bytes[at + 1] == '\n')
            ++at;
        if (at < size)
            ++at;
        if (!Utf8Text::IsValid(line.data(), line.size()))
            continue;
        const size_t colon = line.find(':');
        const std::string key = line.substr(0, colon);
        if (key.empty())
            continue;
        pairs.set(juce::String::fromUTF8(key.data(), int(key.size())),
                  colon == std::string::npos
                      ? juce::String()
                      : juce::String::fromUTF8(line.data() + colon + 1, int(line.size() - colon - 1)));
    }
    return pairs;
}

void checkSame(const juce::StringPairArray& a, const juce::StringPairArray& b)
{
    check(a.size() == b.size());
    for (int i = 0; i < a.size(); ++i)
    {
        check(a.getAllKeys()[i] == b.getAllKeys()[i]);
        check(a.getAllValues()[i] == b.getAllValues()[i]);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char empty = 0;
    const char* bytes = data != nullptr ? reinterpret_cast<const char*>(data) : &empty;
    const juce::File file = folder().getChildFile("fuzz.prefs");
    put(file, bytes, size);

    PreferencesManagerImplementation prefs;
    prefs.setSaveDelay(-1);
    prefs.setPreferenceFile(file);
    check(!prefs.needsToBeSaved());
    const juce::StringPairArray read = prefs.getAllProperties();
    checkSame(read, model(data, size));
    for (int i = 0; i < read.size(); ++i)
    {
        const juce::String& key = read.getAllKeys()[i];
        const juce::String& value = read.getAllValues()[i];
        check(key.isNotEmpty() && !key.containsAnyOf(":\r\n") && !value.containsAnyOf("\r\n"));
        check(Utf8Text::IsValid(key.toRawUTF8(), key.getNumBytesAsUTF8()));
        check(prefs.getPrefValueIfExists(key.toUpperCase()) == value);
        // The numbers of the values, read as the instrument reads them: always defined and finite.
        float number = 0.0f;
        if (NumberText::ParseLeadingFloat(value.toRawUTF8(), value.getNumBytesAsUTF8(), &number))
            check(number >= -FLT_MAX && number <= FLT_MAX);
        (void)prefs.getPrefIntValue(key, 0);
    }
    check(!prefs.needsToBeSaved()); // every key asked for was there

    // Bound again: the same file read into the same set leaves it as it was.
    prefs.setPreferenceFile(file);
    checkSame(prefs.getAllProperties(), read);

    // Written back as the manager writes it, the file reads back the same.
    std::string text;
    for (int i = 0; i < read.size(); ++i)
        text += (read.getAllKeys()[i] + ":" + read.getAllValues()[i] + "\n").toStdString();
    const juce::File again = folder().getChildFile("fuzz-again.prefs");
    put(again, text.data(), text.size());
    PreferencesManagerImplementation second;
    second.setSaveDelay(-1);
    second.setPreferenceFile(again);
    checkSame(second.getAllProperties(), read);
    return 0;
}
