// ControlMapSmoothingState: the glide of mapped parameters towards the targets the controls set.
#include "ControlMapSmoothingState.h"

#include "ControlMap.h"

#include <cmath>

// Computed in double from the single-precision time constants, 1 ms and 8 ms at 44.1 steps per ms.
const float ControlSmoothing::sSmoothingCoeffFast = static_cast<float>(1.0 - std::exp(-1.0 / double(44.1f)));
const float ControlSmoothing::sSmoothingCoeffSlow = static_cast<float>(1.0 - std::exp(-1.0 / double(352.8f)));

void ControlMapSmoothingState::load(const ControlMap* map)
{
    if (map == nullptr)
        return;
    mEntries.clear();
    for (const int parameter : map->getParameters())
        mEntries.emplace(parameter, Entry{});
}

void ControlMapSmoothingState::insert(int parameter)
{
    mEntries.emplace(parameter, Entry{});
}

void ControlMapSmoothingState::clear(int parameter)
{
    mEntries.erase(parameter);
}

void ControlMapSmoothingState::setTargetValue(int parameter, float value)
{
    const auto found = mEntries.find(parameter);
    if (found == mEntries.end())
        return;
    found->second.target = value;
    found->second.active = true;
}

void ControlMapSmoothingState::processMapping(ControlMapHandler* handler)
{
    for (auto& [parameter, entry] : mEntries)
    {
        if (!entry.active)
            continue;
        const float next = ControlSmoothing::process(entry.target, entry.current);
        if (std::fabs(next - entry.target) < kSmoothingActiveEpsilon)
        {
            entry.active = false;
            entry.current = entry.target; // the last step lands exactly
        }
        else
        {
            entry.current = next;
        }
        if (handler != nullptr)
            handler->handleControl(parameter, entry.current);
    }
}
