// ControlMapRepository: the process-wide store of configurations, bound to the "control" folder,
// with their ids, the default named in "configurations.props", and the save at the last release.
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

// A name that cannot be a file of the control folder: empty, ".", "..", a path separator or a
// control character, or too long for a file name.
class ControlMapInvalidName : public std::runtime_error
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
    static constexpr const char* kControlMapExtension = ".xml";

    ControlMapRepository() = default;
    virtual ~ControlMapRepository();

    ControlMapRepository(const ControlMapRepository&) = delete;
    ControlMapRepository& operator=(const ControlMapRepository&) = delete;

    // The first call binds the repository to the folder, creating it when it is missing, and
    // reads it; a folder that cannot be made leaves the repository unbound, and a later call may
    // still bind it. accept, when given, says which parameter ids the files may bind (used only
    // while this call reads them).
    void init(const juce::File& folder, const ControlMap::ParameterFilter& accept = {});
    bool isInitialised() const;
    juce::File getSaveFolder() const;

    // The stored configuration of that name, else the shared empty configuration. A configuration
    // handed out stays valid until the repository is destroyed, removed or not.
    ControlMap* get(const juce::String& name);
    bool exists(const juce::String& name) const;
    // The default configuration, or null when there is none.
    ControlMap* getDefault() const;
    // The default becomes the configuration of that name when it exists.
    void setDefault(const juce::String& name);
    // Name of the first configuration (name order) with that id; empty when none has it.
    juce::String getConfigName(int id) const;
    std::vector<juce::String> getConfigNames() const;
    int getConfigCount() const;
    // Ids of every stored configuration and every reserved id.
    std::set<int> getBusyIds() const;
    // The smallest id >= 0 not busy, reserved until a configuration with it is added.
    int takeAvailableId();

    // Stores a copy under name (the copy keeps its own name field); the map's id leaves the
    // reserved ids. Throws ControlMapAlreadyExists or ControlMapInvalidName.
    void add(const juce::String& name, const ControlMap& map);
    // Replaces the stored configuration's content by a copy of map. Throws ControlMapNotFound.
    void update(const juce::String& name, const ControlMap& map);
    // Erases the configuration; its file is deleted at the save. The default moves to the next
    // name (or the first). Throws ControlMapNotFound.
    void remove(const juce::String& name);

    // True for a name that can be stored: a plain file name inside the control folder.
    static bool isValidName(const juce::String& name);
    // The shared empty configuration (id -1, empty name, no entries); never stored or saved.
    static ControlMap* getEmptyMap();

  private:
    void load(const ControlMap::ParameterFilter& accept);
    void saveAll();
    // The file of a stored configuration: its name field when that is a valid name, else the name
    // it is stored under. Invalid when neither gives a file directly inside the save folder.
    juce::File fileFor(const juce::String& key, const ControlMap& map) const;
    juce::File propertiesFile() const;
    std::set<int> busyIds() const;
    ControlMap* firstConfiguration() const;

    juce::File mSaveFolder;
    // Held by pointer so that a configuration handed out never moves.
    std::map<juce::String, std::unique_ptr<ControlMap>> mConfigurations;
    ControlMap* mDefault = nullptr;
    std::vector<juce::File> mDeletionList;
    std::set<int> mReservedIds;
    // Removed configurations: another instance's audio thread may still be stepping through one
    // under its try-lock, and pointers handed out stay valid. Freed with the repository.
    std::vector<std::unique_ptr<ControlMap>> mRemoved;
    juce::CriticalSection mLock;
    bool mInitialised = false;
};

using ControlMapRepositoryPtr = RefCountedSingleton<ControlMapRepository>::Ptr;
