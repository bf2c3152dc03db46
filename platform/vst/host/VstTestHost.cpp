// VstTestHost: module loading, the host callback with its record, and the render helpers.
#include "VstTestHost.h"

#include <dlfcn.h>
#include <elf.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
// Loading is serialised: the plug-in calls back during its entry with an AEffect that does not
// carry our pointer yet, and this is how the callback finds the host that is loading.
std::mutex& loadMutex()
{
    // A function-local static is built on first use, with thread-safe initialisation, and is
    // shared by every host object in the process.
    static std::mutex m;
    return m;
}
// Non-null only while load() is inside a plug-in's entry point. It is written under loadMutex()
// but read without it, because hostCallback() runs on the thread that already holds that lock;
// hence the atomic.
std::atomic<VstTestHost*> loadingHost{nullptr};
std::atomic<VstTestHost*> lastHost{nullptr}; // for plug-ins that call back with a null AEffect

// Fill pattern for getString(). It must not be 0, or an untouched buffer would look like a
// terminated empty string.
constexpr unsigned char kSentinel = 0xA5;

// A plug-in's text buffer, read up to a terminator but never past limit bytes.
std::string readBounded(const void* ptr, std::size_t limit)
{
    // A null buffer reads as an empty string, so answer() can pass on the plug-in's pointer
    // unchecked.
    if (!ptr)
        return {};
    const char* s = static_cast<const char*>(ptr);
    std::size_t n = 0;
    // The limit is tested before the byte is read, so s[limit] is not touched. With limit 64 and
    // no terminator the result has 64 characters.
    while (n < limit && s[n])
        ++n;
    return std::string(s, n);
}

// For these opcodes ptr is a buffer to be filled, not text sent by the plug-in, so answer()
// records its old content separately.
bool isStringAnswerOpcode(VstInt32 opcode)
{
    return opcode == audioMasterGetVendorString || opcode == audioMasterGetProductString;
}
} // namespace

VstTestHost::VstTestHost() : VstTestHost(Config{}) {}

VstTestHost::VstTestHost(Config config) : config_(std::move(config))
{
    // record() stops at the same cap, so calls_ does not have to reallocate while a plug-in is
    // rendering. It reads config_ because config has been moved from.
    calls_.reserve(config_.maxRecordedCalls);
}

VstTestHost::~VstTestHost()
{
    // Comes first, because closing the effect can still call back into this host and needs its
    // members alive.
    unload();
    VstTestHost* self = this;
    // Clears the fallback only if it still names this host; a host loaded later keeps its place.
    // On a mismatch the exchange writes the current value into its first argument, hence the local
    // copy of this.
    lastHost.compare_exchange_strong(self, nullptr);
}

// Opens the module, finds the entry, calls it and checks the result. effect_ is set only at the
// end, so after a failure dispatcher() answers 0 and the render calls do nothing. Success leaves
// the effect created but not opened: open() is a separate step for the caller.
bool VstTestHost::load(const std::string& path, std::string* error, const char* entryName)
{
    auto fail = [&](const std::string& why)
    {
        if (error)
            *error = why;
        return false;
    };
    // Runs before the new path is tried, so the previous plug-in is gone even if this load fails.
    unload();

    // RTLD_NOW resolves the function symbols here, so a missing one fails the load instead of a
    // later call. RTLD_LOCAL keeps the module's symbols out of the lookup for modules loaded
    // afterwards, as plug-ins export the same entry names.
    module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module_)
    {
        // dlerror() clears its message when read, so it is called once and the pointer kept.
        const char* why = dlerror();
        return fail(std::string("dlopen failed: ") + (why ? why : "unknown"));
    }

    using Entry = AEffect* (*)(audioMasterCallback);
    Entry entry = nullptr;
    // Tried in this order, and the first one found wins.
    const char* names[] = {"VSTPluginMain", "main_macho"};
    if (entryName)
    {
        // An explicit name is the sole candidate: if it is missing, the default names are not
        // tried.
        entry = reinterpret_cast<Entry>(dlsym(module_, entryName));
        entryUsed_ = entryName;
    }
    else
        for (const char* name : names)
            if ((entry = reinterpret_cast<Entry>(dlsym(module_, name))) != nullptr)
            {
                entryUsed_ = name;
                break;
            }
    if (!entry)
    {
        dlclose(module_);
        module_ = nullptr;
        // An explicit name was stored before its lookup was checked, so it has to be removed
        // again.
        entryUsed_.clear();
        return fail("no entry point in " + path);
    }

    AEffect* created = nullptr;
    {
        std::lock_guard<std::mutex> lock(loadMutex());
        loadingHost.store(this);
        created = entry(&VstTestHost::hostCallback);
        // From here on callbacks with this effect find the host through resvd1. It must be set
        // before loadingHost is cleared, or a callback in between could end up at lastHost, which
        // may be another host.
        if (created)
            created->resvd1 = reinterpret_cast<VstIntPtr>(this);
        loadingHost.store(nullptr);
    }
    if (!created)
    {
        // With no effect there is nothing to send effClose to, so closing the module is enough.
        dlclose(module_);
        module_ = nullptr;
        return fail("the entry point returned no effect");
    }
    if (created->magic != kEffectMagic)
    {
        // Not an AEffect we may call into: leave it alone.
        dlclose(module_);
        module_ = nullptr;
        return fail("the effect's magic is wrong");
    }
    effect_ = created;
    // The host that loaded successfully last takes the callbacks that carry no usable effect
    // pointer.
    lastHost.store(this);
    return true;
}

