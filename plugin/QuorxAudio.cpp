// Quorx: the audio callbacks, the MIDI event queue, engine access across threads, sample rate,
// block size and resume.
#include "Quorx.h"

#include "QuorxEdit.h"

#include <cmath>
#include <cstring>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define QUORX_HAS_MXCSR 1
#endif

namespace
{
constexpr int kMaxEvents = Quorx::kEventQueueSize - 1; // entry 127 is the overwrite slot
constexpr uint32_t kSettleAllOffs = 0xFFFFu; // channels whose owed all notes off go first
constexpr uint32_t kSettleKey = 1u << 16;    // the key's owed release goes first

// Flush-to-zero and denormals-are-zero for the duration of a callback.
class DenormalGuard
{
  public:
    DenormalGuard()
    {
#ifdef QUORX_HAS_MXCSR
        mSaved = _mm_getcsr();
        _mm_setcsr(mSaved | 0x8040); // FTZ | DAZ
#endif
    }
    ~DenormalGuard()
    {
#ifdef QUORX_HAS_MXCSR
        _mm_setcsr(mSaved);
#endif
    }

  private:
    unsigned int mSaved = 0;
};

// Tempo-synchronised settings re-sent when the host tempo changes: (id, program float) pairs.
struct TempoSynced
{
    int id;
    int programFloat;
};
constexpr TempoSynced kTempoSynced[] = {
    {1009, 19},       {1019, 58},       {1053, 142 + 19}, {1063, 142 + 58}, {1097, 284 + 19},
    {1107, 284 + 58}, {1141, 426 + 19}, {1151, 426 + 58}, {1185, 568 + 19}, {1195, 568 + 58},
    {1229, 710 + 19}, {1239, 710 + 58}, {1273, 852 + 19}, {1283, 852 + 58}, {1317, 994 + 19},
    {1327, 994 + 58}, {2083, 1272},     {2044, 1261}};
} // namespace

// --- Engine access ------------------------------------------------------------------------------

Quorx::EngineAccess::EngineAccess(Quorx& owner, bool raiseProcessLock) : mOwner(owner)
{
    if (mOwner.OwnsEngine())
        return;
    if (raiseProcessLock)
    {
        mOwner.ProcessLockImpl.fetch_add(1, std::memory_order_acq_rel);
        mRaised = true;
    }
    mOwner.mEngineMutex.lock();
    mOwner.mEngineOwner.store(std::this_thread::get_id(), std::memory_order_release);
    mLocked = true;
    // Messages queued before this operation apply first.
    mOwner.DrainEngineQueue(false);
}

Quorx::EngineAccess::~EngineAccess()
{
    if (mLocked)
    {
        mOwner.mEngineOwner.store(std::thread::id(), std::memory_order_release);
        mOwner.mEngineMutex.unlock();
    }
    if (mRaised)
        mOwner.ProcessLockImpl.fetch_sub(1, std::memory_order_acq_rel);
}

void Quorx::ApplyToEngine(const EngineMessage& message)
{
    if (mEngineObserver != nullptr)
        mEngineObserver->EngineMessageApplied(message.message, message.code);
    ParamQuor record = message.message;
    switch (message.code)
    {
    case kCordPatch:
        mEngine.ValideConnection(record.selector, record.which, record.position);
        break;
    case kCordFree:
        mEngine.LibereConnectionEntree(record.which, record.selector, record.position);
        break;
    default:
        mEngine.Parametrage(&record, message.code);
        break;
    }
}

void Quorx::DrainEngineQueue(bool respectNoteRing)
{
    for (;;)
    {
        if (!mHasHeldMessage)
        {
            if (!mEngineQueue.pop(mHeldMessage))
                return;
            mHasHeldMessage = true;
        }
        // A note waits for room in the engine's note ring rather than overwrite an unread one.
        if (respectNoteRing && mHeldMessage.code == kMsgNote && mEngine.NoteRingFree() <= 0)
            return;
        ApplyToEngine(mHeldMessage);
        mHasHeldMessage = false;
    }
}

