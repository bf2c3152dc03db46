// ControlMapRepository: binding to the control folder, lookups, and the save at the last release.
#include "ControlMapRepository.h"

namespace
{
std::unique_ptr<ControlMap>& emptyMapHolder()
{
    static std::unique_ptr<ControlMap> holder;
    return holder;
}
juce::CriticalSection& emptyMapLock()
{
    static juce::CriticalSection lock;
    return lock;
}
} // namespace

ControlMapRepository::~ControlMapRepository()
{
    saveAll();
    mConfigurations.clear();
    const juce::ScopedLock lock(emptyMapLock());
    emptyMapHolder().reset();
}

void ControlMapRepository::init(const juce::File& folder)
{
    const juce::ScopedLock lock(mLock);
    if (mInitialised || !folder.isDirectory())
        return;
    mSaveFolder = folder;
    load();
    mInitialised = true;
}

bool ControlMapRepository::isInitialised() const
{
    const juce::ScopedLock lock(mLock);
    return mInitialised;
}

juce::File ControlMapRepository::getSaveFolder() const
{
    const juce::ScopedLock lock(mLock);
    return mSaveFolder;
}

ControlMap* ControlMapRepository::getEmptyMap()
{
    const juce::ScopedLock lock(emptyMapLock());
    auto& holder = emptyMapHolder();
    if (holder == nullptr)
        holder = std::make_unique<ControlMap>(-1, juce::String());
    return holder.get();
}

ControlMap* ControlMapRepository::get(const juce::String& name)
{
    {
        const juce::ScopedLock lock(mLock);
        const auto found = mConfigurations.find(name);
        if (found != mConfigurations.end())
            return &found->second;
    }
    return getEmptyMap();
}

bool ControlMapRepository::exists(const juce::String& name) const
{
    const juce::ScopedLock lock(mLock);
    return mConfigurations.count(name) != 0;
}

ControlMap* ControlMapRepository::getDefault() const
{
    const juce::ScopedLock lock(mLock);
    return mDefault;
}

juce::String ControlMapRepository::getConfigName(int id) const
{
    const juce::ScopedLock lock(mLock);
    for (const auto& [name, map] : mConfigurations)
        if (map.getId() == id)
            return name;
    return {};
}

std::vector<juce::String> ControlMapRepository::getConfigNames() const
{
    const juce::ScopedLock lock(mLock);
    std::vector<juce::String> names;
    names.reserve(mConfigurations.size());
    for (const auto& entry : mConfigurations)
        names.push_back(entry.first);
    return names;
}

int ControlMapRepository::getConfigCount() const
{
    const juce::ScopedLock lock(mLock);
    return static_cast<int>(mConfigurations.size());
}

void ControlMapRepository::load()
{
    const juce::ScopedLock lock(mLock);
    mConfigurations.clear();
    mDefault = nullptr;
    // Configuration files are not read yet: a bound folder yields no configuration and no default.
}

void ControlMapRepository::saveAll()
{
    if (mSaveFolder == juce::File())
        return;
    // Nothing stored, nothing to write: the folder's files stay as they are.
}
