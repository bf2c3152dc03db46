// The plug-in base classes as a host drives them through the AEffect: opcode routing, chunks,
// text limits, host calls and the vendor-string host flags, with a small instrument subclass.
#include "aeffeditor.h"
#include "audioeffectx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

// A host callback with scripted answers; every call lands in the shared log as well.
struct FakeHost
{
    // The two empty cases differ: an empty string is copied and answered with 1, while nullopt
    // leaves the buffer alone and answers 0.
    std::optional<std::string> vendor = std::string("SomeHost"); // nullopt: no answer
    VstIntPtr version = 2400;
    bool hasTime = true;
    // Handed out by address, so tests can check that the plug-in passes on this very record and
    // not a copy.
    VstTimeInfo time{};
    struct Call
    {
        VstInt32 opcode;
        VstInt32 index;
        VstIntPtr value;
        float opt;
        std::string text; // the buffer's content as handed over
    };
    std::vector<Call> calls;
    // May be null, in which case calls are kept in the list above only.
    Log* log = nullptr;
};

// The callback is a plain function with no argument for its own context, so it finds the active
// host here. It must be set before a probe is created, because the constructor already calls the
// host.
FakeHost* currentHost = nullptr;

// Records the call first and answers second, so the stored text is what the plug-in passed in and
// not the reply.
VstIntPtr VSTCALLBACK fakeCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt)
{
    FakeHost& h = *currentHost;
    std::string text;
    // Only these opcodes pass text in the pointer. For the others it may be null or point at
    // something else, and reading it as a string would run past it.
    if (ptr && (opcode == audioMasterGetVendorString || opcode == audioMasterGetProductString ||
                opcode == audioMasterCanDo))
        text = static_cast<const char*>(ptr);
    h.calls.push_back({opcode, index, value, opt, text});
    // std::to_string prints a float with six decimals, so automating parameter 5 to 0.5 logs "host
    // 0 5 0.500000".
    if (h.log)
        h.log->push_back("host " + std::to_string(opcode) + " " + std::to_string(index) + " " +
                         std::to_string(opt));
    switch (opcode)
    {
    case audioMasterVersion:
        return h.version;
    case audioMasterGetVendorString:
        if (!h.vendor)
            return 0;
        std::strcpy(static_cast<char*>(ptr), h.vendor->c_str());
        return 1;
    case audioMasterGetProductString:
        std::strcpy(static_cast<char*>(ptr), "SomeProduct");
        return 1;
    case audioMasterGetTime:
        // The pointer crosses as an integer, and 0 tells the plug-in that no time is available.
        return h.hasTime ? ToVstPtr(&h.time) : 0;
    case audioMasterCanDo:
        // Compares the copy taken above. One ability is known, and the rest get a clear no.
        return text == "sizeWindow" ? 1 : -1;
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
    case audioMasterSizeWindow:
    case audioMasterUpdateDisplay:
    case audioMasterIOChanged:
    case audioMasterWantMidi:
        return 1;
    default:
        // audioMasterAutomate ends up here as well: it is recorded, but its answer is 0.
        return 0;
    }
}

// substr stops at the end of a shorter text, so n may exceed the length.
std::string cut(std::string s, std::size_t n)
{
    return s.substr(0, n);
}
// At 300 characters it is longer than the limits in the text table, the largest being 64. The
// repeating alphabet makes a cut that starts or stops at the wrong place visible.
const std::string kLongText = []
{
    std::string s;
    for (int i = 0; i < 300; ++i)
        s += static_cast<char>('A' + i % 26);
    return s;
}();

// Writes one log line per hook, with the arguments as received, so a test can tell which hook ran
// and whether values were swapped on the way.
class ProbeEditor : public AEffEditor
{
  public:
    // The flag pointer may be null when a test does not care about destruction. The log must
    // outlive the editor, since only a reference is kept.
    ProbeEditor(AudioEffect* effect, Log& log, bool* destroyed)
        : AEffEditor(effect), log(log), destroyed(destroyed)
    {
    }
    ~ProbeEditor() override
    {
        if (destroyed)
            *destroyed = true;
    }
    bool getRect(ERect** r) override
    {
        log.push_back("editor getRect");
        *r = &rect;
        return true;
    }
    bool open(void* window) override
    {
        log.push_back("editor open");
        // The comma runs the base version and then answers true whatever it returned, so the
        // routing test has a fixed result to expect.
        return AEffEditor::open(window), true;
    }
    void close() override { log.push_back("editor close"); }
    void idle() override { log.push_back("editor idle"); }
    VstInt32 mouse(VstInt32 x, VstInt32 y) override
    {
        log.push_back("editor mouse " + std::to_string(x) + " " + std::to_string(y));
        return 0;
    }
    // Logs a different word from mouse, which is how the host flag tests see which of the two
    // hooks was chosen.
    VstInt32 mouseEx(VstInt32 x, VstInt32 y, VstInt32 button) override
    {
        log.push_back("editor mouseEx " + std::to_string(x) + " " + std::to_string(y) + " " +
                      std::to_string(button));
        return 0;
    }
    bool onKeyDown(VstKeyCode& k) override
    {
        log.push_back("editor onKeyDown " + std::to_string(k.character) + " " + std::to_string(k.virt) + " " +
                      std::to_string(k.modifier));
        return true;
    }
    bool onKeyUp(VstKeyCode& k) override
    {
        log.push_back("editor onKeyUp " + std::to_string(k.character));
        return true;
    }
    bool setKnobMode(VstInt32 mode) override
    {
        log.push_back("editor setKnobMode " + std::to_string(mode));
        return true;
    }

