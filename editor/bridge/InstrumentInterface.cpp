// InstrumentInterface: the base operations, forwarded to the instrument, and the host codes.
#include "InstrumentInterface.h"

#include "VstInstInterface.h"

#include <cstring>

// Passes GUI requests on to the instrument object given at construction and turns the host's
// vendor string into a code. Parameter writes take the automated route, gestures become begin and
// end edits, and note on and note off share one event call. A derived bridge can override the
// forwards and still use the host lookup, a table scan that getHost feeds with the instrument's
// answer.
void InstrumentInterface::setParameter(int id, float value)
{
    mInstrument->setParameterAutomated(id, value);
}

void InstrumentInterface::setIntParameter(int id, int value)
{
    mInstrument->setIntParameter(id, value);
}

float InstrumentInterface::getParameter(int id)
{
    return mInstrument->getParameter(id);
}

int InstrumentInterface::getIntParameter(int id)
{
    return mInstrument->getIntParameter(id);
}

void InstrumentInterface::getMultiParameter(int id, float& value, bool& multiple)
{
    multiple = false;
    value = mInstrument->getParameter(id);
}

int InstrumentInterface::getEtatLed(int led)
{
    return mInstrument->getEtatLed(led);
}

void InstrumentInterface::sendNoteOn(int note, int velocity, int channel)
{
    mInstrument->TraitEvenement(note, velocity, channel);
}

void InstrumentInterface::sendNoteOff(int note, int channel)
{
    mInstrument->TraitEvenement(note, 0, channel);
}

const char* InstrumentInterface::ParamName(long id)
{
    return mInstrument->ParamName(static_cast<int>(id));
}

const char* InstrumentInterface::ParamToValue(long id)
{
    return mInstrument->ParamToValue(static_cast<int>(id));
}

bool InstrumentInterface::setFrameSize(int width, int height)
{
    return mInstrument->sizeWindow(width, height);
}

bool InstrumentInterface::isMidiControlable(int id)
{
    return mInstrument->TestParametreMidi(id);
}

void InstrumentInterface::startMidiLearn(int id)
{
    mInstrument->startMidiLearn(id);
}

void InstrumentInterface::stopMidiLearn(int id)
{
    mInstrument->stopMidiLearn(id);
}

void InstrumentInterface::beginParameterAutomated(int id)
{
    mInstrument->beginEdit(id);
}

void InstrumentInterface::endParameterAutomated(int id)
{
    mInstrument->endEdit(id);
}

namespace
{
struct HostPrefix
{
    const char* prefix;
    int code;
};

// Scanned from the top, so an entry whose prefix begins another entry's prefix must stand after
// it, or the longer one could not be reached.
constexpr HostPrefix kHostPrefixes[] = {
    {"VelorinAudioUnit", kHostAudioUnit},
    {"ProTools", kHostProTools},
    {"Image-Line", kHostImageLine},
    {"FXpansion Audio", kHostFXpansion},
    {"DigitalPerformer", kHostDigitalPerformer},
    {"Logic", kHostLogic},
    {"Velorin Tone Gallery", kHostToneGallery},
};

// Longer than any vendor string a host writes (the protocol's limit is 64 bytes).
constexpr int kVendorBufferSize = 256;
} // namespace

// vendor must be a terminated string. Comparing over the prefix's length ignores whatever the host
// writes after it; an empty string matches no entry and gives kHostOther.
int InstrumentInterface::hostCodeOf(const char* vendor)
{
    for (const HostPrefix& host : kHostPrefixes)
        if (std::strncmp(vendor, host.prefix, std::strlen(host.prefix)) == 0)
            return host.code;
    return kHostOther;
}

int InstrumentInterface::getHost()
{
    // Zero-filled, so that a host that writes nothing reads as an empty string; the last byte is
    // set again after the call in case the text filled the buffer.
    char vendor[kVendorBufferSize] = {};
    mInstrument->getHostVendorString(vendor);
    vendor[kVendorBufferSize - 1] = '\0';
    return hostCodeOf(vendor);
}