void Quorx::SendEngine(const ParamQuor& message, long code)
{
    const EngineMessage entry{message, code};
    if (OwnsEngine())
    {
        ApplyToEngine(entry);
        return;
    }
    const bool onAudioThread = mAudioThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
    if ((mProcessing.load(std::memory_order_acquire) || onAudioThread) && mEngineQueue.push(entry))
        return;

    // Processing is off or the queue is full: apply here, after what is queued. The audio thread
    // never waits for the engine.
    std::unique_lock<std::mutex> lock(mEngineMutex, std::defer_lock);
    if (onAudioThread)
    {
        if (!lock.try_lock())
        {
            mDroppedMessages.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
    else
    {
        lock.lock();
    }
    mEngineOwner.store(std::this_thread::get_id(), std::memory_order_release);
    DrainEngineQueue(false);
    ApplyToEngine(entry);
    mEngineOwner.store(std::thread::id(), std::memory_order_release);
}

// --- Audio callbacks ----------------------------------------------------------------------------

void Quorx::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    Render(outputs, sampleFrames, false);
}

void Quorx::process(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    Render(outputs, sampleFrames, true);
}

void Quorx::WriteSilence(float** outputs, VstInt32 sampleFrames)
{
    if (outputs == nullptr || sampleFrames <= 0)
        return;
    for (int i = 0; i < cEffect.numOutputs; ++i)
        if (outputs[i] != nullptr)
            std::memset(outputs[i], 0, sizeof(float) * static_cast<size_t>(sampleFrames));
}

void Quorx::Render(float** outputs, VstInt32 sampleFrames, bool accumulate)
{
    mAudioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    mProcessing.store(true, std::memory_order_release);
    const DenormalGuard denormals;

    std::unique_lock<std::mutex> lock(mEngineMutex, std::try_to_lock);
    if (!lock.owns_lock())
    {
        // A whole-program operation holds the engine. Silence now; when it is a load or a rate
        // change, the next callback restarts the engine as after any interrupted callback.
        if (!accumulate)
            WriteSilence(outputs, sampleFrames);
        if (mRateChange.load() || ProcessLockImpl.load() != 0)
            mInCallback = true;
        return;
    }
    mEngineOwner.store(std::this_thread::get_id(), std::memory_order_release);
    struct OwnerReset
    {
        std::atomic<std::thread::id>& owner;
        ~OwnerReset() { owner.store(std::thread::id(), std::memory_order_release); }
    } ownerReset{mEngineOwner};

    if (mInCallback)
    {
        mEngine.PanicReStart();
        ++mPanicCount;
    }
    mInCallback = true;

    if (mRateChange.load())
    {
        if (!accumulate)
            WriteSilence(outputs, sampleFrames);
        return;
    }
    if (!mInitialised)
    {
        if (!accumulate)
            WriteSilence(outputs, sampleFrames);
        ForgetEvents();
        mInCallback = false;
        return;
    }
    if (ProcessLockImpl.load(std::memory_order_acquire) != 0)
    {
        if (!accumulate)
            WriteSilence(outputs, sampleFrames);
        return;
    }

    UpdateTempo();
    // A program change's load, made here where the engine is ours and the tree is only tried.
    if (mDeferredLoad.exchange(false, std::memory_order_acq_rel))
        LoadSelectedPreset();

    float* table[10] = {};
    for (int i = 0; i < kNbOutputs; ++i)
        table[i] = outputs != nullptr ? outputs[i] : nullptr;

    mEvtRead = 0;
    if (sampleFrames > 0 && outputs != nullptr)
    {
        int64_t position = 0;
        for (;;)
        {
            mPiecePosition = position;
            int64_t wanted = sampleFrames - position;
            DrainEngineQueue(true);
            TakeDueEvents(position);
            try
            {
                mControlManager.getClient().processMapping(this);
            }
            catch (...)
            {
            }
            int64_t further = 0;
            if (accumulate)
                mEngine.SortieEchantillonsAdd(table, position, &wanted, &further);
            else
                mEngine.SortieEchantillons(table, position, &wanted, &further);
            if (wanted <= 0)
                break;
            position += wanted;
        }
    }
    KeepUntakenEvents();
    for (int p = 0; p < kNbPositions; ++p)
        mNoteStates[p].store(mEngine.GetCarteActive(p), std::memory_order_relaxed);
    mInCallback = false;
}

void Quorx::TakeDueEvents(int64_t position)
{
    DeliverOwedReleases();
    // Strictly in queue order: an event not yet due holds back the ones behind it, and so does a
    // full note ring (the engine empties it at its next block).
    while (mEvtRead < mEvtCount && mEvtOffset[mEvtRead] <= position)
    {
        const uint32_t settle = mEvtSettle[mEvtRead];
        const int64_t needed =
            1 + __builtin_popcount(settle & kSettleAllOffs) + ((settle & kSettleKey) != 0 ? 1 : 0);
        if (mEngine.NoteRingFree() < needed)
            return;
        const int64_t index = mEvtRead++;
        const int note = static_cast<int>(mEvtData1[index]);
        const int velocity = static_cast<int>(mEvtData2[index]);
        const int channel = static_cast<int>(mEvtChannel[index]);
        for (uint32_t channels = settle & kSettleAllOffs; channels != 0; channels &= channels - 1)
            TraitEvenement(-1, 0, __builtin_ctz(channels));
        if ((settle & kSettleKey) != 0)
            TraitEvenement(note, 0, channel);
        TraitEvenement(note, velocity, channel);
        if (note >= 0 && velocity != 0)
        {
            --mQueuedOns[channel & 15][note & 127];
            --mQueuedOnCount;
            DeliverOwedReleases(); // those that waited for this note on
        }
    }
}

void Quorx::KeepUntakenEvents()
{
    // Events not taken in this buffer (held back by a full note ring, or due beyond its end) play
    // at the start of the next one instead of being lost: a lost note off would leave a note hanging.
    int64_t kept = 0;
    for (int64_t i = mEvtRead; i < mEvtCount; ++i, ++kept)
    {
        mEvtData1[kept] = mEvtData1[i];
        mEvtData2[kept] = mEvtData2[i];
        mEvtChannel[kept] = mEvtChannel[i];
        mEvtOffset[kept] = 0;
        mEvtSettle[kept] = mEvtSettle[i];
    }
    mEvtCount = kept;
    mEvtRead = 0;
    // The releases owed in this buffer are due from the next one on.
    for (int c = 0; c < 16; ++c)
        for (int half = 0; half < 2; ++half)
            mOwed.keys[c][half] |= mOwedLater.keys[c][half];
    mOwed.allOff |= mOwedLater.allOff;
    mOwedLater.Clear();
}

void Quorx::UpdateTempo()
{
    const VstTimeInfo* info = getTimeInfo(kVstTempoValid);
    if (info == nullptr || (info->flags & kVstTempoValid) == 0)
        return;
    // A host that reports no usable tempo (0, negative, not a number) plays at 120 rather than
    // stalling the synchronised LFOs, delay and arpeggiator.
    const double tempo = std::isfinite(info->tempo) && info->tempo > 0.0 ? info->tempo : kDefaultTempo;
    if (tempo == mHostTempo)
        return;
    mHostTempo = tempo;
    for (const TempoSynced& entry : kTempoSynced)
    {
        const float value = getParameterEx(entry.id, nullptr);
        if (value != 0.0f)
            setParameter(entry.id, value);
    }
}

// --- MIDI input ---------------------------------------------------------------------------------

bool Quorx::OwedReleases::Any() const
{
    uint64_t any = allOff;
    for (const auto& channel : keys)
        any |= channel[0] | channel[1];
    return any != 0;
}

void Quorx::OwedReleases::Clear()
{
    std::memset(keys, 0, sizeof(keys));
    allOff = 0;
}

bool Quorx::OwedReleases::Take(int channel, int64_t key)
{
    uint64_t& bits = keys[channel][(key >> 6) & 1];
    const uint64_t bit = uint64_t(1) << (key & 63);
    const bool owed = (bits & bit) != 0;
    bits &= ~bit;
    return owed;
}

void Quorx::QueueEvent(int64_t data1, int64_t data2, int64_t channel, int64_t offset)
{
    const int c = static_cast<int>(channel & 15);
    const int64_t key = data1 & 127;
    const bool noteOn = data1 >= 0 && data2 != 0;
    if (mEvtCount >= kMaxEvents)
    {
        // Full: a note on is dropped, a release is owed. An all notes off stands for the releases
        // of its channel owed before it.
        if (data1 < 0)
        {
            mOwed.ClearKeys(c);
            mOwedLater.ClearKeys(c);
            mOwedLater.allOff |= 1u << c;
        }
        else if (!noteOn)
        {
            mOwedLater.Owe(c, key);
        }
        return;
    }
    uint32_t settle = 0;
    if (data1 < 0)
    {
        // Queued behind every release of its channel owed so far, it settles them all.
        mOwed.ClearKeys(c);
        mOwedLater.ClearKeys(c);
        mOwed.allOff &= ~(1u << c);
        mOwedLater.allOff &= ~(1u << c);
    }
    else if (noteOn)
    {
        // The releases owed before this note on reach the engine just before it, never after: every
        // owed all notes off (it ends the notes of all channels) and the one of its key.
        settle = mOwed.allOff | mOwedLater.allOff;
        for (uint32_t channels = settle; channels != 0; channels &= channels - 1)
        {
            mOwed.ClearKeys(__builtin_ctz(channels));
            mOwedLater.ClearKeys(__builtin_ctz(channels));
        }
        mOwed.allOff = mOwedLater.allOff = 0;
        const bool keyOwed = mOwed.Take(c, key);
        if (mOwedLater.Take(c, key) || keyOwed)
            settle |= kSettleKey;
        ++mQueuedOns[c][key];
        ++mQueuedOnCount;
    }
    else
    {
        // Queued behind the owed release of its key, it stands for it.
        mOwed.Take(c, key);
        mOwedLater.Take(c, key);
    }
    const int64_t index = mEvtCount++;
    mEvtData1[index] = data1;
    mEvtData2[index] = data2;
    mEvtChannel[index] = channel;
    mEvtOffset[index] = offset < 0 ? 0 : offset;
    mEvtSettle[index] = settle;
}

void Quorx::ForgetEvents()
{
    mEvtCount = 0;
    mEvtRead = 0;
    mOwed.Clear();
    mOwedLater.Clear();
    std::memset(mQueuedOns, 0, sizeof(mQueuedOns));
    mQueuedOnCount = 0;
}

void Quorx::DeliverOwedReleases()
{
    if (!mOwed.Any())
        return;
    for (int c = 0; c < 16; ++c)
    {
        // An all notes off ends the notes of every channel: it waits for all the note ons queued
        // ahead of it. (Note ons queued after it took it along.)
        if (((mOwed.allOff >> c) & 1u) != 0 && mQueuedOnCount == 0)
        {
            if (mEngine.NoteRingFree() <= 0)
                return;
            mOwed.allOff &= ~(1u << c);
            TraitEvenement(-1, 0, c);
        }
        for (int half = 0; half < 2; ++half)
        {
            for (uint64_t bits = mOwed.keys[c][half]; bits != 0; bits &= bits - 1)
            {
                const int key = 64 * half + __builtin_ctzll(bits);
                if (mQueuedOns[c][key] != 0)
                    continue; // its note on still waits in the queue
                if (mEngine.NoteRingFree() <= 0)
                    return;
                mOwed.Take(c, key);
                TraitEvenement(key, 0, c);
            }
        }
    }
}

VstInt32 Quorx::processEvents(VstEvents* events)
{
    if (events == nullptr)
        return 1;
    mAudioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);

    // Engine messages of this buffer apply at once when the engine is free, else they wait in the
    // queue for the callback.
    std::unique_lock<std::mutex> lock(mEngineMutex, std::defer_lock);
    if (!OwnsEngine() && lock.try_lock())
        mEngineOwner.store(std::this_thread::get_id(), std::memory_order_release);

    VstEvent* const* list = events->events; // numEvents entries, past the declared length
    for (VstInt32 i = 0; i < events->numEvents; ++i)
    {
        const VstEvent* event = list[i];
        if (event == nullptr || event->type != kVstMidiType)
            continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        const int status = static_cast<uint8_t>(midi->midiData[0]);
        const int d1 = static_cast<uint8_t>(midi->midiData[1]) & 0x7F;
        const int d2 = static_cast<uint8_t>(midi->midiData[2]) & 0x7F;
        const int channel = status & 0x0F;
        const int64_t offset = midi->deltaFrames;

        switch (status & 0xF0)
        {
        case 0x80:
            QueueEvent(d1, 0, channel, offset);
            break;
        case 0x90:
            QueueEvent(d1, d2, channel, offset); // velocity 0 is a note off
            break;
        case 0xA0:
        {
            ParamQuor record{};
            record.note = d1;
            record.pressure = static_cast<float>(d2) / 127.0f;
            SendEngine(record, kMsgPressure);
            break;
        }
        case 0xB0:
            if (mControlManager.getNRPNHandler().handleNRPNCtrlMessage(d1, d2))
                break;
            if (d1 >= 123)
            {
                QueueEvent(-1, 0, channel, offset); // all notes off
            }
            else if (d1 == 1)
            {
                setParameter(ParamIds::kModWheel, static_cast<float>(d2) / 127.0f);
                ProgrammationControler(1, d2);
            }
            else if (d1 == 4 || d1 == 11)
            {
                setParameter(ParamIds::kExpression, static_cast<float>(d2) / 127.0f);
                ProgrammationControler(d1, d2);
            }
            else
            {
                ProgrammationControler(d1, d2);
            }
            break;
        case 0xC0:
        {
            mLoadPending = true;
            const int64_t count = mNbPresets;
            // An empty sub-bank has no preset to choose: the selection stays at the first.
            const float q = count > 0 ? static_cast<float>(d1) / static_cast<float>(count) : 0.0f;
            if (getParameter(ParamIds::kPresetSelection) != q)
            {
                setParameter(ParamIds::kPresetSelection, d1 >= count ? SelectionValue(count - 1, count) : q);
                if (auto* edit = dynamic_cast<IQuorxEdit*>(editor))
                    edit->programChanged();
            }
            // The selection parameter took the request, or there was nothing to load: a later
            // selection change from elsewhere must not load.
            mLoadPending = false;
            break;
        }
        case 0xD0:
        {
            ParamQuor record{};
            record.note = -1;
            record.pressure = static_cast<float>(d1) / 127.0f;
            SendEngine(record, kMsgPressure);
            break;
        }
        case 0xE0:
            setParameter(ParamIds::kPitchBend, static_cast<float>(d2 * 128 + d1) / 16384.0f);
            break;
        default:
            continue; // system messages are not MIDI activity of the instrument
        }
        mMidiActivity.store(1, std::memory_order_relaxed);
    }

    if (lock.owns_lock())
        mEngineOwner.store(std::thread::id(), std::memory_order_release);
    return 1;
}