    // The order is top, left, bottom, right, so this is 400 wide and 300 high.
    ERect rect{0, 0, 300, 400};

  private:
    Log& log;
    bool* destroyed;
};

// Overrides answer with values that are easy to tell apart and log their arguments, so a mismatch
// shows whether routing, argument order or the passing of results went wrong.
class Probe : public AudioEffectX
{
  public:
    // Two programs and four parameters: the program count sets which numbers effSetProgram
    // accepts. The base class is built before the members here, so its query to the host is logged
    // through the host's own pointer.
    Probe(audioMasterCallback master, Log& log, bool* destroyed = nullptr)
        : AudioEffectX(master, 2, 4), log(log), destroyed(destroyed)
    {
        setNumInputs(0);
        setNumOutputs(2);
        setUniqueID(CCONST('Q', 'p', 'r', 'b'));
        // These calls set bits in the AEffect flags, and the first test compares the whole field,
        // so adding or removing one means changing that test too.
        canProcessReplacing();
        canDoubleReplacing();
        programsAreChunks();
        isSynth();
    }
    ~Probe() override
    {
        // Lets the fixture learn that effClose already destroyed the probe, so that it is not
        // deleted twice.
        if (destroyed)
            *destroyed = true;
    }
    void note(const std::string& s) { log.push_back(s); }

    bool longTexts = false;
    // One switch turns the text overrides that use it from normal to far too long, so the same
    // table serves both text tests.
    const char* text(const char* normal) const { return longTexts ? kLongText.c_str() : normal; }

    void open() override { note("open"); }
    void close() override { note("close"); }
    void suspend() override { note("suspend"); }
    void resume() override { note("resume"); }
    void setProgram(VstInt32 p) override { note("setProgram " + std::to_string(p)); }
    // Outside the two existing programs, so a 7 in the result can only have come from this
    // override.
    VstInt32 getProgram() override { return 7; }
    void setProgramName(char* name) override { note(std::string("setProgramName ") + name); }
    // Copies everything without a limit, like the other text overrides here. With long texts that
    // is 301 bytes including the terminator, so the code between this and the host's buffer has to
    // do the cutting.
    void getProgramName(char* name) override { std::strcpy(name, text("Init")); }
    void getParameterLabel(VstInt32, char* t) override { std::strcpy(t, text(" ")); }
    void getParameterDisplay(VstInt32, char* t) override { std::strcpy(t, text("")); }
    void getParameterName(VstInt32, char* t) override { std::strcpy(t, text("Cutoff")); }
    void setParameter(VstInt32 i, float v) override
    {
        note("setParameter " + std::to_string(i) + " " + std::to_string(v));
    }
    // Multiples of 0.125 are exact in binary, so parameter 2 gives exactly 0.25.
    float getParameter(VstInt32 i) override { return 0.125f * i; }
    void setSampleRate(float r) override { note("setSampleRate " + std::to_string(static_cast<int>(r))); }
    void setBlockSize(VstInt32 n) override { note("setBlockSize " + std::to_string(n)); }

    void processReplacing(float**, float** out, VstInt32 n) override
    {
        for (VstInt32 i = 0; i < n; ++i)
            out[0][i] = out[1][i] = 0.5f;
    }
    void process(float**, float** out, VstInt32 n) override
    {
        for (VstInt32 i = 0; i < n; ++i)
            out[0][i] += 1.0f, out[1][i] += 1.0f;
    }
    void processDoubleReplacing(double**, double** out, VstInt32 n) override
    {
        for (VstInt32 i = 0; i < n; ++i)
            out[0][i] = out[1][i] = 0.25;
    }

    // Returns the size and lends a pointer to the probe's own memory, which the caller must not
    // free. Without a chunk it leaves the pointer untouched, so clearing it is up to the
    // dispatcher.
    VstInt32 getChunk(void** data, bool isPreset) override
    {
        note(std::string("getChunk preset=") + (isPreset ? "1" : "0"));
        if (emptyChunk)
            return 0;
        *data = chunk;
        // Five bytes, because the closing zero belongs to the data.
        return sizeof(chunk);
    }
    VstInt32 setChunk(void* data, VstInt32 size, bool isPreset) override
    {
        note("setChunk " + std::to_string(size) + " preset=" + (isPreset ? "1" : "0"));
        // Copies the bytes, since the host's buffer need not survive the call. This needs a valid
        // pointer and a size of zero or more, which the dispatcher checks before calling.
        received.assign(static_cast<char*>(data), static_cast<char*>(data) + size);
        return 1;
    }
    char chunk[5] = {'Q', 'R', 'V', '2', 0};
    bool emptyChunk = false;
    std::string received;