void VstTestHost::unload()
{
    // The effect must be closed while its code is still mapped; after dlclose() its dispatcher
    // would point into unmapped memory. Both steps check their member, so a second unload() does
    // nothing.
    if (effect_)
        close();
    if (module_)
    {
        dlclose(module_);
        module_ = nullptr;
    }
}

VstIntPtr VstTestHost::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Without an effect the answer is 0, which a caller cannot tell from a plug-in that answers 0
    // itself.
    if (!effect_ || !effect_->dispatcher)
        return 0;
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

void VstTestHost::open()
{
    dispatcher(effOpen);
}

void VstTestHost::close()
{
    if (!effect_)
        return;
    AEffect* e = effect_;
    effect_ = nullptr; // the plug-in deletes its record
    // Called through the saved pointer, because dispatcher() would now see a null effect_ and drop
    // the opcode. Callbacks made while closing still reach this host through resvd1.
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
}

void VstTestHost::setSampleRate(float rate)
{
    // Stored before the plug-in is told, so a plug-in that asks for the rate while handling the
    // opcode gets the new one. The rate travels in opt, whereas the block size travels in value.
    sampleRate_ = rate;
    dispatcher(effSetSampleRate, 0, 0, nullptr, rate);
}

void VstTestHost::setBlockSize(VstInt32 frames)
{
    // This is the size reported to the plug-in. The buffers follow the frame count of each render
    // call instead, so a render may use a different length.
    blockSize_ = frames;
    dispatcher(effSetBlockSize, 0, frames);
}

void VstTestHost::resume()
{
    // The same opcode serves both directions: value 1 switches processing on and 0, in suspend(),
    // switches it off.
    dispatcher(effMainsChanged, 0, 1);
}
void VstTestHost::suspend()
{
    dispatcher(effMainsChanged, 0, 0);
}

VstTestHost::MidiMessage VstTestHost::noteOn(VstInt32 delta, int channel, int note, int velocity)
{
    MidiMessage m;
    m.deltaFrames = delta;
    // The channel counts from 0 and sits in the low four bits: channel 2, note 60, velocity 100
    // gives 92 3C 64 in hex. The masks wrap instead of clamping, so channel 16 becomes 0 and note
    // 128 becomes 0. By MIDI convention velocity 0 acts as a note-off.
    m.bytes[0] = static_cast<std::uint8_t>(0x90 | (channel & 0x0F));
    m.bytes[1] = static_cast<std::uint8_t>(note & 0x7F);
    m.bytes[2] = static_cast<std::uint8_t>(velocity & 0x7F);
    return m;
}

