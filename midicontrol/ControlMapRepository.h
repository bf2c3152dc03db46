// ControlMapRepository: the process-wide store of configurations, bound to the "control" folder.
#pragma once

#include "ControlMap.h"
#include "RefCountedSingleton.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

class ControlMapNotFound : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

class ControlMapAlreadyExists : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

class ControlMapRepository
{
  public:
    static constexpr const char* kControlMapFileFilter = "*.xml";
    static constexpr const char* kMapRepositoryFile = "configurations.props";
    static constexpr const char* kDefaultMapName = "default";

    ControlMapRepository() = default;
    virtual ~ControlMapRepository();

    ControlMapRepository(const ControlMapRepository&) = delete;
    ControlMapRepository& operator=(const ControlMapRepository&) = delete;

    // The first call with an existing folder binds the repository to it and loads it;
    // a missing folder is not created and leaves the repository unbound.
    void init(const juce::File& folder);
    bool isInitialised() const;
    juce::File getSaveFolder() const;

    // The stored configuration of that name, else the shared empty configuration.
    ControlMap* get(const juce::String& name);
    bool exists(const juce::String& name) const;
    // The default configuration, or null when there is none.
    ControlMap* getDefault() const;
    // Name of the first configuration (name order) with that id; empty when none.
    juce::String getConfigName(int id) const;
    std::vector<juce::String> getConfigNames() const;
    int getConfigCount() const;

    static ControlMap* getEmptyMap();

  private:
    void load();
    void saveAll();

    juce::File mSaveFolder;
    std::map<juce::String, ControlMap> mConfigurations;
    ControlMap* mDefault = nullptr;
    std::vector<juce::File> mDeletionList;
    std::set<int> mReservedIds;
    juce::CriticalSection mLock;
    bool mInitialised = false;
};

using ControlMapRepositoryPtr = RefCountedSingleton<ControlMapRepository>::Ptr;
