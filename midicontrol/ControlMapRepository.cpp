// ControlMapRepository: reading the control folder, ids and the default, additions and removals,
// and the save of every configuration at the last release.
#include "ControlMapRepository.h"

#include "RegularFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstring>
#include <string>

namespace
{
// Owns the shared empty configuration and is used under emptyMapLock. The repository's destructor
// resets it and a later getEmptyMap builds a new one, so a pointer to it must not be kept beyond
// the repository's life.
std::unique_ptr<ControlMap>& emptyMapHolder()
{
    static std::unique_ptr<ControlMap> holder;
    return holder;
}

// A lock of its own, because getEmptyMap is static and has no repository whose mLock it could
// take.
juce::CriticalSection& emptyMapLock()
{
    static juce::CriticalSection lock;
    return lock;
}

// Linux file names are at most 255 bytes, the extension included.
constexpr size_t kMaxFileNameBytes = 255;

// load reads the default's name only from a readable file. saveAll deletes a notXml file before
// writing a new one, and gives up recording the default when something is in the way.
enum class PropertiesFileState
{
    readable, // missing, or a regular file the parser may see
    notXml,   // a regular file the parser must not see: treated as missing, and replaced at the save
    inTheWay, // no regular file (a folder, a FIFO): neither read nor replaced
};

// The properties file goes through the same XML parser as the configurations, and JUCE opens it
// with a plain open, which waits for ever on a FIFO: it is handed to JUCE only once its bytes
// have been read here without blocking and checked.
PropertiesFileState propertiesState(const juce::File& file)
{
    const juce::String path = file.getFullPathName();
    std::string bytes;
    // The size limit of configuration files applies here too, so a huge file is not read whole; it
    // counts as notXml and is replaced at the save.
    switch (quorx::readRegularFile(path.toRawUTF8(), static_cast<size_t>(ControlMap::kMaxFileBytes), bytes))
    {
    case quorx::ReadFileResult::ok:
    {
        juce::String text;
        // Both steps must succeed: the bytes have to decode to text, and that text has to pass the
        // check made before parsing.
        const bool parsable = ControlMap::textFromFileBytes(bytes.data(), bytes.size(), text) &&
                              ControlMap::isSafeToParse(text);
        return parsable ? PropertiesFileState::readable : PropertiesFileState::notXml;
    }
    case quorx::ReadFileResult::tooLarge:
        return PropertiesFileState::notXml;
    case quorx::ReadFileResult::cannotOpen:
        break;
    }
    // JUCE reads nothing from a missing file or an unreadable regular one, and replaces either.
    return !file.exists() || quorx::isRegularFile(path.toRawUTF8()) ? PropertiesFileState::readable
                                                                    : PropertiesFileState::inTheWay;
}

// Shared by load and saveAll, so the file is read back in the format it was written in.
juce::PropertiesFile::Options propertiesOptions()
{
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1; // saved only when asked
    options.ignoreCaseOfKeyNames = true;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}
} // namespace

ControlMapRepository::~ControlMapRepository()
{
    // Comes first because it needs the configurations, the default and the deletion list that the
    // following lines discard.
    saveAll();
    const juce::ScopedLock lock(mLock);
    // Points into mConfigurations, so it is reset before its target is destroyed.
    mDefault = nullptr;
    mConfigurations.clear();
    mRemoved.clear();
    const juce::ScopedLock emptyLock(emptyMapLock());
    emptyMapHolder().reset();
}

void ControlMapRepository::init(const juce::File& folder, const ControlMap::ParameterFilter& accept)
{
    const juce::ScopedLock lock(mLock);
    // Once bound, the repository ignores later calls, even with another folder. An empty File
    // binds nothing and leaves the next call free to do so.
    if (mInitialised || folder == juce::File())
        return;
    // A fresh installation has no control folder yet: without it nothing would ever be saved.
    if (!folder.isDirectory() &&
        (folder.exists() || !folder.createDirectory().wasOk() || !folder.isDirectory()))
        return;
    // load reads from mSaveFolder, so it must be set first. mInitialised follows only when load
    // has returned.
    mSaveFolder = folder;
    load(accept);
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

bool ControlMapRepository::isValidName(const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
    {
        const juce::juce_wchar c = *p;
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F)
            return false;
    }
    // The limit counts UTF-8 bytes, not characters: a name of 251 bytes plus the 4 of ".xml" makes
    // 255 and is accepted, one of 252 is not. Since "é" takes two bytes, 126 of them are already
    // too many.
    return name.getNumBytesAsUTF8() + std::strlen(kControlMapExtension) <= kMaxFileNameBytes;
}

