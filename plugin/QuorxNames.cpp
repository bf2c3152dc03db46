// Quorx: parameter names and display texts: the host's short names, label and display, and the
// long names and value texts that the editor and the vendor call ask for.
#include "Quorx.h"

#include "ParamDisplay.h"
#include "ParamNames.h"

namespace
{
// One result buffer per calling thread: the editor, the host and the learn window may ask at the
// same time, and each caller reads its own result until its own next call.
constexpr std::size_t kNameBufferSize = 1024;
thread_local char tNameBuffer[kNameBufferSize];

// The current program's stored values, as the name and display rules read them.
quorx::params::ProgramValues StoredValues(const Quorx& instrument)
{
    return {[](const void* context, int id)
            { return static_cast<const Quorx*>(context)->getParameterEx(id, nullptr); },
            &instrument};
}
} // namespace

const char* Quorx::ParamName(int id)
{
    return quorx::params::ParamName(id, StoredValues(*this), tNameBuffer, kNameBufferSize);
}

const char* Quorx::ParamToValue(int id)
{
    return quorx::params::ParamToValue(id, StoredValues(*this), tNameBuffer, kNameBufferSize);
}

// The host's buffers for these three hold kVstMaxParamStrLen bytes: 7 characters and a terminator.
void Quorx::getParameterName(VstInt32 index, char* text)
{
    if (text != nullptr)
        quorx::params::GetParameterName(index, text, kVstMaxParamStrLen);
}

void Quorx::getParameterLabel(VstInt32 index, char* label)
{
    if (label != nullptr)
        quorx::params::GetParameterLabel(index, label, kVstMaxParamStrLen);
}

void Quorx::getParameterDisplay(VstInt32 index, char* text)
{
    if (text != nullptr)
        quorx::params::GetParameterDisplay(index, text, kVstMaxParamStrLen);
}
