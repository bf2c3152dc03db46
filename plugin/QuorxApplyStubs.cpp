// Quorx: placeholders for the engine part of the global and performance parameters, the voice
// switches and the cord switches, until their own files replace this one. Stored values and the
// editor push are already done by setParameterEx; nothing reaches the engine from here.
#include "Quorx.h"

void Quorx::ApplyGlobalParameter(int /*id*/, float /*value*/) {}

bool Quorx::ApplyVoiceSwitch(int /*voice*/, int /*local*/, float /*value*/)
{
    return false;
}

void Quorx::ApplyConnections(int /*voice*/, int /*local*/, float /*value*/) {}