    VstInt32 processEvents(VstEvents* e) override
    {
        // Reads the block without a null check, so the dispatcher must stop calls that bring none.
        note("processEvents " + std::to_string(e->numEvents));
        return 1;
    }
    bool canParameterBeAutomated(VstInt32 i) override
    {
        note("canParameterBeAutomated " + std::to_string(i));
        return true;
    }
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* t) override
    {
        note("getProgramNameIndexed " + std::to_string(category) + " " + std::to_string(index));
        std::strcpy(t, text("Init"));
        return true;
    }
    bool copyProgram(VstInt32 destination) override
    {
        note("copyProgram " + std::to_string(destination));
        // The answer depends on the argument, so a 1 also proves that the destination arrived.
        return destination == 1;
    }
    bool getInputProperties(VstInt32 i, VstPinProperties*) override
    {
        note("getInputProperties " + std::to_string(i));
        return false;
    }
    bool getOutputProperties(VstInt32 i, VstPinProperties* p) override
    {
        note("getOutputProperties " + std::to_string(i));
        // One less than the buffer size leaves room for the terminator.
        vst_strncpy(p->label, "Out", kVstMaxLabelLen - 1);
        p->flags = kVstPinIsActive | kVstPinIsStereo;
        return true;
    }
    bool setBypass(bool on) override
    {
        note(std::string("setBypass ") + (on ? "1" : "0"));
        return false;
    }
    bool getEffectName(char* t) override
    {
        std::strcpy(t, text("QUORX2"));
        return true;
    }
    bool getVendorString(char* t) override
    {
        std::strcpy(t, text("Velorin"));
        return true;
    }
    bool getProductString(char* t) override
    {
        std::strcpy(t, text("QUORX2"));
        return true;
    }
    VstInt32 getVendorVersion() override
    {
        note("getVendorVersion");
        return 2540;
    }
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void*, float opt) override
    {
        // One agreed index makes the plug-in throw, to test what crosses the boundary to the host.
        if (index == CCONST('t', 'h', 'r', 'w'))
            throw std::runtime_error("from the plug-in");
        note("vendorSpecific " + std::to_string(index) + " " + std::to_string(value) + " " +
             std::to_string(static_cast<int>(opt)));
        return 12;
    }
    VstInt32 canDo(char* t) override
    {
        const std::string s(t);
        if (s == "receiveVstEvents" || s == "receiveVstMidiEvent" || s == "midiProgramNames")
            return 1;
        // Three kinds of answer: 1 for yes, 0 for unknown and -1 for no.
        return s == "bypass" ? 0 : -1;
    }
    VstInt32 getMidiProgramName(VstInt32 ch, MidiProgramName*) override
    {
        note("getMidiProgramName " + std::to_string(ch));
        return -1;
    }
    VstInt32 getCurrentMidiProgram(VstInt32 ch, MidiProgramName*) override
    {
        note("getCurrentMidiProgram " + std::to_string(ch));
        return -1;
    }
    VstInt32 getMidiProgramCategory(VstInt32 ch, MidiProgramCategory*) override
    {
        note("getMidiProgramCategory " + std::to_string(ch));
        return 0;
    }
    bool hasMidiProgramsChanged(VstInt32 ch) override
    {
        note("hasMidiProgramsChanged " + std::to_string(ch));
        return false;
    }
    bool getMidiKeyName(VstInt32 ch, MidiKeyName*) override
    {
        note("getMidiKeyName " + std::to_string(ch));
        return false;
    }
    VstInt32 startProcess() override
    {
        note("startProcess");
        return 0;
    }
    VstInt32 stopProcess() override
    {
        note("stopProcess");
        return 0;
    }
    bool setProcessPrecision(VstInt32 p) override
    {
        note("setProcessPrecision " + std::to_string(p));
        return false;
    }
    VstInt32 getNumMidiInputChannels() override { return 16; }

  private:
    Log& log;
    bool* destroyed;
};

// Owns one host, one log and at most one live probe. The shared log puts host calls and plug-in
// calls in a single order, which some tests rely on.
class AudioEffectFixture : public ::testing::Test
{
  protected:
    // Only prepares the host. Tests create the probe themselves, because some must set the host's
    // answers before the constructor asks.
    void SetUp() override
    {
        currentHost = &host;
        host.log = &log;
    }
    void TearDown() override
    {
        // The probe may already be gone through effClose.
        if (!closed)
            delete probe;
        // Cleared after the deletion, so a host call made during destruction would still find its
        // host.
        currentHost = nullptr;
    }
    // A fresh probe; the previous one goes.
    Probe& make()
    {
        if (probe && !closed)
            delete probe;
        // Must follow the deletion, because the old probe's destructor sets this same flag to
        // true. Left that way, the new probe would never be deleted.
        closed = false;
        probe = new Probe(fakeCallback, log, &closed);
        // Drops what the constructor caused, so tests see only calls made after this point.
        log.clear();
        host.calls.clear();
        return *probe;
    }
    // Goes through the function pointer in the AEffect, as a real host would, and not through the
    // C++ object. A live probe is required.
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f)
    {
        AEffect* e = probe->getAeffect();
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }
    // Joins the entries with " | ", so a whole sequence can be compared as one string. An empty
    // log gives an empty string.
    std::string joined() const
    {
        std::string s;
        for (const auto& l : log)
            s += (s.empty() ? "" : " | ") + l;
        return s;
    }

    FakeHost host;
    Log log;
    Probe* probe = nullptr;
    // True once the probe's destructor has run, whoever started it.
    bool closed = false;
};

