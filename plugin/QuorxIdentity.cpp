// Quorx: how the instrument presents itself to the host: names, vendor and version, output pins,
// capabilities, MIDI-program answers, the maker's vendor call, the host-wheel message, host
// detection, the remembered editor position and the MIDI-learn forwarding.
#include "Quorx.h"

#include "PresetTree.h"
#include "aeffeditor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
constexpr const char* kEffectName = QUORX_MULTI_OUTPUT ? "QUORX2 (10 Voices)" : "QUORX2";
constexpr const char* kVendorName = "Velorin";
constexpr VstInt32 kVendorVersion = 2540;

constexpr const char* kMasterPinLabel = QUORX_MULTI_OUTPUT ? "QUORX Master" : "QUOR-V2";
constexpr int kMasterPins = 2;

// The maker's vendor call: index 'VelX', the selector in opt. 'stCA'/'Whee' is the host wheel.
constexpr VstInt32 kMakerIndex = CCONST('V', 'e', 'l', 'X');
constexpr VstInt32 kWheelIndex = CCONST('s', 't', 'C', 'A');
constexpr VstIntPtr kWheelValue = CCONST('W', 'h', 'e', 'e');
constexpr VstIntPtr kMakerInterfaceVersion = 12;
constexpr VstIntPtr kMakerIdentification = CCONST('V', 'L', 'X', '2'); // the same in both builds
enum MakerSelector
{
    kSelectIdentification = -1,
    kSelectVersion = 0,
    kSelectFloatValue = 11,
    kSelectNextPreset = 12,
    kSelectLoadPreset = 13,
    kSelectPresetName = 14,
    kSelectLongName = 25
};
// The vendor call's name buffers: 31 characters and a terminator.
constexpr std::size_t kMakerTextCapacity = 32;

// Host strings are read into a buffer larger than the protocol's 64 bytes, cleared beforehand.
constexpr std::size_t kHostStringSize = 136;
constexpr const char* kAudioUnitHost = "VelorinAudioUnit";
constexpr const char* kMasHost = "DigitalPerformer";
constexpr const char* kRtasHost = "ProTools";
constexpr const char* kDxiHost = "FXpansion Audio";
constexpr const char* kLogicPrefix = "Logic";

// Copies src into a buffer of capacity bytes: at most capacity - 1 bytes, never ending inside a
// UTF-8 sequence, always terminated.
void CopyText(char* dst, std::size_t capacity, const char* src)
{
    if (dst == nullptr || capacity == 0)
        return;
    std::size_t length = src != nullptr ? std::strlen(src) : 0;
    if (length >= capacity)
    {
        length = capacity - 1;
        // Back off over continuation bytes to the start of the character that was cut.
        while (length > 0 && (static_cast<unsigned char>(src[length]) & 0xC0) == 0x80)
            --length;
    }
    if (length > 0)
        std::memcpy(dst, src, length);
    dst[length] = '\0';
}

// The selector carried in opt, truncated toward zero; false when it is no integer at all.
bool SelectorOf(float opt, int& selector)
{
    if (!std::isfinite(opt) || opt < -2147483648.0f || opt >= 2147483648.0f)
        return false;
    selector = static_cast<int>(opt);
    return true;
}

