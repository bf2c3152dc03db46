// Quorx: the program record as the VST chunk (restored with byte-order detection), program
// selection and names, the whole-program re-application and the voice clipboard.
#include "Quorx.h"

#include "ParamIds.h"
#include "ProgramRecordAccess.h"
#include "QuorxSelection.h"

#include <algorithm>
#include <cstring>

using quorx::record::CopyRecord;
using quorx::record::LoadFloat;
using quorx::record::LoadTexts;
using quorx::record::StoreFloat;
using quorx::record::StoreTexts;

namespace
{
constexpr size_t kChunkSize = sizeof(ParamProgramme);
static_assert(ParamProgrammeV1::kNameTextSize == 24, "the preset-name texts are 24 bytes");

// Copies a name field, which need not hold a terminator, into a buffer of `capacity` bytes.
void CopyName(char* to, size_t capacity, const char* from, size_t fieldSize)
{
    if (to == nullptr || capacity == 0)
        return;
    const size_t limit = std::min(capacity - 1, fieldSize);
    size_t n = 0;
    for (; n < limit && from[n] != '\0'; ++n)
        to[n] = from[n];
    to[n] = '\0';
}

bool ValidVoice(long voice)
{
    return voice >= 0 && voice < ParamProgrammeV1::kNbVoices;
}

void CopyBlock(ParamSem& to, const ParamSem& from)
{
    for (int slot = 0; slot < ParamSem::kNbFloats; ++slot)
        StoreFloat(to.slot(slot), LoadFloat(from.slot(slot)));
}
} // namespace

// --- Chunk ----------------------------------------------------------------------------------------

VstInt32 Quorx::setChunk(void* data, VstInt32 byteSize, bool /*isPreset*/)
{
    if (mProgram == nullptr)
        return 0;
    EngineAccess access(*this, true);
    mEngine.PanicReStart();
    // The chunk is the newer program: a program change's load still waiting for a callback is dropped.
    mDeferredLoad.store(false, std::memory_order_release);

    // The new program is made aside (defaults, the default configuration, then the chunk's bytes
    // in the machine's byte order) and replaces the live record in one pass. Behind a short chunk
    // the defaults stay, and the fields the defaults leave alone keep their previous values.
    ParamProgramme incoming;
    CopyRecord(incoming, *mProgram);
    incoming.controlMapId = 0;
    incoming.setToDefaultV1();
    ControlMapClient& client = mControlManager.getClient();
    if (const ControlMap* defaultMap = client.getDefault())
        incoming.controlMapId = defaultMap->getId();

    // A size of 0 or less copies nothing; a longer chunk gives only the record's bytes.
    const size_t copied =
        (data != nullptr && byteSize > 0) ? std::min(static_cast<size_t>(byteSize), kChunkSize) : 0;
    if (copied > 0)
        std::memcpy(static_cast<void*>(&incoming), data, copied);
    // Only the chunk's own words are reversed: the defaults behind a short chunk are native.
    if (incoming.needsSwap(copied))
        incoming.swapChunk(copied);
    // The tuning goes on to the preferences and every later instance: a value outside 0..1 (or
    // NaN) is refused, and the previous one stays.
    for (int id = ParamIds::kFirstTuning; id <= ParamIds::kLastTuning; ++id)
    {
        const int index = ParamFloatIndex(id);
        if (!ParamIds::IsTuningValue(incoming.floatAt(index)))
            incoming.floatAt(index) = LoadFloat(mProgram->floatAt(index));
    }
    CopyRecord(*mProgram, incoming);

    LectureNomProgramme();
    setProgram(0);
    try
    {
        client.load(static_cast<int>(mProgram->controlMapId));
    }
    catch (...)
    {
    }
    return 0;
}

// The sound map's whole-record write (a morph press): the record, then every parameter re-applied.
void Quorx::setChunk(const ParamProgramme* program)
{
    if (program == nullptr || mProgram == nullptr)
        return;
    {
        EngineAccess access(*this, false);
        CopyRecord(*mProgram, *program);
    }
    setProgram(curProgram);
}

// --- Programs -------------------------------------------------------------------------------------

