// ControlMapClient: try-locked audio-thread operations, the learn state and queue, configuration
// choice and the learn menu's operations.
#include "ControlMapClient.h"

#include <algorithm>

namespace
{
// Every client of the process, guarded by gControlMapClientMutex: a removal moves every client
// that had the removed configuration to the default.
std::vector<ControlMapClient*>& registeredClients()
{
    // As a function-local static the list is built at the first call, so a client created during
    // static initialisation finds it ready. The reference is good only while the caller holds
    // gControlMapClientMutex.
    static std::vector<ControlMapClient*> clients;
    return clients;
}
} // namespace

// The client takes its share of the process-wide repository but chooses no configuration: mCurrent
// stays null until a load, and until then the audio-thread operations return at their first check.
ControlMapClient::ControlMapClient() : mRepository(RefCountedSingleton<ControlMapRepository>::getInstance())
{
    const juce::ScopedLock lock(gControlMapClientMutex);
    registeredClients().push_back(this);
}

// Leaving the list under the lock keeps another client's remove() from calling setCurrent on a
// destroyed object. mRepository is a member, so it is released after this body has let go of the
// lock; a final save by the repository therefore does not run under it.
ControlMapClient::~ControlMapClient()
{
    const juce::ScopedLock lock(gControlMapClientMutex);
    auto& clients = registeredClients();
    clients.erase(std::remove(clients.begin(), clients.end(), this), clients.end());
    mCurrent.store(nullptr, std::memory_order_release);
}

// The caller holds the client lock, as load and remove do, so the audio thread cannot see the new
// configuration together with the old smoothing state. remove also calls this on other clients.
// Null is accepted and leaves the client without a configuration.
void ControlMapClient::setCurrent(ControlMap* map)
{
    mAssignments.discard(); // requests learnt for the previous configuration
    mCurrent.store(map, std::memory_order_release);
    if (map != nullptr)
        mSmoothing.load(map);
    else
        mSmoothing.clearAll();
}

// --- Audio thread ---------------------------------------------------------------------------------

void ControlMapClient::processControl(Type type, int control, float value)
{
    // This check without the lock is only a cheap way out for an instance that has no
    // configuration; the pointer it reads is not used.
    if (getCurrent() == nullptr)
        return;
    // The audio thread must not wait for a GUI thread, so a busy lock costs this one control value
    // and the next message brings a newer one.
    const juce::ScopedTryLock tryLock(gControlMapClientMutex);
    if (!tryLock.isLocked())
        return;
    // Read again under the lock: only then can no other thread switch or remove it.
    if (ControlMap* map = getCurrent())
        map->processControl(&mSmoothing, type, control, value);
}

// Runs on the audio thread and only queues; the entry itself is made later by
// handleAssignmentRequest. While a knob sends control 7 many times, the first message queues a
// request and records 7 as learnt, and the following ones stop at the comparison with
// mLearntControlId.
void ControlMapClient::learn(Type type, int control, float value)
{
    if (getCurrent() == nullptr)
        return;
    const juce::ScopedTryLock tryLock(gControlMapClientMutex);
    if (!tryLock.isLocked())
        return;
    ControlMap* map = getCurrent();
    if (map == nullptr)
        return;
    // Relaxed order is enough: setLearntParameter writes the parameter and the learnt control
    // under the client lock held here, so the two belong together.
    const int parameter = mLearntParameter.load(std::memory_order_relaxed);
    if (!learnMode.load(std::memory_order_relaxed) || parameter < 0 || control == mLearntControlId)
        return;
    // hasEntry reads the configuration's index, which other instances change under this lock.
    const juce::ScopedTryLock mapLock(gControlMapMutex);
    // The map lock is taken inside the client lock; code that needs both must keep that order or
    // risk a deadlock. A control that already has an entry for the parameter is left alone, and
    // the learnt control does not change either.
    if (!mapLock.isLocked() || map->hasEntry(type, control, parameter))
        return;
    // A request dropped by a full queue is not recorded as learnt: the next message retries.
    if (mAssignments.push(ControlMap::AssignmentRequest{type, control, parameter, value}))
    {
        // These two are plain fields because their readers and writers hold the client lock. They
        // are set when the request is queued, so they can name a control whose entry is not in the
        // configuration yet.
        mLearntControlId = control;
        mLearntControlType = type;
    }
}

void ControlMapClient::processMapping(ControlMapHandler* handler)
{
    if (getCurrent() == nullptr)
        return;
    // A skipped step leaves the smoothing state where it was, and the next call goes on from
    // there.
    const juce::ScopedTryLock tryLock(gControlMapClientMutex);
    if (!tryLock.isLocked() || getCurrent() == nullptr)
        return;
    mSmoothing.processMapping(handler);
}