VstTestHost::MidiMessage VstTestHost::noteOff(VstInt32 delta, int channel, int note)
{
    MidiMessage m;
    m.deltaFrames = delta;
    // Uses a true note-off status, so channel 1 gives 81 hex; the third byte, the release
    // velocity, is fixed at 0.
    m.bytes[0] = static_cast<std::uint8_t>(0x80 | (channel & 0x0F));
    m.bytes[1] = static_cast<std::uint8_t>(note & 0x7F);
    m.bytes[2] = 0;
    return m;
}

VstTestHost::MidiMessage VstTestHost::controller(VstInt32 delta, int channel, int number, int value)
{
    MidiMessage m;
    m.deltaFrames = delta;
    // Controller 7 with value 127 on channel 0 gives B0 07 7F in hex.
    m.bytes[0] = static_cast<std::uint8_t>(0xB0 | (channel & 0x0F));
    m.bytes[1] = static_cast<std::uint8_t>(number & 0x7F);
    m.bytes[2] = static_cast<std::uint8_t>(value & 0x7F);
    return m;
}

namespace
{
// Builds a VstEvents block for count events in storage (8-byte words) and returns its pointer array.
VstEvents* buildEventsBlock(std::vector<std::uint64_t>& storage, std::size_t count)
{
    // The maximum keeps room for the complete declared struct when there are fewer than two
    // events. With 8-byte pointers and the array at offset 16, five events need 16 + 5 * 8 = 56
    // bytes, while none still gets 32.
    const std::size_t bytes =
        std::max(sizeof(VstEvents), offsetof(VstEvents, events) + count * sizeof(VstEvent*));
    // Rounds up to whole words, so 56 bytes take 7. Word storage gives the alignment that the
    // pointers need, and the zero fill leaves the slots null until the caller sets them.
    storage.assign((bytes + 7) / 8, 0);
    VstEvents* events = reinterpret_cast<VstEvents*>(storage.data());
    events->numEvents = static_cast<VstInt32>(count);
    events->reserved = 0;
    return events;
}
} // namespace

VstIntPtr VstTestHost::sendMidi(const std::vector<MidiMessage>& messages)
{
    // Sized once, before addresses are taken, since a later reallocation would leave the slots
    // dangling. Being a member, the events stay alive after the call until the next sendMidi(). An
    // empty list still sends a block with a count of 0.
    midiEvents_.assign(messages.size(), VstMidiEvent{});
    VstEvents* events = buildEventsBlock(eventsBlock_, messages.size());
    VstEvent** slots = &events->events[0]; // the array runs past its declared two entries
    for (std::size_t i = 0; i < messages.size(); ++i)
    {
        VstMidiEvent& e = midiEvents_[i];
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.deltaFrames = messages[i].deltaFrames;
        // The message fills three bytes; the rest of the event stays zero from the
        // value-initialisation above.
        for (int b = 0; b < 3; ++b)
            e.midiData[b] = static_cast<char>(messages[i].bytes[b]);
        slots[i] = reinterpret_cast<VstEvent*>(&e);
    }
    return dispatcher(effProcessEvents, 0, 0, events);
}

VstIntPtr VstTestHost::sendSysex(VstInt32 deltaFrames, const std::vector<std::uint8_t>& dump)
{
    // Copied so that the plug-in gets writable memory that outlives the argument. The bytes go out
    // as given: no start or end marker is added.
    sysexDump_.assign(dump.begin(), dump.end());
    sysexEvent_ = VstMidiSysexEvent{};
    sysexEvent_.type = kVstSysExType;
    sysexEvent_.byteSize = sizeof(VstMidiSysexEvent);
    sysexEvent_.deltaFrames = deltaFrames;
    sysexEvent_.dumpBytes = static_cast<VstInt32>(sysexDump_.size());
    sysexEvent_.sysexDump = sysexDump_.data();
    // Shares eventsBlock_ with sendMidi(), so the block of the previous send is overwritten.
    VstEvents* events = buildEventsBlock(eventsBlock_, 1);
    events->events[0] = reinterpret_cast<VstEvent*>(&sysexEvent_);
    return dispatcher(effProcessEvents, 0, 0, events);
}

