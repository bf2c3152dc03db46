// CQuor::Parametrage: the engine's message codes.
#include "Quor.h"

namespace
{
constexpr int64_t kToucheMin = 21;
constexpr int64_t kToucheMax = 127;
constexpr int64_t kVelociteMax = 126;
constexpr int64_t kToutesNotes = -1;
} // namespace

void CQuor::RecalculeRatio(int64_t s)
{
    for (int64_t l = 0; l < 2; ++l)
    {
        const float(&f)[5][kNbrVoies] = mFacteur[l];
        mRatio[l][s] = f[0][s] * f[1][s] * f[2][s] * f[3][s] * f[4][s] * mEcartPitch[s] * mAccordGeneral;
    }
}

long CQuor::Parametrage(ParamQuor* p, long code)
{
    if (p == nullptr)
        return 0;
    switch (code)
    {
    case kMsgNote:
    {
        int64_t touche;
        int64_t velocite = p->velocity;
        if (p->selector == kNoteOnSelector)
        {
            touche = Borne(p->note, kToucheMin, kToucheMax);
            velocite = Borne(p->velocity, 0, kVelociteMax);
        }
        else
        {
            // A note off is stored negated. Its key is clamped first, so that a negative key
            // other than "all notes off" cannot come back out of the ring as a note on.
            touche = p->note == kToutesNotes ? kToutesNotes : -Borne(p->note, kToucheMin, kToucheMax);
        }
        const int64_t suivant = (mAnneauEcriture + 1) % kTailleAnneauNotes;
        if (suivant == mAnneauLecture)
        {
            // Full: unread entries are never overwritten. An all-notes-off still gets through by
            // taking the place of the newest entry, which it supersedes.
            if (touche == kToutesNotes)
            {
                const int64_t dernier = (mAnneauEcriture + kTailleAnneauNotes - 1) % kTailleAnneauNotes;
                mAnneauTouche[dernier] = touche;
                mAnneauCanal[dernier] = p->channel;
                mAnneauVelocite[dernier] = velocite;
            }
            ++mNotesPerdues;
            break;
        }
        mAnneauTouche[mAnneauEcriture] = touche;
        mAnneauCanal[mAnneauEcriture] = p->channel;
        mAnneauVelocite[mAnneauEcriture] = velocite;
        mAnneauEcriture = suivant;
        break;
    }
    case kMsgSampleRate:
    {
        const float fs = p->sampleRate;
        if (!(fs > 0.0f) || !std::isfinite(fs))
            break; // the engine cannot run at such a rate; keep the current one
        mFs = fs;
        mEchParMs = fs * 0.001f;
        mEqEffets.Initialize(1.0f / fs);
        CalculCoefficients();
        ChgtFreqEch(fs);
        break;
    }
    case kMsgFilter1:
    case kMsgFilter2:
    case kMsgFilter3:
    case kMsgFilter4:
    case kMsgOscShape1:
    case kMsgOscShape2:
    case kMsgPitchFactorA1:
    case kMsgPitchFactorA2:
    case kMsgOscWave1:
    case kMsgOscWave2:
    case kMsgPitchFactorsCD1:
    case kMsgPitchFactorsCD2:
    case kMsgPwmDepth1:
    case kMsgPwmDepth2:
    case kMsgOscFm1:
    case kMsgOscFm2:
    case kMsgFilterAmounts1:
    case kMsgFilterAmounts2:
    case kMsgFilterAmounts3:
    case kMsgFilterAmounts4:
    case kMsgFilterFm1:
    case kMsgFilterFm2:
    case kMsgFilterFm3:
    case kMsgFilterFm4:
    case kMsgVcaLevel1:
    case kMsgVcaLevel2:
    case kMsgVcaAmount5First:
    case kMsgVcaAmount5Second:
    case kMsgVcaAmounts1:
    case kMsgVcaAmounts2:
    case kMsgMatrixAmount:
    case kMsgGlide:
    case kMsgLfoPoly:
    case kMsgEnvelope:
    case kMsgKeyboardScaling:
    case kMsgLfoGlobal:
    case kMsgLfoGlobalDepth:
    case kMsgRingMod:
    case kMsgFilterOffset:
    case kMsgPan:
    case kMsgLevel:
    case kMsgBalance:
    case kMsgMasterVolume:
    case kMsgPortamentoSwitch:
    case kMsgRingSend:
    case kMsgEffectsSend:
    case kMsgChorus:
    case kMsgPressure:
    case kMsgZone:
    case kMsgZonePosition:
    case kMsgWheel:
    case kMsgPitchBend:
    case kMsgMixerGain:
    case kMsgPoles1:
    case kMsgPoles2:
    case kMsgArpeggiator:
    case kMsgDelay:
    case kMsgSustainPedal:
    case kMsgSustainSettings:
    case kMsgExpression:
    case kMsgExpressionMode:
    case kMsgLfoPolyProgram:
    case kMsgBendRange:
    case kMsgCardCount:
    case kMsgMasterTune:
    case kMsgDetuneSpread:
        // Accepted; these parameters are not applied yet.
        break;
    default:
        break;
    }
    return 0;
}