// Checks both halves of the record: the numbers that describe the plug-in and the function slots
// that must lead back to the virtual methods.
TEST_F(AudioEffectFixture, AEffectDescribesTheInstanceAndItsFunctionsReachTheVirtuals)
{
    Probe& p = make();
    AEffect* e = p.getAeffect();
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->object, &p);
    EXPECT_EQ(e->numPrograms, 2);
    EXPECT_EQ(e->numParams, 4);
    EXPECT_EQ(e->numInputs, 0);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->uniqueID, CCONST('Q', 'p', 'r', 'b'));
    // Compares the whole field, so an unexpected extra bit, such as the editor flag without an
    // editor, fails as well.
    EXPECT_EQ(e->flags,
              effFlagsCanReplacing | effFlagsCanDoubleReplacing | effFlagsProgramChunks | effFlagsIsSynth);
    EXPECT_EQ(e->resvd1, 0);
    EXPECT_EQ(e->resvd2, 0);

    e->setParameter(e, 3, 0.75f);
    EXPECT_EQ(joined(), "setParameter 3 0.750000");
    EXPECT_FLOAT_EQ(e->getParameter(e, 2), 0.25f);

    // The left channel starts above zero to show adding: 0.125 + 1 is 1.125. A slot that overwrote
    // would give 1.
    float l[4] = {0.125f, 0.125f, 0.125f, 0.125f}, r[4] = {0, 0, 0, 0};
    float* outs[2] = {l, r};
    e->process(e, nullptr, outs, 4); // accumulates
    EXPECT_FLOAT_EQ(l[3], 1.125f);
    EXPECT_FLOAT_EQ(r[0], 1.0f);
    e->processReplacing(e, nullptr, outs, 4);
    // The 1.125 left by the previous call is gone, which proves that this slot replaces.
    EXPECT_FLOAT_EQ(l[3], 0.5f);
    double dl[2], dr[2];
    double* douts[2] = {dl, dr};
    e->processDoubleReplacing(e, nullptr, douts, 2);
    EXPECT_DOUBLE_EQ(dr[1], 0.25);
}

// Names the kind of object a table row passes as the pointer. The table is built before those
// objects exist, so it cannot hold their addresses.
enum class Ptr
{
    None,
    Text,
    Events,
    Pin,
    MidiName,
    Rect,
    Window
};

// One dispatcher call with its expected effect: what reached the plug-in and what came back to the
// host.
struct RouteCase
{
    const char* what;
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
    Ptr ptr;
    // Empty text means that no logging method was reached. That covers refused calls and also
    // overrides that answer without logging, such as getProgram.
    const char* expectedLog; // the calls reaching the plug-in, joined by " | "
    VstIntPtr expectedResult;
};