void VstTestHost::ensureBuffers(VstInt32 frames)
{
    // At least one frame, so that a channel's data() is a real address even for a render of 0
    // frames.
    const std::size_t n = static_cast<std::size_t>(std::max<VstInt32>(frames, 1));
    const std::size_t ins = effect_ ? static_cast<std::size_t>(std::max(effect_->numInputs, 0)) : 0;
    const std::size_t outs = effect_ ? static_cast<std::size_t>(std::max(effect_->numOutputs, 0)) : 0;
    auto grow = [n](auto& buffers, std::size_t channels, auto& pointers)
    {
        // The channel count grows but does not shrink: after a stereo plug-in, a mono one still
        // finds two buffers here.
        if (buffers.size() < channels)
            buffers.resize(channels);
        // Growing keeps the samples already there and adds zeros, so input written before a render
        // survives this call.
        for (auto& b : buffers)
            if (b.size() < n)
                b.resize(n, 0);
        // Rebuilt on each call because a resize may have moved the samples. One null entry remains
        // when there are no channels, so the plug-in receives a valid array pointer.
        pointers.assign(std::max<std::size_t>(buffers.size(), 1), nullptr);
        for (std::size_t c = 0; c < buffers.size(); ++c)
            pointers[c] = buffers[c].data();
    };
    grow(inputs_, ins, inPtrs_);
    grow(outputs_, outs, outPtrs_);
    // The double buffers are separate storage: samples written to the float inputs are not
    // converted into them.
    grow(inputsD_, ins, inPtrsD_);
    grow(outputsD_, outs, outPtrsD_);
}

void VstTestHost::prepareBuffers(VstInt32 maxFrames)
{
    // Call it after load(), which supplies the channel counts. It makes input() return buffers to
    // fill before the first render, and moves the allocation out of the render for blocks up to
    // maxFrames.
    ensureBuffers(maxFrames);
}

void VstTestHost::processReplacing(VstInt32 frames)
{
    // A refused call leaves lastFrames_ alone, so the measuring methods keep describing the render
    // before it.
    if (!effect_ || !effect_->processReplacing || frames < 0)
        return;
    ensureBuffers(frames);
    // A known value in the outputs exposes a plug-in that adds to them or skips frames: what it
    // does not write keeps the prefill. Samples beyond frames are left as they were.
    for (auto& b : outputs_)
        std::fill(b.begin(), b.begin() + frames, replacingPrefill);
    // Raised just around the plug-in call; answer() turns it into the process level.
    inProcess_.store(true);
    effect_->processReplacing(effect_, inPtrs_.data(), outPtrs_.data(), frames);
    inProcess_.store(false);
    // Tells outputRms(), outputPeak() and outputsFinite() how many samples to read and, with
    // lastWasDouble_, from which set of buffers.
    lastFrames_ = frames;
    lastWasDouble_ = false;
    // Advanced after the call, so a time request made during the block gets the position of its
    // first sample.
    samplePos_ += frames;
}

void VstTestHost::process(VstInt32 frames)
{
    if (!effect_ || !effect_->process || frames < 0)
        return;
    ensureBuffers(frames);
    // The accumulating call adds to what is in the buffer, so a plug-in output of 0.25 is expected
    // as accumulateBase + 0.25.
    for (auto& b : outputs_)
        std::fill(b.begin(), b.begin() + frames, accumulateBase);
    inProcess_.store(true);
    effect_->process(effect_, inPtrs_.data(), outPtrs_.data(), frames);
    inProcess_.store(false);
    lastFrames_ = frames;
    lastWasDouble_ = false;
    samplePos_ += frames;
}

void VstTestHost::processDoubleReplacing(VstInt32 frames)
{
    if (!effect_ || !effect_->processDoubleReplacing || frames < 0)
        return;
    ensureBuffers(frames);
    // The prefill is a float widened to double, so compare untouched samples with the widened
    // value.
    for (auto& b : outputsD_)
        std::fill(b.begin(), b.begin() + frames, static_cast<double>(replacingPrefill));
    inProcess_.store(true);
    effect_->processDoubleReplacing(effect_, inPtrsD_.data(), outPtrsD_.data(), frames);
    inProcess_.store(false);
    lastFrames_ = frames;
    lastWasDouble_ = true;
    samplePos_ += frames;
}

