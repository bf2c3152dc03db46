// Fuzz target: configuration files over arbitrary bytes, read as the repository reads them, then
// written and read back: whatever was accepted must come back unchanged, and no document accepted
// nests deeper than the reader's cap.
#include "ControlMap.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace
{
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Parameters a file may bind: a sparse set, so that refusals are exercised too.
bool acceptParameter(int parameter)
{
    return parameter < 3000 && parameter % 7 != 3;
}

void checkInvariants(const ControlMap& map)
{
    const auto entries = map.getEntries();
    const auto parameters = map.getParameters();
    check(entries.size() == parameters.size()); // one control per parameter
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& [key, entry] = entries[i];
        check(key.type >= ControlMap::kTypeNone && key.type <= ControlMap::kTypeNRPN);
        check(entry.getParameter() >= 0 && acceptParameter(entry.getParameter()));
        check(entry.getMin() >= 0.0f && entry.getMin() <= 1.0f);
        check(entry.getMax() >= 0.0f && entry.getMax() <= 1.0f);
        check(map.hasEntry(key.type, key.id, entry.getParameter()));
        if (i > 0)
            check(!(key < entries[i - 1].first)); // key order
    }
}

// How deep the elements of a parsed document nest (text elements aside), walked without recursion.
int elementDepth(const juce::XmlElement& root)
{
    std::vector<std::pair<const juce::XmlElement*, int>> pending{{&root, 1}};
    int deepest = 0;
    while (!pending.empty())
    {
        const auto [element, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (const juce::XmlElement* child : element->getChildIterator())
            if (!child->isTextElement())
                pending.emplace_back(child, depth + 1);
    }
    return deepest;
}

void checkText(const juce::String& text)
{
    if (const std::unique_ptr<juce::XmlElement> document = ControlMap::parseDocument(text))
        check(elementDepth(*document) <= ControlMap::kMaxNestingDepth);

    ControlMap map(-1, juce::String());
    if (!map.loadFromText(text, acceptParameter))
    {
        check(map.getEntryCount() == 0 && map.getId() == -1 && map.getName().isEmpty());
        return;
    }
    checkInvariants(map);

    ControlMap again(-1, juce::String());
    check(again.loadFromText(map.toXmlText(), acceptParameter));
    check(again.getId() == map.getId());
    check(again.getName() == map.getName());
    const auto before = map.getEntries();
    const auto after = again.getEntries();
    check(before.size() == after.size());
    for (size_t i = 0; i < before.size(); ++i)
    {
        check(before[i].first == after[i].first);
        check(before[i].second.getParameter() == after[i].second.getParameter());
        check(before[i].second.getMin() == after[i].second.getMin());
        check(before[i].second.getMax() == after[i].second.getMax());
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // As a file is read: bytes that are not UTF-8 never become a text.
    juce::String text;
    if (ControlMap::textFromFileBytes(reinterpret_cast<const char*>(data), size, text))
        checkText(text);
    // Any text at all through the loader, as JUCE decodes unknown bytes (Windows-1252 included).
    checkText(juce::String::createStringFromData(data, static_cast<int>(size)));
    return 0;
}