void Quorx::ProgrammationControler(int64_t controller, int64_t value)
{
    auto select = [this](int id, int64_t index, int64_t count)
    {
        // Selector 0 (index -1) and empty lists map to the first entry.
        if (index < 0)
            index = 0;
        const float q = SelectionValue(index, count);
        if (getParameter(id) == q)
            return;
        setParameter(id, index >= count ? SelectionValue(count - 1, count) : q);
        if (auto* edit = dynamic_cast<IQuorxEdit*>(editor))
            edit->programChanged();
    };

    switch (controller)
    {
    case 0:
        select(ParamIds::kBankSelection, value - 1, mNbBanks);
        break;
    case 32:
        select(ParamIds::kSubBankSelection, value, mNbSubBanks);
        break;
    case 64:
    {
        ParamQuor record{};
        record.selector = value > 63 ? 1 : 0;
        SendEngine(record, kMsgSustainPedal);
        break;
    }
    default:
    {
        const ControlMap::Type type =
            controller < ControlMap::kNRPNBase ? ControlMap::kTypeController : ControlMap::kTypeNRPN;
        const float normalised = static_cast<float>(value) / 127.0f;
        ControlMapClient& client = mControlManager.getClient();
        try
        {
            if (client.learnMode.load(std::memory_order_relaxed))
                client.learn(type, static_cast<int>(controller), normalised);
            client.processControl(type, static_cast<int>(controller), normalised);
        }
        catch (...)
        {
        }
        break;
    }
    }
}