const float* VstTestHost::output(int channel) const
{
    // Null for a channel out of range. The pointer holds until a longer block or a further channel
    // makes the buffers grow, so fetch it again after such a render.
    return channel >= 0 && static_cast<std::size_t>(channel) < outputs_.size() ? outputs_[channel].data()
                                                                               : nullptr;
}

const double* VstTestHost::outputDouble(int channel) const
{
    return channel >= 0 && static_cast<std::size_t>(channel) < outputsD_.size() ? outputsD_[channel].data()
                                                                                : nullptr;
}

float* VstTestHost::input(int channel)
{
    return channel >= 0 && static_cast<std::size_t>(channel) < inputs_.size() ? inputs_[channel].data()
                                                                              : nullptr;
}

double VstTestHost::outputRms(int channel) const
{
    // Prevents a division by zero when no frames were rendered.
    if (lastFrames_ <= 0)
        return 0.0;
    double sum = 0.0;
    if (lastWasDouble_)
    {
        const double* d = outputDouble(channel);
        // A missing channel measures 0.0, the same as silence.
        if (!d)
            return 0.0;
        for (VstInt32 i = 0; i < lastFrames_; ++i)
            sum += d[i] * d[i];
    }
    else
    {
        const float* f = output(channel);
        if (!f)
            return 0.0;
        // The cast makes the product and the sum double, which limits rounding over long blocks.
        // Samples 0.6 and 0.8 give sqrt(1.0 / 2), about 0.707.
        for (VstInt32 i = 0; i < lastFrames_; ++i)
            sum += static_cast<double>(f[i]) * f[i];
    }
    return std::sqrt(sum / lastFrames_);
}

float VstTestHost::outputPeak(int channel) const
{
    float peak = 0.0f;
    for (VstInt32 i = 0; i < lastFrames_; ++i)
    {
        const float s = lastWasDouble_
                            ? static_cast<float>(outputDouble(channel) ? outputDouble(channel)[i] : 0.0)
                            : (output(channel) ? output(channel)[i] : 0.0f);
        // Samples -0.8 and 0.5 give 0.8. A NaN sample compares false inside std::max and leaves
        // peak unchanged, so a normal peak does not prove clean output; outputsFinite() checks
        // that.
        peak = std::max(peak, std::fabs(s));
    }
    return peak;
}

bool VstTestHost::outputsFinite() const
{
    for (std::size_t c = 0; c < outputs_.size(); ++c)
        for (VstInt32 i = 0; i < lastFrames_; ++i)
        {
            // Indexing outputsD_ by the size of outputs_ works because ensureBuffers() grows both
            // to the same channel count. With no frames rendered the result is true.
            const double s = lastWasDouble_ ? outputsD_[c][i] : static_cast<double>(outputs_[c][i]);
            if (!std::isfinite(s))
                return false;
        }
    return true;
}

std::vector<std::uint8_t> VstTestHost::getChunk(bool isPreset)
{
    void* data = nullptr;
    const VstIntPtr size = dispatcher(effGetChunk, isPreset ? 1 : 0, 0, &data);
    // A refusal and an empty chunk both come back as an empty vector.
    if (!data || size <= 0)
        return {};
    // The memory belongs to the plug-in, so it is copied out before another call can change it.
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

VstIntPtr VstTestHost::setChunk(const std::vector<std::uint8_t>& data, bool isPreset)
{
    chunkCopy_ = data; // the host's own buffer, alive for the whole call
    // An empty chunk is sent as a null pointer with size 0. Index 1 selects the single program and
    // 0 the bank, as in getChunk().
    return dispatcher(effSetChunk, isPreset ? 1 : 0, static_cast<VstIntPtr>(chunkCopy_.size()),
                      chunkCopy_.empty() ? nullptr : chunkCopy_.data());
}

float VstTestHost::getParameter(VstInt32 index)
{
    return effect_ && effect_->getParameter ? effect_->getParameter(effect_, index) : 0.0f;
}

void VstTestHost::setParameter(VstInt32 index, float value)
{
    // The value is passed on without clamping, so out-of-range values reach the plug-in.
    if (effect_ && effect_->setParameter)
        effect_->setParameter(effect_, index, value);
}

VstIntPtr VstTestHost::canDo(const char* text)
{
    // The cast is needed because dispatcher() takes a non-const pointer; the plug-in is expected
    // to read the text and not write to it.
    return dispatcher(effCanDo, 0, 0, const_cast<char*>(text));
}

VstIntPtr VstTestHost::vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return dispatcher(effVendorSpecific, index, value, ptr, opt);
}

