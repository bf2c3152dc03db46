// ControlMapClient: try-locked audio-thread operations, learn state and parameter smoothing.
#include "ControlMapClient.h"

#include <cmath>

const float ControlSmoothing::sSmoothingCoeffFast = static_cast<float>(1.0 - std::exp(-1.0 / double(44.1f)));
const float ControlSmoothing::sSmoothingCoeffSlow = static_cast<float>(1.0 - std::exp(-1.0 / double(352.8f)));

void ControlMapSmoothingState::load(const ControlMap* map)
{
    if (map == nullptr)
        return;
    mEntries.clear();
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
            entry.current = entry.target;
        }
        else
        {
            entry.current = next;
        }
        if (handler != nullptr)
            handler->handleControl(parameter, entry.current);
    }
}

ControlMapClient::ControlMapClient() : mRepository(RefCountedSingleton<ControlMapRepository>::getInstance())
{
}

ControlMapClient::~ControlMapClient() = default;

void ControlMapClient::processControl(ControlMap::Type type, int control, float value)
{
    ControlMap* map = getCurrent();
    if (map == nullptr)
        return;
    const juce::ScopedTryLock tryLock(gControlMapClientMutex);
    if (!tryLock.isLocked())
        return;
    map->processControl(&mSmoothing, type, control, value);
}

void ControlMapClient::learn(ControlMap::Type type, int control, float value)
{
    ControlMap* map = getCurrent();
    if (map == nullptr)
        return;
    const juce::ScopedTryLock tryLock(gControlMapClientMutex);
    if (!tryLock.isLocked())
        return;
    if (learnMode.load(std::memory_order_relaxed) && mLearntParameter >= 0 &&
        !map->hasEntry(type, control, mLearntParameter) && control != mLearntControlId)
    {
        map->requestForAssignment(type, control, mLearntParameter, value);
        mLearntControlId = control;
        mLearntControlType = type;
    }
}

void ControlMapClient::processMapping(ControlMapHandler* handler)
{
    if (getCurrent() == nullptr)
        return;
    const juce::ScopedTryLock tryLock(gControlMapClientMutex);
    if (!tryLock.isLocked())
        return;
    mSmoothing.processMapping(handler);
}

void ControlMapClient::setLearntParameter(int parameter)
{
    ControlMap* map = getCurrent();
    if (map == nullptr)
        return;
    const juce::ScopedLock lock(gControlMapClientMutex);
    mLearntParameter = parameter;
    mLearntControlId = map->getControlId(parameter);
    mLearntControlType = map->getControlType(parameter);
}

ControlMap::Type ControlMapClient::getControlType(int parameter) const
{
    const ControlMap* map = getCurrent();
    return map == nullptr ? ControlMap::kTypeNone : map->getControlType(parameter);
}

int ControlMapClient::getControlId(int parameter) const
{
    const ControlMap* map = getCurrent();
    return map == nullptr ? -1 : map->getControlId(parameter);
}

float ControlMapClient::getMin(ControlMap::Type type, int control, int parameter) const
{
    const ControlMap* map = getCurrent();
    if (map != nullptr && type != ControlMap::kTypeNone && control >= 0 && parameter >= 0)
        return map->getMin(type, control, parameter);
    return mDefaultMin;
}

float ControlMapClient::getMax(ControlMap::Type type, int control, int parameter) const
{
    const ControlMap* map = getCurrent();
    if (map != nullptr && type != ControlMap::kTypeNone && control >= 0 && parameter >= 0)
        return map->getMax(type, control, parameter);
    return mDefaultMax;
}

void ControlMapClient::setMin(float value)
{
    if (getCurrent() == nullptr)
        return;
    const juce::ScopedLock lock(gControlMapClientMutex);
    if (mLearntControlType != ControlMap::kTypeNone && mLearntControlId >= 0)
        getCurrent()->setMin(mLearntControlType, mLearntControlId, mLearntParameter, value);
    else
        mDefaultMin = value;
}

void ControlMapClient::setMax(float value)
{
    if (getCurrent() == nullptr)
        return;
    const juce::ScopedLock lock(gControlMapClientMutex);
    if (mLearntControlType != ControlMap::kTypeNone && mLearntControlId >= 0)
        getCurrent()->setMax(mLearntControlType, mLearntControlId, mLearntParameter, value);
    else
        mDefaultMax = value;
}

void ControlMapClient::load(const juce::String& name)
{
    if (!mRepository)
        return;
    const juce::ScopedLock lock(gControlMapClientMutex);
    ControlMap* map = mRepository->get(name);
    mCurrent.store(map, std::memory_order_release);
    mSmoothing.load(map);
}

void ControlMapClient::load(int id)
{
    if (!mRepository)
        return;
    const juce::ScopedLock lock(gControlMapClientMutex);
    load(mRepository->getConfigName(id));
}

ControlMap* ControlMapClient::getDefault() const
{
    return mRepository ? mRepository->getDefault() : nullptr;
}

int ControlMapClient::getCurrentId() const
{
    const ControlMap* map = getCurrent();
    return map == nullptr ? -1 : map->getId();
}

bool ControlMapClient::isCurrent(const ControlMap* map) const
{
    const ControlMap* current = getCurrent();
    return current != nullptr && map != nullptr && current->getId() == map->getId();
}