// All rows run on the same probe and editor. effClose is not among them because it destroys the
// instance, and it has its own test below.
TEST_F(AudioEffectFixture, DispatcherRoutesEveryOpcodeToItsOperation)
{
    // The rows also fix which argument carries what. For key down, the character comes in index,
    // the key code in value and the modifier in opt, so 'a' with return and shift logs "97 4 1".
    // The indexed program name takes its category from value and its index from index, hence "-1
    // 0". With two programs, numbers 0 and 1 are accepted, while 2 and -1 are dropped silently.
    const RouteCase cases[] = {
        {"open", effOpen, 0, 0, 0, Ptr::None, "open", 0},
        {"program in range", effSetProgram, 0, 1, 0, Ptr::None, "setProgram 1", 0},
        {"program past the count", effSetProgram, 0, 2, 0, Ptr::None, "", 0},
        {"negative program", effSetProgram, 0, -1, 0, Ptr::None, "", 0},
        {"get program", effGetProgram, 0, 0, 0, Ptr::None, "", 7},
        {"program name", effSetProgramName, 0, 0, 0, Ptr::Text, "setProgramName receiveVstMidiEvent", 0},
        {"sample rate in opt", effSetSampleRate, 0, 0, 48000.0f, Ptr::None, "setSampleRate 48000", 0},
        {"block size in value", effSetBlockSize, 0, 256, 0, Ptr::None, "setBlockSize 256", 0},
        {"mains on", effMainsChanged, 0, 1, 0, Ptr::None, "resume", 0},
        {"mains off", effMainsChanged, 0, 0, 0, Ptr::None, "suspend", 0},
        {"events", effProcessEvents, 0, 0, 0, Ptr::Events, "processEvents 2", 1},
        {"events without a block", effProcessEvents, 0, 0, 0, Ptr::None, "", 0},
        {"automatable", effCanBeAutomated, 3, 0, 0, Ptr::None, "canParameterBeAutomated 3", 1},
        {"program name indexed", effGetProgramNameIndexed, 0, -1, 0, Ptr::Text, "getProgramNameIndexed -1 0",
         1},
        {"copy program", effCopyProgram, 1, 0, 0, Ptr::None, "copyProgram 1", 1},
        {"output pin", effGetOutputProperties, 1, 0, 0, Ptr::Pin, "getOutputProperties 1", 1},
        {"input pin", effGetInputProperties, 0, 0, 0, Ptr::Pin, "getInputProperties 0", 0},
        {"pin without a record", effGetOutputProperties, 1, 0, 0, Ptr::None, "", 0},
        {"category of a synth", effGetPlugCategory, 0, 0, 0, Ptr::None, "", kPlugCategSynth},
        {"bypass", effSetBypass, 0, 1, 0, Ptr::None, "setBypass 1", 0},
        {"vendor version", effGetVendorVersion, 0, 0, 0, Ptr::None, "getVendorVersion", 2540},
        {"vendor specific", effVendorSpecific, CCONST('V', 'e', 'l', 'X'), 496, 25.0f, Ptr::None,
         "vendorSpecific 1449487448 496 25", 12},
        {"tail size", effGetTailSize, 0, 0, 0, Ptr::None, "", 0},
        {"protocol version", effGetVstVersion, 0, 0, 0, Ptr::None, "", 2400},
        {"MIDI program name", effGetMidiProgramName, 0, 0, 0, Ptr::MidiName, "getMidiProgramName 0", -1},
        {"current MIDI program", effGetCurrentMidiProgram, 3, 0, 0, Ptr::MidiName, "getCurrentMidiProgram 3",
         -1},
        {"MIDI program category", effGetMidiProgramCategory, 0, 0, 0, Ptr::MidiName,
         "getMidiProgramCategory 0", 0},
        {"MIDI programs changed", effHasMidiProgramsChanged, 0, 0, 0, Ptr::None, "hasMidiProgramsChanged 0",
         0},
        {"MIDI key name", effGetMidiKeyName, 0, 0, 0, Ptr::MidiName, "getMidiKeyName 0", 0},
        {"start", effStartProcess, 0, 0, 0, Ptr::None, "startProcess", 0},
        {"stop", effStopProcess, 0, 0, 0, Ptr::None, "stopProcess", 0},
        {"precision", effSetProcessPrecision, 0, kVstProcessPrecision64, 0, Ptr::None,
         "setProcessPrecision 1", 0},
        {"MIDI inputs", effGetNumMidiInputChannels, 0, 0, 0, Ptr::None, "", 16},
        {"editor rectangle", effEditGetRect, 0, 0, 0, Ptr::Rect, "editor getRect", 1},
        {"editor open", effEditOpen, 0, 0, 0, Ptr::Window, "editor open", 1},
        {"editor idle", effEditIdle, 0, 0, 0, Ptr::None, "editor idle", 0},
        {"editor close", effEditClose, 0, 0, 0, Ptr::None, "editor close", 0},
        {"key down", effEditKeyDown, 'a', VKEY_RETURN, MODIFIER_SHIFT, Ptr::None, "editor onKeyDown 97 4 1",
         1},
        {"key up", effEditKeyUp, 'a', 0, 0, Ptr::None, "editor onKeyUp 97", 1},
        {"knob mode", effSetEditKnobMode, 0, 2, 0, Ptr::None, "editor setKnobMode 2", 1},
        {"identify", effIdentify, 0, 0, 0, Ptr::None, "", CCONST('N', 'v', 'E', 'f')},
        {"unknown opcode", 200, 0, 0, 0, Ptr::None, "", 0},
    };
    Probe& p = make();
    // Not deleted here: the effClose test shows that an attached editor goes together with its
    // plug-in.
    ProbeEditor* editor = new ProbeEditor(&p, log, nullptr);
    p.setEditor(editor);

    char text[64] = "receiveVstMidiEvent";
    VstMidiEvent midi[2] = {};
    // The record has room for two event pointers, which matches the count set here, so no larger
    // allocation is needed.
    VstEvents events{};
    events.numEvents = 2;
    events.events[0] = reinterpret_cast<VstEvent*>(&midi[0]);
    events.events[1] = reinterpret_cast<VstEvent*>(&midi[1]);
    VstPinProperties pin{};
    MidiProgramName midiName{};
    ERect* rect = nullptr;
    int window = 0;

    for (const RouteCase& c : cases)
    {
        void* ptr = nullptr;
        switch (c.ptr)
        {
        case Ptr::None:
            break;
        case Ptr::Text:
            ptr = text;
            break;
        case Ptr::Events:
            ptr = &events;
            break;
        case Ptr::Pin:
            ptr = &pin;
            break;
        case Ptr::MidiName:
            ptr = &midiName;
            break;
        case Ptr::Rect:
            ptr = &rect;
            break;
        case Ptr::Window:
            ptr = &window;
            break;
        }
        // Each row starts with an empty log, so its expectation does not depend on the rows before
        // it.
        log.clear();
        const VstIntPtr result = dispatch(c.opcode, c.index, c.value, ptr, c.opt);
        EXPECT_EQ(joined(), c.expectedLog) << c.what;
        EXPECT_EQ(result, c.expectedResult) << c.what;
        std::strcpy(text, "receiveVstMidiEvent"); // text opcodes may write into it
    }
    // Checks what was written through the pointers during the loop: the rectangle's address must
    // be the editor's own member, and the pin record must carry the probe's label.
    EXPECT_EQ(rect, &editor->rect);
    EXPECT_STREQ(pin.label, "Out");
}

