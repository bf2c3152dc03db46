// CQuor patch cords: the connection table, the cord capacity of each input and the engine's own
// control signals as patch sources.
#include "Quor.h"

namespace
{
// Inputs that hold six cords besides 82..101 (the envelope cords); every other input holds one.
constexpr int64_t kEntreesSixCordons[] = {2,  5,  6,  10, 13, 14, 17, 18, 25, 26, 33, 34,
                                          41, 42, 53, 54, 55, 56, 63, 70, 72, 73, 74, 75};

bool EntreeSixCordons(int64_t input)
{
    if (input >= 82 && input <= 101)
        return true;
    for (int64_t e : kEntreesSixCordons)
        if (e == input)
            return true;
    return false;
}
} // namespace

int64_t CQuor::GetMaxEntree(int64_t input)
{
    if (input < 0 || input >= kNbrEntrees)
        return 0;
    return EntreeSixCordons(input) ? kNbrCordons : 1;
}

// The default patch is laid here, once the engine runs.
void CQuor::PoseCordonsDefaut() {}

// Binding into the banks is not wired yet, so no cord can be added: every request that would add
// one is refused with 1. Disconnecting a source everywhere finds nothing bound and succeeds.
long CQuor::ValideConnection(int64_t source, int64_t input, int64_t position)
{
    if (mEnMarche == 0 || position < 0 || position >= kNbrPositions)
        return 1;
    if (input < 0)
        return 0;
    return 1;
}

void CQuor::LibereConnectionEntree(int64_t input, int64_t /*source*/, int64_t position)
{
    if (mEnMarche == 0 || input < 0 || input >= kNbrEntrees || position < 0 || position >= kNbrPositions)
        return;
}

int64_t* CQuor::RetourneConnectionEntree(int64_t input, int64_t position)
{
    if (input < 0 || input >= kNbrEntrees || position < 0 || position >= kNbrVoies)
        return nullptr;
    return mConnexions[input][position];
}

BufferAudio* CQuor::GetAdrOutput(int64_t type, int64_t slot)
{
    if (mEnMarche == 0)
        return nullptr;
    const int64_t s = BorneVoie(slot);
    switch (type)
    {
    case kSignalGate:
        return &mSigGate.desc[s];
    case kSignalExpression:
        return &mSigExpression;
    case kSignalMolette:
        return &mSigMolette;
    case kSignalVelocite:
        return &mSigVelocite.desc[s];
    case kSignalPression:
        return &mSigPression.desc[s];
    case kSignalPitchBend:
        return &mSigPitchBend.desc[s];
    case kSignalBrillance:
        return &mSigBrillance.desc[s];
    case kSignalNiveau:
        return &mSigNiveau.desc[s];
    case kSignalPressionMax:
        return &mSigPressionMax;
    case kSignalPositionTouche:
        return &mSigPositionTouche.desc[s];
    default:
        return nullptr;
    }
}