VstTestHost::StringAnswer VstTestHost::getString(VstInt32 opcode, VstInt32 index, std::size_t bufferSize)
{
    StringAnswer answer;
    // bufferSize is not sent to the plug-in, so it must cover the longest string the opcode may
    // write.
    std::vector<char> buffer(std::max<std::size_t>(bufferSize, 1), static_cast<char>(kSentinel));
    answer.result = dispatcher(opcode, index, 0, buffer.data());
    // Without a terminator the text takes in the whole buffer, fill bytes included, and terminated
    // is false.
    const auto end = std::find(buffer.begin(), buffer.end(), '\0');
    answer.terminated = end != buffer.end();
    answer.text.assign(buffer.begin(), end);
    // Searches from the end for the last byte that differs from the fill. A plug-in that writes
    // "Gain" and its terminator into 64 bytes gives 5; one that pads with zeros gives a higher
    // number.
    for (std::size_t i = buffer.size(); i > 0; --i)
        if (static_cast<unsigned char>(buffer[i - 1]) != kSentinel)
        {
            answer.bytesTouched = i;
            break;
        }
    return answer;
}

std::optional<ERect> VstTestHost::editGetRect()
{
    ERect* rect = nullptr;
    // Needs both a non-zero answer and a pointer, as a plug-in may give one without the other.
    if (dispatcher(effEditGetRect, 0, 0, &rect) == 0 || !rect)
        return std::nullopt;
    // Returned by value, so the caller does not depend on the plug-in's own rectangle staying
    // alive.
    return *rect;
}

VstIntPtr VstTestHost::editOpen(void* window)
{
    return dispatcher(effEditOpen, 0, 0, window);
}
void VstTestHost::editClose()
{
    dispatcher(effEditClose);
}
void VstTestHost::editIdle()
{
    dispatcher(effEditIdle);
}

std::vector<VstTestHost::HostCall> VstTestHost::calls() const
{
    // The copy is made under the lock, so the caller can walk it while callbacks go on recording.
    std::lock_guard<std::mutex> lock(recordMutex_);
    return calls_;
}

std::vector<VstTestHost::HostCall> VstTestHost::callsOf(VstInt32 opcode) const
{
    std::lock_guard<std::mutex> lock(recordMutex_);
    std::vector<HostCall> out;
    // Searches the capped record, so it may find fewer calls than callCount() reports.
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(out),
                 [opcode](const HostCall& c) { return c.opcode == opcode; });
    return out;
}

std::size_t VstTestHost::callCount(VstInt32 opcode) const
{
    // Opcodes outside the counter table report 0, although the record may still hold them.
    return opcode >= 0 && static_cast<std::size_t>(opcode) < kOpcodeSlots ? counts_[opcode].load() : 0;
}

void VstTestHost::clearCalls()
{
    std::lock_guard<std::mutex> lock(recordMutex_);
    calls_.clear();
    for (auto& c : counts_)
        c.store(0);
}

void VstTestHost::record(HostCall&& call)
{
    // Counted before the cap is applied. With a cap of 1000, the 1001st call raises its counter
    // but leaves no entry.
    if (call.opcode >= 0 && static_cast<std::size_t>(call.opcode) < kOpcodeSlots)
        counts_[call.opcode].fetch_add(1);
    std::lock_guard<std::mutex> lock(recordMutex_);
    if (calls_.size() < config_.maxRecordedCalls)
        calls_.push_back(std::move(call));
}

VstIntPtr VSTCALLBACK VstTestHost::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                VstIntPtr value, void* ptr, float opt)
{
    VstTestHost* host = nullptr;
    // Looks for the host in order of certainty: the effect's own pointer, then the host now
    // loading, then the one loaded last. During the entry call resvd1 is normally still 0.
    if (effect && effect->resvd1)
        host = reinterpret_cast<VstTestHost*>(effect->resvd1);
    if (!host)
        host = loadingHost.load();
    if (!host)
        host = lastHost.load();
    // Even with no host the version query gets 2400, because plug-ins commonly give up in their
    // entry when it returns 0.
    if (!host)
        return opcode == audioMasterVersion ? 2400 : 0;
    return host->answer(opcode, index, value, ptr, opt);
}