void Quorx::setProgram(VstInt32 program)
{
    if (program < 0 || program >= mNbPrograms || mProgram == nullptr)
        return;
    EngineAccess access(*this, true);
    curProgram = program;
    // Every parameter is written back: the host hears of its own ids 0..548, in order.
    for (int id = 0; id < ParamIds::kNbVstParameters; ++id)
        setParameterAutomated(id, getParameter(id));
    for (int id = ParamIds::kFirstVoiceExtra;
         id < ParamIds::kFirstVoiceExtra + 8 * ParamIds::kVoiceExtraBlock; ++id)
        setParameter(id, getParameter(id));
    for (int id = ParamIds::kFirstPerformance; id <= ParamIds::kLastPerformance; ++id)
        setParameter(id, getParameter(id));
}

void Quorx::setSinglePatch()
{
    for (int id = 0; id < ParamIds::kFirstGlobal; ++id)
        setParameter(id, getParameter(id));
    for (int id = ParamIds::kFirstVoiceExtra;
         id < ParamIds::kFirstVoiceExtra + 8 * ParamIds::kVoiceExtraBlock; ++id)
        setParameter(id, getParameter(id));
}

bool Quorx::copyProgram(VstInt32 destination)
{
    // The one program copied onto itself: nothing changes.
    return destination >= 0 && destination < mNbPrograms;
}

void Quorx::getProgramName(char* name)
{
    if (name == nullptr)
        return;
    if (mProgram == nullptr)
    {
        name[0] = '\0';
        return;
    }
    quorx::record::Texts texts = LoadTexts(*mProgram);
    CopyName(name, kVstMaxProgNameLen, texts.programName(), sizeof mProgram->programName);
}

void Quorx::setProgramName(char* name)
{
    if (name == nullptr || mProgram == nullptr)
        return;
    constexpr size_t kField = sizeof mProgram->programName;
    quorx::record::Texts texts = LoadTexts(*mProgram);
    std::strncpy(texts.programName(), name, kField - 1); // reads at most 49 characters
    texts.programName()[kField - 1] = '\0';
    StoreTexts(*mProgram, texts);
}

bool Quorx::getProgramNameIndexed(VstInt32 /*category*/, VstInt32 index, char* text)
{
    if (index < 0 || index >= mNbPrograms || text == nullptr || mProgram == nullptr)
        return false;
    quorx::record::Texts texts = LoadTexts(*mProgram);
    CopyName(text, kVstMaxProgNameLen, texts.programName(), sizeof mProgram->programName);
    return true;
}

// --- Path name ------------------------------------------------------------------------------------

void Quorx::ChangementNomProgramme()
{
    if (mProgram == nullptr)
        return;
    // Built aside, then stored word by word (the audio thread's loads write the names too).
    ParamProgramme names;
    StoreTexts(names, LoadTexts(*mProgram));
    names.buildPathName(mPendingNames);
    StoreTexts(*mProgram, LoadTexts(names));
}

void Quorx::LectureNomProgramme()
{
    if (mProgram == nullptr)
        return;
    SelectionHold hold(*this); // the names are the selection's
    ParamProgramme names;
    StoreTexts(names, LoadTexts(*mProgram));
    names.splitPathName(mPendingNames);
    std::memcpy(mCurrentNames, mPendingNames, sizeof mCurrentNames);
}

// --- Voice blocks ---------------------------------------------------------------------------------

void Quorx::SinglePatchDefaut(long voice)
{
    if (!ValidVoice(voice) || mProgram == nullptr)
        return;
    ParamSem defaults;
    defaults.setToDefault();
    CopyBlock(mProgram->sem[voice], defaults);
}

void Quorx::CopySem(long voice)
{
    if (!ValidVoice(voice) || mProgram == nullptr)
        return;
    CopyBlock(mClipboard, mProgram->sem[voice]);
    mClipboardFull = 1;
}

void Quorx::PasteSem(long voice)
{
    if (!ValidVoice(voice) || mProgram == nullptr)
        return;
    CopyBlock(mProgram->sem[voice], mClipboard);
    setSinglePatch();
}