bool FitsInt(VstIntPtr value)
{
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// The low 32 bits of value read as a float, truncated toward zero (saturated; NaN gives 0).
VstIntPtr FloatBitsToInt(VstIntPtr value)
{
    const auto bits = static_cast<std::uint32_t>(static_cast<std::uint64_t>(value));
    float number = 0.0f;
    std::memcpy(&number, &bits, sizeof number);
    if (std::isnan(number))
        return 0;
    if (number <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    if (number >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    return static_cast<int>(number);
}

template <class Ask> bool HostStringIs(Ask ask, const char* expected)
{
    char text[kHostStringSize] = {};
    ask(text);
    text[kHostStringSize - 1] = '\0';
    return std::strcmp(text, expected) == 0;
}
} // namespace

// --- Names, vendor and version --------------------------------------------------------------------

bool Quorx::getEffectName(char* name)
{
    CopyText(name, kVstMaxEffectNameLen, kEffectName);
    return name != nullptr;
}

bool Quorx::getProductString(char* text)
{
    CopyText(text, kVstMaxProductStrLen, kEffectName);
    return text != nullptr;
}

bool Quorx::getVendorString(char* text)
{
    CopyText(text, kVstMaxVendorStrLen, kVendorName);
    return text != nullptr;
}

VstInt32 Quorx::getVendorVersion()
{
    return kVendorVersion;
}

// --- Output pins ----------------------------------------------------------------------------------

bool Quorx::getOutputProperties(VstInt32 index, VstPinProperties* properties)
{
    // Only the label and the flags are ours; the rest of the record stays as the host gave it.
    if (properties == nullptr || index < 0)
        return false;
    const int master = static_cast<int>(mChannelCount < kMasterPins ? mChannelCount : kMasterPins);
    if (index < master)
    {
        CopyText(properties->label, sizeof properties->label, kMasterPinLabel);
        properties->flags = kVstPinIsActive | kVstPinIsStereo;
        return true;
    }
    if (kNbOutputs > kMasterPins && index >= kMasterPins && index < kNbOutputs)
    {
        // Pins 2..9 carry voice positions 1..8.
        std::snprintf(properties->label, sizeof properties->label, "QR V%1d", static_cast<int>(index) - 1);
        properties->flags = kVstPinIsActive;
        return true;
    }
    return false;
}

// --- Capabilities and MIDI programs ---------------------------------------------------------------

VstInt32 Quorx::canDo(char* text)
{
    if (text == nullptr)
        return -1;
    // No MIDI program names are offered (getMidiProgramName has none), so a host never asks for them.
    static const char* const kCanDo[] = {"receiveVstEvents", "receiveVstMidiEvent"};
    for (const char* capability : kCanDo)
        if (std::strcmp(text, capability) == 0)
            return 1;
    return -1;
}

VstInt32 Quorx::getMidiProgramName(VstInt32 /*channel*/, MidiProgramName* /*name*/)
{
    return 0; // no MIDI programs
}

VstInt32 Quorx::getCurrentMidiProgram(VstInt32 /*channel*/, MidiProgramName* /*current*/)
{
    return -1;
}

VstInt32 Quorx::getMidiProgramCategory(VstInt32 /*channel*/, MidiProgramCategory* /*category*/)
{
    return 0;
}

bool Quorx::hasMidiProgramsChanged(VstInt32 /*channel*/)
{
    return false;
}

bool Quorx::getMidiKeyName(VstInt32 /*channel*/, MidiKeyName* /*keyName*/)
{
    return false;
}

// --- The maker's vendor call and the host wheel ---------------------------------------------------

bool Quorx::IsPresetID(VstIntPtr id) const
{
    if (ptree == nullptr || !FitsInt(id) || id <= 0)
        return false;
    int bank = 0, subBank = 0, preset = 0, again = 0;
    decodeID(bank, subBank, preset, static_cast<int>(id));
    encodeID(bank, subBank, preset, again);
    return again == id && bank >= 0 && bank < ptree->GetNbrFichiers() && subBank >= 0 &&
           subBank < ptree->GetNbrBanque(bank) && preset >= 0 &&
           preset < ptree->GetNbrInstrument(bank, subBank);
}

VstIntPtr Quorx::vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    if (index == kWheelIndex)
    {
        if (value != kWheelValue || editor == nullptr || !editor->isOpen())
            return 0;
        return editor->onWheel(opt) ? 1 : 0;
    }
    if (index != kMakerIndex)
        return 0;

    int selector = 0;
    if (!SelectorOf(opt, selector))
        return 0;
    switch (selector)
    {
    case kSelectVersion:
        return kMakerInterfaceVersion;
    case kSelectIdentification:
        return kMakerIdentification;
    case kSelectLongName:
        if (ptr == nullptr || !FitsInt(value))
            return 0;
        CopyText(static_cast<char*>(ptr), kMakerTextCapacity, ParamName(static_cast<int>(value)));
        return 1;
    case kSelectNextPreset:
        // -1 starts the walk; an id that is no int ends it.
        return FitsInt(value) ? getNextPresetID(static_cast<int>(value)) : -1;
    case kSelectLoadPreset:
        // An id that names no preset of the tree loads nothing (the selection would wrap elsewhere).
        if (IsPresetID(value))
            loadPreset(static_cast<int>(value));
        return 0;
    case kSelectPresetName:
        if (ptr == nullptr)
            return 0;
        if (IsPresetID(value))
            CopyText(static_cast<char*>(ptr), kMakerTextCapacity,
                     getPresetName(static_cast<int>(value)).toRawUTF8());
        else
            CopyText(static_cast<char*>(ptr), kMakerTextCapacity, "");
        return 0;
    case kSelectFloatValue:
        return FloatBitsToInt(value);
    default:
        return 0; // 10, 15 and every other selector
    }
}

// --- Host detection -------------------------------------------------------------------------------

bool Quorx::isRunningAudioUnit()
{
    return HostStringIs([this](char* text) { AudioEffectX::getHostVendorString(text); }, kAudioUnitHost);
}

bool Quorx::isRunningMAS()
{
    return HostStringIs([this](char* text) { AudioEffectX::getHostVendorString(text); }, kMasHost);
}

bool Quorx::isRunningRTAS()
{
    return HostStringIs([this](char* text) { AudioEffectX::getHostVendorString(text); }, kRtasHost);
}

bool Quorx::isRunningDXI()
{
    return HostStringIs([this](char* text) { AudioEffectX::getHostVendorString(text); }, kDxiHost);
}

bool Quorx::isRunningLogic()
{
    char product[kHostStringSize] = {};
    getHostProductString(product);
    product[kHostStringSize - 1] = '\0';
    return product[0] == '\0' || std::strncmp(product, kLogicPrefix, std::strlen(kLogicPrefix)) == 0;
}

bool Quorx::isRunningFL4()
{
    return false;
}

// --- Editor position ------------------------------------------------------------------------------

bool Quorx::setViewPosition(VstInt32 x, VstInt32 y)
{
    mViewX.store(x, std::memory_order_relaxed);
    mViewY.store(y, std::memory_order_relaxed);
    return true;
}

void Quorx::getViewPosition(int64_t& x, int64_t& y) const
{
    x = mViewX.load(std::memory_order_relaxed);
    y = mViewY.load(std::memory_order_relaxed);
}

// --- MIDI learn, forwarded to the control-map client ----------------------------------------------

void Quorx::assignControl(ControlMap::Type type, int control, int parameter)
{
    mControlManager.getClient().assign(type, control, parameter);
}

void Quorx::clearControl(int parameter)
{
    mControlManager.getClient().clear(parameter);
}

void Quorx::setControlMin(float value)
{
    try
    {
        mControlManager.getClient().setMin(value);
    }
    catch (...)
    {
    }
}

void Quorx::setControlMax(float value)
{
    try
    {
        mControlManager.getClient().setMax(value);
    }
    catch (...)
    {
    }
}

float Quorx::getControlMin(ControlMap::Type type, int control, int parameter)
{
    try
    {
        return mControlManager.getClient().getMin(type, control, parameter);
    }
    catch (...)
    {
        return 0.0f;
    }
}

float Quorx::getControlMax(ControlMap::Type type, int control, int parameter)
{
    try
    {
        return mControlManager.getClient().getMax(type, control, parameter);
    }
    catch (...)
    {
        return 0.0f;
    }
}

bool Quorx::isLearningControl()
{
    return mControlManager.getClient().learnMode.load(std::memory_order_relaxed);
}