void Quorx::TraitEvenement(int note, int velocity, int channel)
{
    ParamQuor record{};
    record.channel = channel;
    record.note = note;
    record.velocity = velocity;
    record.selector = velocity != 0 ? kNoteOnSelector : kNoteOffSelector;
    SendEngine(record, kMsgNote);
    if (auto* edit = dynamic_cast<IQuorxEdit*>(editor))
    {
        if (velocity != 0)
            edit->sendNoteOn(note);
        else
            edit->sendNoteOff(note);
    }
}

void Quorx::receivedNRPN(int number, int value)
{
    ProgrammationControler(number + ControlMap::kNRPNBase, value);
}

void Quorx::receivedPitchBendRange(int semitones)
{
    if (semitones > 24)
    {
        setParameter(ParamIds::kBendRange, 1.0f);
        setParameter(ParamIds::kBendRangeSwitch, 1.0f);
    }
    else
    {
        setParameter(ParamIds::kBendRange, static_cast<float>(semitones) / 24.0f);
        setParameter(ParamIds::kBendRangeSwitch, semitones >= 1 ? 1.0f : 0.0f);
    }
}

void Quorx::handleControl(int id, float value)
{
    setParameter(id, value);
}

// --- Set-up -------------------------------------------------------------------------------------

void Quorx::initProcess()
{
    EngineAccess access(*this, false);
    mSampleRate = kDefaultSampleRate;
    mParamQuor = ParamQuor{};
    mParamQuor.sampleRate = mSampleRate; // the engine builds its banks at this rate
    mParamQuor.count = mChannelCount;
    mEngine.Init(&mParamQuor);
    ParamQuor record{};
    record.sampleRate = kDefaultSampleRate;
    ApplyToEngine({record, kMsgSampleRate});
    mInitialised = true;
    ForgetEvents();
    std::memset(mEvtData1, 0, sizeof(mEvtData1));
    std::memset(mEvtData2, 0, sizeof(mEvtData2));
    std::memset(mEvtChannel, 0, sizeof(mEvtChannel));
    std::memset(mEvtOffset, 0, sizeof(mEvtOffset));
    std::memset(mEvtSettle, 0, sizeof(mEvtSettle));
    for (int v = 0; v < 8; ++v)
    {
        mAppliedPatch[v] = -1;
        mConnectionCount[v] = 0;
    }
    ResetParameterState();
    mHostTempo = kDefaultTempo;
    mInCallback = false;
    mMidiActivity = 0;
}

void Quorx::setSampleRate(float sampleRate)
{
    mRateChange = true;
    {
        EngineAccess access(*this, false);
        AudioEffectX::setSampleRate(sampleRate);
        mSampleRate = sampleRate;
        ParamQuor record{};
        record.sampleRate = sampleRate;
        SendEngine(record, kMsgSampleRate);
    }
    mRateChange = false;
}

void Quorx::setBlockSize(VstInt32 blockSize)
{
    AudioEffectX::setBlockSize(blockSize);
    mBlockSizeCopy = blockSize;
}

void Quorx::resume()
{
    mProcessing.store(true, std::memory_order_release);
    wantEvents(1);
}

void Quorx::suspend()
{
    mProcessing.store(false, std::memory_order_release);
}