VstIntPtr VstTestHost::answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    HostCall call;
    call.opcode = opcode;
    call.index = index;
    call.value = value;
    call.opt = opt;
    call.hadPtr = ptr != nullptr;
    // Must be read before the answer below overwrites the same buffer.
    if (isStringAnswerOpcode(opcode))
        call.textBefore = readBounded(ptr, kVstMaxVendorStrLen);
    else if (opcode == audioMasterCanDo)
        call.text = readBounded(ptr, 256);

    VstIntPtr result = 0;
    std::optional<VstIntPtr> hooked;
    // The hook sees the request first, and a value it returns, even 0, replaces the built-in
    // answer together with its side effects, such as setting wantMidi_. An empty optional falls
    // through to the switch. No lock is held here, so the hook may query the record.
    if (config_.hook)
        hooked = config_.hook(opcode, index, value, ptr, opt);
    if (hooked)
        result = *hooked;
    else
        switch (opcode)
        {
        case audioMasterVersion:
            result = config_.version;
            break;
        case audioMasterCurrentId:
            result = config_.currentId;
            break;
        case audioMasterGetVendorString:
        case audioMasterGetProductString:
        {
            const auto& answerText = opcode == audioMasterGetVendorString ? config_.vendor : config_.product;
            // With no configured text the buffer stays as it was and the answer is 0.
            if (answerText && ptr)
            {
                // Keeps the last byte for the terminator: a limit of 64 leaves 63 characters.
                // Product strings get the same limit as vendor strings.
                vst_strncpy(static_cast<char*>(ptr), answerText->c_str(), kVstMaxVendorStrLen - 1);
                // Reads back what the plug-in will see, after truncation.
                call.text = readBounded(ptr, kVstMaxVendorStrLen);
                result = 1;
            }
            break;
        }
        case audioMasterGetVendorVersion:
            result = config_.vendorVersion;
            break;
        case audioMasterGetTime:
            if (config_.timeInfoAvailable && config_.timeInfo)
            {
                // The plug-in gets the address of a member, so it stays valid after the return,
                // but the next time request overwrites it.
                timeInfo_ = *config_.timeInfo;
                result = ToVstPtr<VstTimeInfo>(&timeInfo_);
            }
            else if (config_.timeInfoAvailable)
            {
                timeInfo_ = VstTimeInfo{};
                timeInfo_.samplePos = samplePos_;
                timeInfo_.sampleRate = sampleRate_;
                timeInfo_.tempo = config_.tempo;
                // Seconds times beats per second: 96000 samples at 48000 Hz and 120 bpm are 2 s,
                // or 4 quarter notes. A rate of 0 gives position 0 instead of a division by zero.
                timeInfo_.ppqPos = sampleRate_ > 0 ? samplePos_ / sampleRate_ * config_.tempo / 60.0 : 0.0;
                // In 4/4 a bar lasts four quarter notes, so position 9.5 gives floor(2.375) * 4 =
                // 8.
                timeInfo_.barStartPos = std::floor(timeInfo_.ppqPos / 4.0) * 4.0;
                timeInfo_.timeSigNumerator = 4;
                timeInfo_.timeSigDenominator = 4;
                // Taken from the configuration and not from the fields above, so a field can be
                // filled while its valid bit is off.
                timeInfo_.flags = config_.timeInfoFlags;
                result = ToVstPtr<VstTimeInfo>(&timeInfo_);
            }
            break;
        case audioMasterCanDo:
        {
            // Exact match on the text; an unlisted one gets 0, meaning not known, while -1 has to
            // be configured.
            const auto it = config_.canDo.find(call.text);
            result = it != config_.canDo.end() ? it->second : 0;
            break;
        }
        case audioMasterWantMidi:
            wantMidi_.store(true);
            result = 1;
            break;
        case audioMasterSizeWindow:
            result = config_.sizeWindowAnswer;
            break;
        case audioMasterBeginEdit:
        case audioMasterEndEdit:
            result = config_.beginEndEditAnswer;
            break;
        case audioMasterGetSampleRate:
            // The answer is an integer, so a fractional rate loses its fraction.
            result = static_cast<VstIntPtr>(sampleRate_);
            break;
        case audioMasterGetBlockSize:
            result = blockSize_;
            break;
        case audioMasterGetCurrentProcessLevel:
            // The flag belongs to the host and not to a thread, so a query from another thread
            // during a render also gets the realtime level.
            result = inProcess_.load() ? kVstProcessLevelRealtime : kVstProcessLevelUser;
            break;
        case audioMasterGetLanguage:
            result = kVstLangEnglish;
            break;
        case audioMasterGetAutomationState:
            result = kVstAutomationOff;
            break;
        case audioMasterProcessEvents:
        case audioMasterIOChanged:
        case audioMasterUpdateDisplay:
            result = 1;
            break;
        case audioMasterAutomate:
        case audioMasterIdle:
        default:
            result = 0;
            break;
        }
    call.answer = result;
    // Recorded last so that the entry includes the answer; a hook that reads the record does not
    // find the current call in it yet.
    record(std::move(call));
    return result;
}