// An effect without a window is normal, so these opcodes must do nothing instead of calling
// through a missing editor.
TEST_F(AudioEffectFixture, EditorOpcodesWithoutAnEditorAnswerZero)
{
    make();
    ERect* rect = nullptr;
    EXPECT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(dispatch(effEditOpen, 0, 0, &rect), 0);
    EXPECT_EQ(dispatch(effEditMouse, 1, 2), 0);
    EXPECT_EQ(dispatch(effEditKeyDown, 'a', 0), 0);
    dispatch(effEditIdle);
    dispatch(effEditClose);
    // Still null, so neither call wrote through the pointer it was given.
    EXPECT_EQ(rect, nullptr);
    EXPECT_EQ(probe->getAeffect()->flags & effFlagsHasEditor, 0);
}

// The three answers must arrive with their sign intact, because -1 and 0 mean different things to
// a host.
TEST_F(AudioEffectFixture, CanDoAnswersYesNoAndDontKnow)
{
    struct Case
    {
        const char* text;
        VstIntPtr expected;
    } cases[] = {{"receiveVstEvents", 1},  {"receiveVstMidiEvent", 1},  {"midiProgramNames", 1},
                 {"sendVstMidiEvent", -1}, {"plugAsChannelInsert", -1}, {"bypass", 0}};
    make();
    for (const Case& c : cases)
    {
        char text[64];
        // The dispatcher takes a pointer to writable memory, so the constant text is copied first.
        std::strcpy(text, c.text);
        EXPECT_EQ(dispatch(effCanDo, 0, 0, text), c.expected) << c.text;
    }
    // Without a text the answer is the one for unknown.
    EXPECT_EQ(dispatch(effCanDo, 0, 0, nullptr), 0);
}

// Index 1 means the current program only and 0 the whole bank, which the probe sees as its
// isPreset argument.
TEST_F(AudioEffectFixture, ChunkOpcodesHandOverThePluginsMemoryAndTheHostsBytes)
{
    Probe& p = make();
    void* data = nullptr;
    EXPECT_EQ(dispatch(effGetChunk, 1, 0, &data), 5);
    EXPECT_EQ(data, p.chunk);
    EXPECT_EQ(dispatch(effGetChunk, 0, 0, &data), 5);
    EXPECT_EQ(joined(), "getChunk preset=1 | getChunk preset=0");

    // A plug-in that has no chunk leaves no stale pointer behind.
    p.emptyChunk = true;
    // Starts from a pointer that is not null. The probe leaves it alone when it has no chunk, so
    // the null checked next must come from the dispatcher.
    data = &p;
    EXPECT_EQ(dispatch(effGetChunk, 0, 0, &data), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(dispatch(effGetChunk, 0, 0, nullptr), 0);

    log.clear();
    char bytes[3] = {'a', 'b', 'c'};
    EXPECT_EQ(dispatch(effSetChunk, 0, 3, bytes), 1);
    // Passes only two of the three bytes, and "ab" below shows that the size was respected and the
    // earlier data replaced.
    EXPECT_EQ(dispatch(effSetChunk, 1, 2, bytes), 1);
    EXPECT_EQ(joined(), "setChunk 3 preset=0 | setChunk 2 preset=1");
    EXPECT_EQ(p.received, "ab");

    // Sizes that cannot describe a chunk never reach the plug-in.
    log.clear();
    EXPECT_EQ(dispatch(effSetChunk, 0, -1, bytes), 0);
    EXPECT_EQ(dispatch(effSetChunk, 0, 16, nullptr), 0);
    // 2 to the power 40 does not fit the 32-bit size of setChunk. Cut down to 32 bits it would be
    // 0 and look like a valid empty chunk, so the check has to happen on the wide value.
    EXPECT_EQ(dispatch(effSetChunk, 0, VstIntPtr(1) << 40, bytes), 0);
    EXPECT_EQ(joined(), "");
}

// Describes one text opcode for both tests below, the one with normal texts and the one with texts
// that are too long.
struct TextCase
{
    VstInt32 opcode;
    const char* normal; // what the probe writes normally
    std::size_t limit;  // the protocol's buffer size for the opcode
    // Opcodes whose virtual method returns bool pass on its 1, while those whose method returns
    // nothing answer 0.
    VstIntPtr result;
};

const TextCase kTextCases[] = {
    {effGetEffectName, "QUORX2", kVstMaxEffectNameLen, 1},
    {effGetVendorString, "Velorin", kVstMaxVendorStrLen, 1},
    {effGetProductString, "QUORX2", kVstMaxProductStrLen, 1},
    {effGetParamName, "Cutoff", kVstMaxParamStrLen, 0},
    {effGetParamLabel, " ", kVstMaxParamStrLen, 0},
    {effGetParamDisplay, "", kVstMaxParamStrLen, 0},
    {effGetProgramName, "Init", kVstMaxProgNameLen, 0},
    {effGetProgramNameIndexed, "Init", kVstMaxProgNameLen, 1},
};

// Guards against cutting too eagerly: texts within the limit must come through unchanged,
// including a single space and an empty text.
TEST_F(AudioEffectFixture, TextAnswersArriveWhole)
{
    make();
    for (const TextCase& c : kTextCases)
    {
        char buffer[512];
        // With a non-zero filling, the empty parameter display passes only if a terminator was
        // really written.
        std::memset(buffer, 0x5A, sizeof(buffer));
        EXPECT_EQ(dispatch(c.opcode, 0, 0, buffer), c.result) << c.opcode;
        EXPECT_STREQ(buffer, c.normal) << c.opcode;
    }
}

// Hosts allocate just the agreed size, so one byte more would damage their memory. The oversized
// buffer here makes such a byte measurable.
TEST_F(AudioEffectFixture, TextAnswersStayWithinTheProtocolsLimits)
{
    Probe& p = make();
    p.longTexts = true;
    for (const TextCase& c : kTextCases)
    {
        unsigned char buffer[512];
        std::memset(buffer, 0xA5, sizeof(buffer));
        dispatch(c.opcode, 0, 0, buffer);
        // Ends up one past the last changed byte. The filling 0xA5 is neither a capital letter nor
        // zero, so no written byte can pass as untouched.
        std::size_t touched = 0;
        for (std::size_t i = 0; i < sizeof(buffer); ++i)
            if (buffer[i] != 0xA5)
                touched = i + 1;
        // Must be equal, not merely within bounds: with a limit of 8, seven letters and the
        // terminator are written, so the available room is also fully used.
        EXPECT_EQ(touched, c.limit) << c.opcode;
        EXPECT_EQ(buffer[c.limit - 1], 0) << c.opcode;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), cut(kLongText, c.limit - 1)) << c.opcode;
    }
    // No buffer, no write.
    for (const TextCase& c : kTextCases)
        EXPECT_EQ(dispatch(c.opcode, 0, 0, nullptr), 0) << c.opcode;
}