// --- GUI and host threads -------------------------------------------------------------------------

void ControlMapClient::handleAssignmentRequest()
{
    if (getCurrent() == nullptr)
        return;
    // This side may wait for the lock. While it is held the audio thread's try-locks fail, so the
    // work done under it should stay short.
    const juce::ScopedLock lock(gControlMapClientMutex);
    ControlMap* map = getCurrent();
    if (map == nullptr)
        return;
    ControlMap::AssignmentRequest request;
    // learn pushes only under the same lock, so nothing is added while this loop runs and it ends
    // once the pending requests are applied. They go to the configuration current now, which is
    // why setCurrent has to discard older ones.
    while (mAssignments.pop(request))
        map->applyAssignment(&mSmoothing, request);
}

// Without a configuration the call changes nothing, and the previous learnt parameter stays.
void ControlMapClient::setLearntParameter(int parameter)
{
    if (getCurrent() == nullptr)
        return;
    const juce::ScopedLock lock(gControlMapClientMutex);
    ControlMap* map = getCurrent();
    if (map == nullptr)
        return;
    mLearntParameter.store(parameter, std::memory_order_relaxed);
    // Starting from the control the parameter already has makes learn ignore further messages of
    // that control, and lets getMin() and setMin act on the existing entry at once.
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

float ControlMapClient::getMin(Type type, int control, int parameter) const
{
    const juce::ScopedLock lock(gControlMapClientMutex);
    const ControlMap* map = getCurrent();
    // An incomplete key is not looked up. After clear, for example, the learnt control is -1, so
    // getMin() ends at mDefaultMin.
    if (map != nullptr && type != ControlMap::kTypeNone && control >= 0 && parameter >= 0)
        return map->getMin(type, control, parameter);
    return mDefaultMin;
}

float ControlMapClient::getMax(Type type, int control, int parameter) const
{
    const juce::ScopedLock lock(gControlMapClientMutex);
    const ControlMap* map = getCurrent();
    if (map != nullptr && type != ControlMap::kTypeNone && control >= 0 && parameter >= 0)
        return map->getMax(type, control, parameter);
    return mDefaultMax;
}

float ControlMapClient::getMin() const
{
    // Held across the reads of the learnt type, control and parameter so that they come from one
    // state. The called overload locks again, which works because juce::CriticalSection is
    // re-entrant.
    const juce::ScopedLock lock(gControlMapClientMutex);
    return getMin(mLearntControlType, mLearntControlId, getLearntParameter());
}

float ControlMapClient::getMax() const
{
    const juce::ScopedLock lock(gControlMapClientMutex);
    return getMax(mLearntControlType, mLearntControlId, getLearntParameter());
}

int ControlMapClient::getLearntControlId() const
{
    const juce::ScopedLock lock(gControlMapClientMutex);
    return mLearntControlId;
}

ControlMap::Type ControlMapClient::getLearntControlType() const
{
    const juce::ScopedLock lock(gControlMapClientMutex);
    return mLearntControlType;
}

// With a learnt control the value goes into the shared configuration; without one it is kept in
// this client's mDefaultMin, which getMin falls back to. setMax works the same way.
void ControlMapClient::setMin(float value)
{
    if (getCurrent() == nullptr)
        return;
    const juce::ScopedLock lock(gControlMapClientMutex);
    ControlMap* map = getCurrent();
    if (map != nullptr && mLearntControlType != ControlMap::kTypeNone && mLearntControlId >= 0)
        map->setMin(mLearntControlType, mLearntControlId, getLearntParameter(), value);
    else
        mDefaultMin = value;
}

void ControlMapClient::setMax(float value)
{
    if (getCurrent() == nullptr)
        return;
    const juce::ScopedLock lock(gControlMapClientMutex);
    ControlMap* map = getCurrent();
    if (map != nullptr && mLearntControlType != ControlMap::kTypeNone && mLearntControlId >= 0)
        map->setMax(mLearntControlType, mLearntControlId, getLearntParameter(), value);
    else
        mDefaultMax = value;
}

// Binds at once, without the learn queue. The control becomes the learnt one, but mLearntParameter
// is left as it was.
void ControlMapClient::assign(Type type, int control, int parameter)
{
    if (getCurrent() == nullptr)
        return;
    const juce::ScopedLock lock(gControlMapClientMutex);
    ControlMap* map = getCurrent();
    if (map == nullptr)
        return;
    map->addEntry(type, control, parameter);
    mLearntControlId = control;
    mLearntControlType = type;
    // The smoothing state keeps its own record of parameters, so a change to the configuration's
    // entries has to be passed on to it here, as clear does for a removal.
    mSmoothing.insert(parameter);
}

void ControlMapClient::clear(int parameter)
{
    if (getCurrent() == nullptr)
        return;
    const juce::ScopedLock lock(gControlMapClientMutex);
    ControlMap* map = getCurrent();
    if (map == nullptr)
        return;
    map->removeParameter(parameter);
    // Forgetting the learnt control lets learn queue the same control again; otherwise its
    // comparison with mLearntControlId would reject it.
    mLearntControlId = -1;
    mLearntControlType = ControlMap::kTypeNone;
    mSmoothing.clear(parameter);
}

void ControlMapClient::load(const juce::String& name)
{
    if (!mRepository)
        return;
    const juce::ScopedLock lock(gControlMapClientMutex);
    // get gives the shared empty configuration for an unknown name, so the current pointer is not
    // null after this.
    setCurrent(mRepository->get(name));
}

void ControlMapClient::load(int id)
{
    if (!mRepository)
        return;
    const juce::ScopedLock lock(gControlMapClientMutex);
    // The lock spans the lookup and the switch, so no client can remove the configuration in
    // between. An id that no configuration has gives an empty name, which the repository does not
    // store, and so ends at the shared empty configuration.
    load(mRepository->getConfigName(id));
}

ControlMap* ControlMapClient::getDefault() const
{
    return mRepository ? mRepository->getDefault() : nullptr;
}

ControlMap* ControlMapClient::getControlMap(const juce::String& name) const
{
    return mRepository ? mRepository->get(name) : ControlMapRepository::getEmptyMap();
}

std::vector<juce::String> ControlMapClient::getConfigNames() const
{
    return mRepository ? mRepository->getConfigNames() : std::vector<juce::String>();
}

int ControlMapClient::getConfigCount() const
{
    return mRepository ? mRepository->getConfigCount() : 0;
}

int ControlMapClient::getCurrentId() const
{
    const ControlMap* map = getCurrent();
    // The shared empty configuration also has id -1, so -1 does not prove that the pointer is
    // null.
    return map == nullptr ? -1 : map->getId();
}

bool ControlMapClient::isCurrent(const ControlMap* map) const
{
    const ControlMap* current = getCurrent();
    // Configurations are compared by id, not by address.
    return current != nullptr && map != nullptr && current->getId() == map->getId();
}

// --- Learn menu -----------------------------------------------------------------------------------

void ControlMapClient::create(const juce::String& name)
{
    if (!mRepository)
        return;
    const juce::ScopedLock lock(gControlMapClientMutex);
    // An existing configuration is reused with its id. For a new one add ends the reservation made
    // by takeAvailableId; if add throws for an invalid name, load is not reached and the current
    // configuration stays.
    if (!mRepository->exists(name))
        mRepository->add(name, ControlMap(mRepository->takeAvailableId(), name));
    load(name);
    if (ControlMap* map = getCurrent())
    {
        map->clear();
        // load(name) filled the smoothing state from the entries that were there before clear, so
        // it must be loaded again from the emptied configuration.
        mSmoothing.load(map);
    }
}

void ControlMapClient::duplicate(const juce::String& name)
{
    if (!mRepository)
        return;
    const juce::ScopedLock lock(gControlMapClientMutex);
    const ControlMap* source = getCurrent();
    ControlMap copy(source != nullptr ? *source : *ControlMapRepository::getEmptyMap());
    // The copy carries the source's id and name, and both must be replaced before it is stored. If
    // add then throws, the reserved id is given back and the current configuration stays.
    copy.setId(mRepository->takeAvailableId());
    copy.setName(name);
    mRepository->add(name, copy);
    load(name);
}

void ControlMapClient::remove()
{
    if (getCurrent() == nullptr || !mRepository)
        return;
    const juce::ScopedLock lock(gControlMapClientMutex);
    ControlMap* removed = getCurrent();
    if (removed == nullptr)
        return;
    // Throws ControlMapNotFound when the shared empty configuration is current, since that one is
    // not stored; no client has been switched at that point.
    mRepository->remove(removed->getName());
    // Asked for after the removal, because removing the default moves it to another configuration.
    // It is null when the last one has gone, and the clients are then left without a
    // configuration.
    ControlMap* fallback = mRepository->getDefault();
    // Every instance holds this lock while its audio thread uses its configuration, so none is
    // inside the removed one now.
    for (ControlMapClient* client : registeredClients())
        if (client->getCurrent() == removed)
            client->setCurrent(fallback);
}
