// A VST 2.4 host for tests: loads a plug-in module, plays the host side of the protocol with
// configurable answers, records every host call, and drives the plug-in through its AEffect.
#ifndef QUORX_VST_TESTHOST_H
#define QUORX_VST_TESTHOST_H

#include "pluginterfaces/vst2.x/aeffectx.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class VstTestHost
{
  public:
    // One call the plug-in made into the host.
    struct HostCall
    {
        VstInt32 opcode = 0;
        VstInt32 index = 0;
        VstIntPtr value = 0;
        float opt = 0.0f;
        bool hadPtr = false;
        // For string calls (vendor, product, canDo): the buffer as the plug-in handed it over
        // (its first bytes up to a terminator) and the text the host wrote back, if any.
        std::string textBefore;
        std::string text;
        VstIntPtr answer = 0;
    };

    struct MidiMessage
    {
        VstInt32 deltaFrames = 0;
        std::uint8_t bytes[3] = {0, 0, 0};
    };

    // The answer to one string query of a plug-in (effGetEffectName and the like).
    struct StringAnswer
    {
        VstIntPtr result = 0;
        std::string text;             // up to the first terminator
        bool terminated = false;      // a terminator lies inside the buffer
        std::size_t bytesTouched = 0; // one past the last byte the plug-in changed
    };

    // The host's answers. Change them before load() or between calls, never while another
    // thread is inside the plug-in.
    struct Config
    {
        VstIntPtr version = 2400;                                          // audioMasterVersion; 0 refuses
        std::optional<std::string> vendor = std::string("QuorxTestHost");  // nullopt: no answer
        std::optional<std::string> product = std::string("QuorxTestHost"); // nullopt: no answer
        VstInt32 vendorVersion = 1;
        bool timeInfoAvailable = true; // audioMasterGetTime answers null when false
        double tempo = 120.0;
        VstInt32 timeInfoFlags = kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid | kVstTransportPlaying;
        // When set, answered exactly as given instead of the record built from the fields above
        // and the render position.
        std::optional<VstTimeInfo> timeInfo;
        std::map<std::string, VstInt32> canDo = {{"sendVstEvents", 1},       {"sendVstMidiEvent", 1},
                                                 {"sendVstTimeInfo", 1},     {"receiveVstEvents", 1},
                                                 {"receiveVstMidiEvent", 1}, {"sizeWindow", 1},
                                                 {"supplyIdle", 1}}; // others answer 0
        VstIntPtr sizeWindowAnswer = 1;
        VstIntPtr beginEndEditAnswer = 1;
        VstInt32 currentId = 0; // audioMasterCurrentId
        // Records up to this many calls in detail (room reserved at construction, so recording
        // allocates nothing); later ones are only counted.
        std::size_t maxRecordedCalls = 4096;
        // Consulted first for every call; an answer replaces the built-in one.
        std::function<std::optional<VstIntPtr>(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                               float opt)>
            hook;
    };

    VstTestHost();
    explicit VstTestHost(Config config);
    ~VstTestHost(); // closes the effect and unloads the module
    VstTestHost(const VstTestHost&) = delete;
    VstTestHost& operator=(const VstTestHost&) = delete;

    Config& config() { return config_; }

    // dlopen (RTLD_NOW | RTLD_LOCAL), resolve VSTPluginMain else main_macho (or exactly
    // entryName when given), call it. False with a reason when the module, the entry or the
    // AEffect is missing, or the AEffect's magic is wrong.
    bool load(const std::string& path, std::string* error = nullptr, const char* entryName = nullptr);
    // effClose if an effect lives, then dlclose.
    void unload();
    bool isLoaded() const { return effect_ != nullptr; }
    AEffect* effect() const { return effect_; }
    void* moduleHandle() const { return module_; }
    const std::string& entryUsed() const { return entryUsed_; }

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                         float opt = 0.0f);
    void open();  // effOpen
    void close(); // effClose; the plug-in deletes itself, effect() becomes null
    void setSampleRate(float rate);
    void setBlockSize(VstInt32 frames);
    void resume();  // effMainsChanged 1
    void suspend(); // effMainsChanged 0

    // effProcessEvents with one VstMidiEvent per message; the events stay valid until the next send.
    VstIntPtr sendMidi(const std::vector<MidiMessage>& messages);
    VstIntPtr sendSysex(VstInt32 deltaFrames, const std::vector<std::uint8_t>& dump);
    static MidiMessage noteOn(VstInt32 delta, int channel, int note, int velocity);
    static MidiMessage noteOff(VstInt32 delta, int channel, int note);
    static MidiMessage controller(VstInt32 delta, int channel, int number, int value);

    // Renders frames into host-owned buffers (numInputs silent inputs, numOutputs outputs). The
    // replacing render first fills the outputs with replacingPrefill; the accumulating one adds
    // onto accumulateBase. Buffers grow as needed and never shrink.
    void processReplacing(VstInt32 frames);
    void process(VstInt32 frames);
    void processDoubleReplacing(VstInt32 frames);
    void prepareBuffers(VstInt32 maxFrames); // sizes the buffers ahead, so rendering allocates nothing
    float replacingPrefill = 0.0f;
    float accumulateBase = 0.0f;
    const float* output(int channel) const;
    const double* outputDouble(int channel) const;
    float* input(int channel); // inputs are silent unless a test writes them
    VstInt32 lastFrames() const { return lastFrames_; }
    double outputRms(int channel) const;
    float outputPeak(int channel) const;
    bool outputsFinite() const;

    std::vector<std::uint8_t> getChunk(bool isPreset = false);
    VstIntPtr setChunk(const std::vector<std::uint8_t>& data, bool isPreset = false);
    float getParameter(VstInt32 index);
    void setParameter(VstInt32 index, float value);
    VstIntPtr canDo(const char* text);
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt);
    // Dispatches a string opcode into a buffer of bufferSize bytes pre-filled with a sentinel.
    StringAnswer getString(VstInt32 opcode, VstInt32 index = 0, std::size_t bufferSize = 256);

    // Editor opcodes.
    std::optional<ERect> editGetRect();
    VstIntPtr editOpen(void* window);
    void editClose();
    void editIdle();

    // The record of host calls.
    std::vector<HostCall> calls() const;
    std::vector<HostCall> callsOf(VstInt32 opcode) const;
    std::size_t callCount(VstInt32 opcode) const; // counts every call, recorded or not
    void clearCalls();
    bool wantsMidi() const { return wantMidi_.load(); }

    // Names of the symbols a shared object exports (defined, global or weak, default visibility),
    // read from its dynamic symbol table; empty when the file is not a 64-bit ELF object.
    static std::vector<std::string> exportedSymbols(const std::string& path);

    static constexpr std::size_t kOpcodeSlots = 128;

  private:
    static VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                              VstIntPtr value, void* ptr, float opt);
    VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    void record(HostCall&& call);
    void ensureBuffers(VstInt32 frames);

    Config config_;
    void* module_ = nullptr;
    AEffect* effect_ = nullptr;
    std::string entryUsed_;

    mutable std::mutex recordMutex_;
    std::vector<HostCall> calls_;
    std::array<std::atomic<std::size_t>, kOpcodeSlots> counts_{};
    std::atomic<bool> wantMidi_{false};
    std::atomic<bool> inProcess_{false};

    VstTimeInfo timeInfo_{};
    double samplePos_ = 0.0;
    float sampleRate_ = 44100.0f;
    VstInt32 blockSize_ = 512;

    std::vector<std::vector<float>> inputs_, outputs_;
    std::vector<std::vector<double>> inputsD_, outputsD_;
    std::vector<float*> inPtrs_, outPtrs_;
    std::vector<double*> inPtrsD_, outPtrsD_;
    VstInt32 lastFrames_ = 0;
    bool lastWasDouble_ = false;

    std::vector<VstMidiEvent> midiEvents_;
    VstMidiSysexEvent sysexEvent_{};
    std::vector<char> sysexDump_;
    std::vector<std::uint64_t> eventsBlock_; // VstEvents with its pointer array, 8-byte aligned
    std::vector<std::uint8_t> chunkCopy_;
};

#endif // QUORX_VST_TESTHOST_H