ControlMap* ControlMapRepository::getEmptyMap()
{
    const juce::ScopedLock lock(emptyMapLock());
    auto& holder = emptyMapHolder();
    if (holder == nullptr)
        holder = std::make_unique<ControlMap>(-1, juce::String());
    return holder.get();
}

// The result is not null, so callers that must tell a stored configuration from the empty one
// should ask exists. The inner block ends the hold on mLock before getEmptyMap takes its own lock.
ControlMap* ControlMapRepository::get(const juce::String& name)
{
    {
        const juce::ScopedLock lock(mLock);
        const auto found = mConfigurations.find(name);
        if (found != mConfigurations.end())
            return found->second.get();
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

void ControlMapRepository::setDefault(const juce::String& name)
{
    const juce::ScopedLock lock(mLock);
    const auto found = mConfigurations.find(name);
    if (found != mConfigurations.end())
        mDefault = found->second.get();
}

juce::String ControlMapRepository::getConfigName(int id) const
{
    const juce::ScopedLock lock(mLock);
    for (const auto& [name, map] : mConfigurations)
        if (map->getId() == id)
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

// Takes no lock itself: the callers hold mLock. Configurations in mRemoved are not counted, so the
// id of a removed one can be given out again.
std::set<int> ControlMapRepository::busyIds() const
{
    std::set<int> busy = mReservedIds;
    for (const auto& entry : mConfigurations)
        busy.insert(entry.second->getId());
    return busy;
}

std::set<int> ControlMapRepository::getBusyIds() const
{
    const juce::ScopedLock lock(mLock);
    return busyIds();
}

int ControlMapRepository::takeAvailableId()
{
    const juce::ScopedLock lock(mLock);
    const std::set<int> busy = busyIds();
    int id = 0;
    // With ids 0, 1 and 3 busy this stops at 2. The reservation below makes a second call give 4,
    // even though nothing has been stored under 2 yet.
    while (busy.count(id) != 0)
        ++id;
    mReservedIds.insert(id);
    return id;
}

// Ends the reservation of the map's id on each of its outcomes, the two exceptions included;
// otherwise a failed add would keep that id busy. The existing name is checked first, so nothing
// stored is overwritten.
void ControlMapRepository::add(const juce::String& name, const ControlMap& map)
{
    const juce::ScopedLock lock(mLock);
    if (mConfigurations.count(name) != 0)
    {
        mReservedIds.erase(map.getId());
        throw ControlMapAlreadyExists("could not add configuration, already exists");
    }
    if (!isValidName(name))
    {
        mReservedIds.erase(map.getId());
        throw ControlMapInvalidName("could not add configuration, invalid name");
    }
    mConfigurations.emplace(name, std::make_unique<ControlMap>(map));
    mReservedIds.erase(map.getId());
}

void ControlMapRepository::update(const juce::String& name, const ControlMap& map)
{
    const juce::ScopedLock lock(mLock);
    const auto found = mConfigurations.find(name);
    if (found == mConfigurations.end())
        throw ControlMapNotFound("could not save configuration, does not exists");
    // In place: clients and the audio thread keep their pointer to the stored configuration.
    *found->second = map;
    mReservedIds.erase(map.getId());
}

void ControlMapRepository::remove(const juce::String& name)
{
    const juce::ScopedLock lock(mLock);
    const auto found = mConfigurations.find(name);
    if (found == mConfigurations.end())
        throw ControlMapNotFound("could not remove configuration, does not exists");
    // Worked out while the entry still exists, as it depends on both the key and the
    // configuration. It is an empty File when no folder is bound, and then there is nothing to
    // delete.
    const juce::File file = fileFor(found->first, *found->second);
    if (file != juce::File())
        mDeletionList.push_back(file);
    if (mDefault == found->second.get())
    {
        // The default moves on in name order and wraps round: of a, b and c, removing the default
        // c makes a the default. With a single configuration the wrap leads back to the removed
        // one, and the default becomes null. This must precede the erase, which invalidates the
        // iterator.
        auto next = std::next(found);
        if (next == mConfigurations.end())
            next = mConfigurations.begin();
        mDefault = next != found ? next->second.get() : nullptr;
    }
    // Ownership moves out before the erase, which would otherwise destroy a configuration that
    // clients may still point to.
    mRemoved.push_back(std::move(found->second));
    mConfigurations.erase(found);
}

ControlMap* ControlMapRepository::firstConfiguration() const
{
    return mConfigurations.empty() ? nullptr : mConfigurations.begin()->second.get();
}

// The results of this function decide what saveAll writes and what remove schedules for deletion,
// so both must get the same file for the same configuration. An empty File means that there is
// none, and both callers skip it.
juce::File ControlMapRepository::fileFor(const juce::String& key, const ControlMap& map) const
{
    if (mSaveFolder == juce::File())
        return {};
    const juce::String& stem = isValidName(map.getName()) ? map.getName() : key;
    if (!isValidName(stem))
        return {};
    // Built by hand: getChildFile would read a leading '~' as a home folder.
    const juce::File file(mSaveFolder.getFullPathName() + juce::File::getSeparatorString() + stem +
                          kControlMapExtension);
    // Compares the file JUCE made of the path with what was asked for: if normalising the path
    // changed the folder or the name, the file is refused.
    if (file.getParentDirectory() != mSaveFolder || file.getFileName() != stem + kControlMapExtension)
        return {};
    return file;
}

juce::File ControlMapRepository::propertiesFile() const
{
    return mSaveFolder.getChildFile(kMapRepositoryFile);
}

void ControlMapRepository::load(const ControlMap::ParameterFilter& accept)
{
    const juce::ScopedLock lock(mLock);
    // Configurations may have been added before the folder was bound. They leave the store but
    // stay alive, since pointers to them may have been handed out.
    for (auto& entry : mConfigurations)
        mRemoved.push_back(std::move(entry.second));
    mConfigurations.clear();
    mDefault = nullptr;

    // The false keeps the search out of subfolders, in line with fileFor, which accepts only files
    // directly in the folder.
    const juce::Array<juce::File> files =
        mSaveFolder.findChildFiles(juce::File::findFiles, false, kControlMapFileFilter);
    for (const juce::File& file : files)
    {
        if (!file.hasFileExtension("xml"))
            continue;
        // The file's name without ".xml" names the configuration; ".xml" alone names none.
        const juce::String fileName = file.getFileName();
        // Only the last four characters go, so "lead.xml" gives "lead" and "a.b.xml" gives "a.b".
        const juce::String name =
            fileName.dropLastCharacters(static_cast<int>(std::strlen(kControlMapExtension)));
        // These are the two cases in which add throws; skipping them here keeps one odd file from
        // stopping the whole load.
        if (!isValidName(name) || mConfigurations.count(name) != 0)
            continue;
        // Not XML, or another program's XML: no configuration, and the file stays untouched.
        const std::unique_ptr<juce::XmlElement> document = ControlMap::readDocument(file);
        if (document == nullptr || !ControlMap::isConfigurationDocument(*document))
            continue;
        ControlMap map(-1, juce::String());
        map.loadFromXml(*document, accept);
        // Ids must be unique in the store. When two files both carry id 0, the one read first
        // keeps it and the other gets the smallest free id, whose reservation add ends below.
        if (busyIds().count(map.getId()) != 0)
            map.setId(takeAvailableId());
        // The file's name replaces any name read from the document, so that fileFor leads back to
        // this same file at the save.
        map.setName(name);
        add(name, map);
    }

    juce::String defaultName;
    if (propertiesState(propertiesFile()) == PropertiesFileState::readable)
        defaultName = juce::PropertiesFile(propertiesFile(), propertiesOptions()).getValue(kDefaultMapName);
    // A missing or unknown default name falls back to the first configuration in name order, and
    // to null when none was loaded.
    const auto found = mConfigurations.find(defaultName);
    mDefault = found != mConfigurations.end() ? found->second.get() : firstConfiguration();
}

void ControlMapRepository::saveAll()
{
    const juce::ScopedLock lock(mLock);
    if (mSaveFolder == juce::File())
        return;
    // Deletions come before the saves: when a configuration was removed and another created under
    // the same name, the old file's path is also the new one's, and deleting later would destroy
    // what was just written.
    for (const juce::File& file : mDeletionList)
        if (file.existsAsFile())
            file.deleteFile();
    mDeletionList.clear();

    juce::String defaultStem;
    for (const auto& [name, map] : mConfigurations)
    {
        const juce::File file = fileFor(name, *map);
        if (file == juce::File())
            continue;
        map->saveTo(file);
        // The default is recorded by its file's name rather than its key, because load names
        // configurations after their files.
        if (map.get() == mDefault)
            defaultStem = file.getFileNameWithoutExtension();
    }

    const PropertiesFileState state = propertiesState(propertiesFile());
    // The configurations are already written by now; only the choice of default goes unrecorded.
    if (state == PropertiesFileState::inTheWay)
        return;
    // Deleted first, because the PropertiesFile constructor below would otherwise hand the
    // existing file to the parser.
    if (state == PropertiesFileState::notXml)
        propertiesFile().deleteFile();
    juce::PropertiesFile properties(propertiesFile(), propertiesOptions());
    // With no default to record, a value already in the file stays; load copes with a name that
    // matches no configuration.
    if (defaultStem.isNotEmpty())
        properties.setValue(kDefaultMapName, defaultStem);
    properties.save();
}