// Pairs a host's answer to the vendor query with the two flags the plug-in should derive from it.
struct FlagCase
{
    const char* what;
    std::optional<std::string> vendor;
    bool standalone;
    bool audioUnit;
};

TEST_F(AudioEffectFixture, VendorStringAskedAtConstructionSetsTheHostFlags)
{
    // Only the exact names count: a longer name, another case or the maker's name alone sets
    // nothing. The 135 characters plus terminator take 136 bytes, more than the 64 of the protocol
    // limit.
    const FlagCase cases[] = {
        {"standalone", std::string("VelorinStandalone"), true, false},
        {"audio unit bridge", std::string("VelorinAudioUnit"), false, true},
        {"another host", std::string("Ardour Community"), false, false},
        {"the maker alone", std::string("Velorin"), false, false},
        {"a longer name", std::string("VelorinStandalone2"), false, false},
        {"case differs", std::string("velorinstandalone"), false, false},
        {"empty answer", std::string(""), false, false},
        {"a host filling the whole buffer", std::string(135, 'V'), false, false},
        {"no answer", std::nullopt, false, false},
    };
    for (const FlagCase& c : cases)
    {
        // Must come before make, because the constructor asks once and the flags follow from that
        // answer.
        host.vendor = c.vendor;
        Probe& p = make();
        EXPECT_EQ(p.standaloneHost, c.standalone) << c.what;
        EXPECT_EQ(p.audioUnitHost, c.audioUnit) << c.what;

        ProbeEditor* editor = new ProbeEditor(&p, log, nullptr);
        p.setEditor(editor);
        log.clear();
        // x travels in index, y in value and the button in opt. Only a flagged host gets the hook
        // that takes the button, since for others the number in opt is not passed on.
        dispatch(effEditMouse, 10, 20, nullptr, 2.0f);
        const bool flagged = c.standalone || c.audioUnit;
        EXPECT_EQ(joined(), flagged ? "editor mouseEx 10 20 2" : "editor mouse 10 20") << c.what;
    }
}

TEST_F(AudioEffectFixture, VendorQueryIsTheConstructorsOnlyHostCallAndStartsFromASpace)
{
    host.vendor = std::string("VelorinStandalone");
    // Created directly because make would erase the recorded calls this test needs. TearDown still
    // deletes it.
    probe = new Probe(fakeCallback, log, &closed);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].opcode, audioMasterGetVendorString);
    // The buffer held a single space when the host was asked, so a host that writes nothing leaves
    // a harmless text behind and not random bytes.
    EXPECT_EQ(host.calls[0].text, " ");
}

// A plug-in can be created with no host at all, and each call that would go to the host must then
// fall back to a fixed answer.
TEST_F(AudioEffectFixture, WithoutAHostCallbackNoFlagIsSetAndTheMouseGoesToTheOldHook)
{
    probe = new Probe(nullptr, log, &closed);
    EXPECT_FALSE(probe->standaloneHost);
    EXPECT_FALSE(probe->audioUnitHost);
    probe->setEditor(new ProbeEditor(probe, log, nullptr));
    log.clear();
    dispatch(effEditMouse, 1, 2, nullptr, 1.0f);
    EXPECT_EQ(joined(), "editor mouse 1 2");
    probe->setParameterAutomated(1, 0.5f); // reaches the plug-in, nobody to tell
    EXPECT_EQ(log.back(), "setParameter 1 0.500000");
    EXPECT_EQ(probe->getTimeInfo(kVstTempoValid), nullptr);
    // With nobody to ask, the version falls back to 1, the same as for a host that answers 0.
    EXPECT_EQ(probe->getMasterVersion(), 1);
}