// Reads the ELF file as data, so no plug-in code runs. A file that cannot be read, is too short or
// is not 64-bit ELF gives an empty list.
std::vector<std::string> VstTestHost::exportedSymbols(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    if (image.size() < sizeof(Elf64_Ehdr))
        return names;
    Elf64_Ehdr header;
    // Headers and symbols are copied into locals because their offsets in the byte image need not
    // be aligned for the struct types.
    std::memcpy(&header, image.data(), sizeof(header));
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr))
        return names;
    // False for an index beyond the table or a header that ends after the file. With the table at
    // 1000 and 64-byte headers, section 2 starts at 1128 and needs 1192 bytes.
    auto section = [&](std::size_t i, Elf64_Shdr& out)
    {
        const std::size_t at = header.e_shoff + i * sizeof(Elf64_Shdr);
        if (i >= header.e_shnum || at + sizeof(Elf64_Shdr) > image.size())
            return false;
        std::memcpy(&out, image.data() + at, sizeof(out));
        return true;
    };
    for (std::size_t i = 0; i < header.e_shnum; ++i)
    {
        Elf64_Shdr symbols, strings;
        // sh_link of the dynamic symbol table is the index of the string table holding its names.
        // This table is the one the dynamic linker uses, and it survives stripping.
        if (!section(i, symbols) || symbols.sh_type != SHT_DYNSYM || !section(symbols.sh_link, strings))
            continue;
        if (symbols.sh_offset + symbols.sh_size > image.size() ||
            strings.sh_offset + strings.sh_size > image.size())
            continue;
        // An incomplete entry at the end is ignored: 100 bytes with 24-byte symbols give 4
        // entries.
        for (std::size_t at = symbols.sh_offset;
             at + sizeof(Elf64_Sym) <= symbols.sh_offset + symbols.sh_size; at += sizeof(Elf64_Sym))
        {
            Elf64_Sym sym;
            std::memcpy(&sym, image.data() + at, sizeof(sym));
            const unsigned binding = ELF64_ST_BIND(sym.st_info);
            // Undefined symbols are imports, and name offset 0 means no name.
            if (sym.st_shndx == SHN_UNDEF || sym.st_name == 0 || sym.st_name >= strings.sh_size)
                continue;
            if (binding != STB_GLOBAL && binding != STB_WEAK && binding != STB_GNU_UNIQUE)
                continue;
            // Keeps default visibility alone, so protected symbols are left out along with hidden
            // and internal ones.
            if (ELF64_ST_VISIBILITY(sym.st_other) != STV_DEFAULT)
                continue;
            const char* name = image.data() + strings.sh_offset + sym.st_name;
            // Bounded by the rest of the string table: a name at offset 10 of 50 is read for at
            // most 40 characters.
            names.emplace_back(readBounded(name, strings.sh_size - sym.st_name));
        }
    }
    // Makes the result independent of the order the linker chose; duplicate names are kept.
    std::sort(names.begin(), names.end());
    return names;
}
