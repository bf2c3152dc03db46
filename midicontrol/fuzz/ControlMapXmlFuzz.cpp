// Fuzz target: configuration files over arbitrary bytes, read as the repository reads them, then
// written and read back: whatever was accepted must come back unchanged.
#include "ControlMap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The same decoding as a file read (byte-order marks, UTF-16, UTF-8).
    const juce::String text = juce::String::createStringFromData(data, static_cast<int>(size));
    ControlMap map(-1, juce::String());
    if (!map.loadFromText(text, acceptParameter))
    {
        check(map.getEntryCount() == 0 && map.getId() == -1 && map.getName().isEmpty());
        return 0;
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
    return 0;
}