// The shared log proves the order. If the host were told first, it could read the parameter back
// and still get the old value.
TEST_F(AudioEffectFixture, AutomatedSetterSetsFirstThenTellsTheHost)
{
    Probe& p = make();
    p.setParameterAutomated(5, 0.5f);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "setParameter 5 0.500000");
    EXPECT_EQ(log[1], "host " + std::to_string(audioMasterAutomate) + " 5 0.500000");
}

// The function wraps one method of the plug-in and converts its result to the common integer type,
// so methods with different return types fit one table.
struct HostCallCase
{
    const char* what;
    std::function<VstIntPtr(Probe&)> call;
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    VstIntPtr expectedResult;
};

TEST_F(AudioEffectFixture, HostQueriesUseTheirOpcodesAndArguments)
{
    // Static, so that the lambdas below can use both buffers without capturing them.
    static char vendor[kVstMaxVendorStrLen];
    static char canDoText[] = "sizeWindow";
    // Two numbers often share the same call: sizeWindow(640, 480) sends the width as index and the
    // height as value, and the wanted time fields travel in value. For wantEvents the comma
    // discards the call's own result and supplies the 0 that the table expects.
    const HostCallCase cases[] = {
        {"time info", [](Probe& p) { return ToVstPtr(p.getTimeInfo(kVstTempoValid)); }, audioMasterGetTime, 0,
         kVstTempoValid, ToVstPtr(&currentHost->time)},
        {"want events", [](Probe& p) { return p.wantEvents(), VstIntPtr(0); }, audioMasterWantMidi, 0, 1, 0},
        {"begin edit", [](Probe& p) { return VstIntPtr(p.beginEdit(7)); }, audioMasterBeginEdit, 7, 0, 1},
        {"end edit", [](Probe& p) { return VstIntPtr(p.endEdit(7)); }, audioMasterEndEdit, 7, 0, 1},
        {"size window", [](Probe& p) { return VstIntPtr(p.sizeWindow(640, 480)); }, audioMasterSizeWindow,
         640, 480, 1},
        {"host vendor", [](Probe& p) { return VstIntPtr(p.getHostVendorString(vendor)); },
         audioMasterGetVendorString, 0, 0, 1},
        {"host product", [](Probe& p) { return VstIntPtr(p.getHostProductString(vendor)); },
         audioMasterGetProductString, 0, 0, 1},
        {"host can do", [](Probe& p) { return VstIntPtr(p.canHostDo(canDoText)); }, audioMasterCanDo, 0, 0,
         1},
        {"update display", [](Probe& p) { return VstIntPtr(p.updateDisplay()); }, audioMasterUpdateDisplay, 0,
         0, 1},
        {"io changed", [](Probe& p) { return VstIntPtr(p.ioChanged()); }, audioMasterIOChanged, 0, 0, 1},
        {"host version", [](Probe& p) { return VstIntPtr(p.getMasterVersion()); }, audioMasterVersion, 0, 0,
         2400},
    };
    Probe& p = make();
    for (const HostCallCase& c : cases)
    {
        host.calls.clear();
        EXPECT_EQ(c.call(p), c.expectedResult) << c.what;
        // Exactly one host call per method, and fatal otherwise, because the next lines read the
        // first entry.
        ASSERT_EQ(host.calls.size(), 1u) << c.what;
        EXPECT_EQ(host.calls[0].opcode, c.opcode) << c.what;
        EXPECT_EQ(host.calls[0].index, c.index) << c.what;
        EXPECT_EQ(host.calls[0].value, c.value) << c.what;
    }
    // Both text rows write to the same buffer, so the product name from the later row is what
    // remains.
    EXPECT_STREQ(vendor, "SomeProduct");

    host.hasTime = false;
    EXPECT_EQ(p.getTimeInfo(kVstTempoValid), nullptr);
    // An answer of 0 is treated as a host that does not know the question.
    host.version = 0;
    EXPECT_EQ(p.getMasterVersion(), 1); // an old host
}

// effClose ends the life of the object behind the AEffect, so neither the probe nor its record may
// be used after it.
TEST_F(AudioEffectFixture, EffCloseDeletesTheInstanceAndItsEditor)
{
    Probe& p = make();
    bool editorGone = false;
    p.setEditor(new ProbeEditor(&p, log, &editorGone));
    EXPECT_NE(p.getAeffect()->flags & effFlagsHasEditor, 0);
    EXPECT_EQ(dispatch(effClose), 1);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(editorGone);
    // The close hook runs before destruction, while the overrides can still be called.
    EXPECT_EQ(log.front(), "close");
}

// Detaching does not destroy the editor, so ownership returns to the caller, who deletes it at the
// end.
TEST_F(AudioEffectFixture, SetEditorNullClearsTheEditorFlag)
{
    Probe& p = make();
    ProbeEditor* editor = new ProbeEditor(&p, log, nullptr);
    p.setEditor(editor);
    p.setEditor(nullptr);
    EXPECT_EQ(p.getAeffect()->flags & effFlagsHasEditor, 0);
    delete editor;
}

// A host may be built with another compiler or language and cannot be expected to catch a C++
// exception, so the dispatcher turns it into the answer 0.
TEST_F(AudioEffectFixture, AnExceptionFromThePluginNeverReachesTheHost)
{
    make();
    EXPECT_EQ(dispatch(effVendorSpecific, CCONST('t', 'h', 'r', 'w')), 0);
}
} // namespace
