// CQuor::Parametrage: the engine's message codes, each copied into engine values or a bank record.
#include "Quor.h"

#include <algorithm>

namespace
{
// Keys are clamped to 21..127, so a stored note off lies in -127..-21 and cannot be mistaken for
// kToutesNotes, which is -1.
constexpr int64_t kToucheMin = 21;
constexpr int64_t kToucheMax = 127;
constexpr int64_t kVelociteMax = 126;
constexpr int64_t kToutesNotes = -1;
constexpr float kLargeurMax = 0.99f;    // pulse width
constexpr float kTempoDefaut = 120.0f;  // taken for a tempo of 0, bpm
constexpr float kPeriodeArpMin = 4.0f;  // shortest unsynced arpeggiator step, ms
constexpr float kValeurChorus = 25.0f;  // the chorus record's spare value
constexpr int64_t kCartesMin = 1;       // a card count of 0 would leave no slot to play on
constexpr int64_t kIndexVoieMax = 1000; // positions beyond this land on the same clamped slots

// Clamps like BorneF, and takes `lo` for a value that is not a number.
float Limite(float v, float lo, float hi)
{
    // The NaN test comes first because every ordered comparison with NaN is false, so a clamp
    // cannot be relied on to catch it.
    return std::isnan(v) ? lo : BorneF(v, lo, hi);
}

// Integer part of bend x 24 + 0.5: the nearest whole number of semitones for a range of 0..1.
// Held where the conversion is defined; not a number gives 0.
int64_t DemiTonsBend(float bend)
{
    // A bend of 0.5 gives 12.5, which the cast truncates to 12; 0.3 gives 7.7 and ends as 7.
    // Truncation goes towards zero, so this rounds to nearest for non-negative bends.
    const float x = bend * 24.0f + 0.5f;
    if (std::isnan(x))
        return 0;
    return static_cast<int64_t>(BorneF(x, -1e6f, 1e6f));
}
} // namespace

// Rebuilds the pitch ratio of slot s on both oscillator lines from the stored factors. Starting
// from the factors, not from the old ratio, keeps rounding from piling up and lets a factor of 0
// be replaced later. Each case that changes a factor must call this afterwards. s is used as an
// index unchecked, so callers pass a slot that is already in range.
void CQuor::RecalculeRatio(int64_t s)
{
    for (int64_t l = 0; l < 2; ++l)
    {
        // The rows are filled by different messages: 0 by kMsgPitchFactorA, 1 by kMsgOscShape, 2
        // and 3 by kMsgPitchFactorsCD (free factor, then semitones), 4 by kMsgOscWave. A new pitch
        // source needs a row of its own, or it would overwrite another one.
        const float(&f)[5][kNbrVoies] = mFacteur[l];
        mRatio[l][s] = f[0][s] * f[1][s] * f[2][s] * f[3][s] * f[4][s] * mEcartPitch[s] * mAccordGeneral;
    }
}

// Dispatches one message. Most cases copy fields of p into a member record such as mParamOsc, then
// pass that record with a sub-code to a bank. The records outlive the call, so a field that a case
// does not set still holds what an earlier message left there. Two cases also write into p: the
// pulse width and a tempo of 0. The result is 0 whether or not the message had an effect.
long CQuor::Parametrage(ParamQuor* p, long code)
{
    if (p == nullptr)
        return 0;

    // The four slots of a voice position, one per card, whatever the card count.
    int64_t voies[kNbrCartes];
    // Clamped before the card offset is added, so an extreme position cannot overflow the sum
    // below. An out-of-range position may give the same slot more than once.
    const int64_t position = Borne(p->position, -kIndexVoieMax, kIndexVoieMax);
    for (int64_t k = 0; k < kNbrCartes; ++k)
        voies[k] = BorneVoie(position + kNbrPositions * k);

    // The table starts at kDemiTonMin, so the lowest semitone is entry 0. Clamping before the
    // subtraction keeps the index inside the table for any j.
    const auto demiTons = [this](int64_t j)
    { return mTableDemiTons[Borne(j, kDemiTonMin, kDemiTonMax) - kDemiTonMin]; };

    switch (code)
    {
    case kMsgNote:
    {
        int64_t touche;
        int64_t velocite = p->velocity;
        // The selector alone decides between on and off: a note on with velocity 0 is still queued
        // as a note on.
        if (p->selector == kNoteOnSelector)
        {
            touche = Borne(p->note, kToucheMin, kToucheMax);
            velocite = Borne(p->velocity, 0, kVelociteMax);
        }
        else
        {
            // A note off is stored negated. Its key is clamped first, so that neither a low key
            // (1 would read as "all notes off") nor a negative one can come back out of the ring
            // as something else.
            touche = p->note == kToutesNotes ? kToutesNotes : -Borne(p->note, kToucheMin, kToucheMax);
        }
        // One entry of the ring stays unused. If the write index were allowed to reach the read
        // index, a full ring would look the same as an empty one, so at most kTailleAnneauNotes -
        // 1 notes can wait.
        const int64_t suivant = (mAnneauEcriture + 1) % kTailleAnneauNotes;
        if (suivant == mAnneauLecture)
        {
            // Full: unread entries are never overwritten. An all-notes-off still gets through by
            // taking the place of the newest entry, which it supersedes.
            if (touche == kToutesNotes)
            {
                // Adding the ring size before taking the remainder keeps the index positive: with
                // the write index at 0 this gives the last entry, not -1. The write index itself
                // does not move, since an entry is replaced and none is added.
                const int64_t dernier = (mAnneauEcriture + kTailleAnneauNotes - 1) % kTailleAnneauNotes;
                mAnneauTouche[dernier] = touche;
                mAnneauCanal[dernier] = p->channel;
                mAnneauVelocite[dernier] = velocite;
            }
            // Counted in both cases: either the new note is dropped, or the entry replaced by the
            // all-notes-off is.
            ++mNotesPerdues;
            break;
        }
        mAnneauTouche[mAnneauEcriture] = touche;
        mAnneauCanal[mAnneauEcriture] = p->channel;
        mAnneauVelocite[mAnneauEcriture] = velocite;
        // The index moves last, once the three parallel arrays hold the whole entry.
        mAnneauEcriture = suivant;
        break;
    }

    case kMsgSampleRate:
    {
        const float fs = p->sampleRate;
        if (!TauxUtilisable(fs))
            break; // the engine cannot run at such a rate; keep the current one
        // mFs and mEchParMs are set before CalculCoefficients, which is given no rate as an
        // argument. At 48000 Hz, mEchParMs is 48 samples per ms.
        mFs = fs;
        mEchParMs = fs * 0.001f;
        // This call takes the sample period in seconds, while ChgtFreqEch below takes the rate in
        // Hz.
        mEqEffets.Initialize(1.0f / fs);
        CalculCoefficients();
        ChgtFreqEch(fs);
        break;
    }

    case kMsgFilter1:
    case kMsgFilter2:
    case kMsgFilter3:
    case kMsgFilter4:
    {
        // The block render hands them to the filters with each block.
        const int64_t f = code - kMsgFilter1;
        for (int64_t s : voies)
        {
            mCoupure[f][s] = p->cutoff;
            mResonance[f][s] = p->resonance;
        }
        break;
    }

    case kMsgOscShape1:
    case kMsgOscShape2:
    {
        const int64_t l = code == kMsgOscShape1 ? 0 : 1;
        // The clamped width goes back into the caller's record, so the caller sees the value in
        // use: 1.2 becomes 0.99 and NaN becomes 0.
        p->width = Limite(p->width, 0.0f, kLargeurMax);
        const float b = demiTons(p->semitones);
        for (int64_t s : voies)
        {
            mLargeur[l][s] = p->width;
            // The factor must be stored before RecalculeRatio, which reads it from mFacteur.
            mFacteur[l][1][s] = b;
            RecalculeRatio(s);
            // mParamOsc serves both oscillator banks, so the slot is set again before each call.
            mParamOsc.slot = s;
            mParamOsc.noiseLevel = p->amount;
            mOsc[l].Parametrage(&mParamOsc, COscillateur::kCodeBruit);
        }
        break;
    }

    case kMsgPitchFactorA1:
    case kMsgPitchFactorA2:
    {
        const int64_t l = code == kMsgPitchFactorA1 ? 0 : 1;
        for (int64_t s : voies)
        {
            mFacteur[l][0][s] = p->factor;
            RecalculeRatio(s);
        }
        break;
    }

    case kMsgOscWave1:
    case kMsgOscWave2:
    {
        const int64_t l = code == kMsgOscWave1 ? 0 : 1;
        const float e = demiTons(p->semitones);
        for (int64_t s : voies)
        {
            mHauteurFixe[l][s] = p->fixedPitch;
            // This option exists for the first line alone; a kMsgOscWave2 message leaves it as it
            // was.
            if (l == 0)
                mOptionOscI[s] = p->oscOption;
            mParamOsc.slot = s;
            mParamOsc.sawOn = p->waveA;
            mParamOsc.squareOn = p->waveB;
            mParamOsc.triangleOn = p->waveC;
            mOsc[l].Parametrage(&mParamOsc, COscillateur::kCodeFormes);
            mFacteur[l][4][s] = e;
            RecalculeRatio(s);
        }
        break;
    }

    case kMsgPitchFactorsCD1:
    case kMsgPitchFactorsCD2:
    {
        const int64_t l = code == kMsgPitchFactorsCD1 ? 0 : 1;
        const float d = demiTons(p->semitones);
        for (int64_t s : voies)
        {
            // Both factors are stored before a single recalculation. They multiply each other, so
            // the semitone shift and the free factor add up in pitch.
            mFacteur[l][3][s] = d;
            mFacteur[l][2][s] = p->factor;
            RecalculeRatio(s);
        }
        break;
    }

    case kMsgPwmDepth1:
    case kMsgPwmDepth2:
    {
        COscillateur& o = mOsc[code == kMsgPwmDepth1 ? 0 : 1];
        for (int64_t s : voies)
        {
            mParamOsc.slot = s;
            mParamOsc.pwmDepth = p->valueA;
            o.Parametrage(&mParamOsc, COscillateur::kCodeProfondeurPwm);
        }
        break;
    }

    case kMsgOscFm1:
    case kMsgOscFm2:
        // Sent once per bank without a slot; mParamOsc.slot still holds the slot of the last
        // message that set it.
        mParamOsc.fmAmount = p->valueA;
        mParamOsc.fmDepthAmount = p->valueB;
        mOsc[code == kMsgOscFm1 ? 0 : 1].Parametrage(&mParamOsc, COscillateur::kCodeFm);
        break;

    case kMsgFilterAmounts1:
    case kMsgFilterAmounts2:
    case kMsgFilterAmounts3:
    case kMsgFilterAmounts4:
    {
        // The first code is matched on its own and the other three are counted from
        // kMsgFilterAmounts2, giving 1, 2 and 3. Codes 2 to 4 must therefore stay consecutive, but
        // the first may lie anywhere.
        CFiltrage& f = mFiltre[code == kMsgFilterAmounts1 ? 0 : code - kMsgFilterAmounts2 + 1];
        for (int64_t s : voies)
        {
            mParamFiltre.slot = s;
            mParamFiltre.amount19 = p->valueA;
            mParamFiltre.amount18 = p->valueB;
            f.Parametrage(&mParamFiltre, CFiltrage::kCodeQuantites);
        }
        break;
    }

    case kMsgFilterFm1:
    case kMsgFilterFm2:
    case kMsgFilterFm3:
    case kMsgFilterFm4:
        mParamFiltre.fmAmount = p->valueA;
        mParamFiltre.fmDepthAmount = p->valueB;
        mFiltre[code - kMsgFilterFm1].Parametrage(&mParamFiltre, CFiltrage::kCodeFm);
        break;

    case kMsgVcaLevel1:
    case kMsgVcaLevel2:
    {
        CVca& v = mVca[code == kMsgVcaLevel1 ? 0 : 1];
        for (int64_t s : voies)
        {
            mParamVca.slot = s;
            mParamVca.level = p->amount;
            v.Parametrage(&mParamVca, CVca::kCodeNiveau);
        }
        break;
    }

    case kMsgVcaAmount5First:
    case kMsgVcaAmount5Second:
    {
        // A bank-wide value, sent once for each slot of the position.
        CVca& v = mVca[code == kMsgVcaAmount5First ? 0 : 1];
        for (int64_t k = 0; k < kNbrCartes; ++k)
        {
            mParamVca.amount5 = p->valueA;
            v.Parametrage(&mParamVca, CVca::kCodeQuantite5);
        }
        break;
    }

    case kMsgVcaAmounts1:
    case kMsgVcaAmounts2:
    {
        CVca& v = mVca[code == kMsgVcaAmounts1 ? 0 : 1];
        for (int64_t s : voies)
        {
            mParamVca.slot = s;
            mParamVca.amount8 = p->valueA;
            mParamVca.amount7 = p->valueB;
            v.Parametrage(&mParamVca, CVca::kCodeQuantites);
        }
        break;
    }

    case kMsgMatrixAmount:
        for (int64_t s : voies)
        {
            mParamMatrice.slot = s;
            mParamMatrice.channel = p->which;
            mParamMatrice.amount = p->amount;
            mMatrice.Parametrage(&mParamMatrice, CMatrice::kCodeQuantite);
        }
        break;

    case kMsgGlide:
    {
        const float t = p->glideTime;
        // The comparison is false for NaN as well as for 0 and negative times; isfinite then turns
        // away infinity, which would make the coefficient 0.
        if (t > 0.0f && std::isfinite(t))
        {
            // The time in ms becomes a number of samples, of which a hundredth is the time
            // constant. For 100 ms at 48000 Hz that is 4800 x 0.01 = 48, so the coefficient is 1 -
            // exp(-1/48), about 0.0206.
            mCoefGlisse = static_cast<float>(
                1.0 - std::exp(-1.0 / (static_cast<double>(t) * static_cast<double>(mFs) / 1000.0 * 0.01)));
            // NoteOn and NoteReplace divide 127 by this to get the glide step in keys per block:
            // 100 ms gives 2000, hence 0.0635 key. The step is fixed there, so a new time leaves a
            // glide already under way at its old speed.
            mDiviseurGlisse = 20.0f * t;
        }
        else
        {
            // 0 is no glide; a negative or undefined time is taken as 0.
            mCoefGlisse = 1.0f;
            mDiviseurGlisse = 1.0f;
        }
        // Semitones per unit of velocity: NoteOn multiplies it by the slot's velocity to find how
        // far below its pitch a note starts.
        mProfondeurToucher = p->valueA;
        mGlissando = p->option;
        break;
    }

    case kMsgLfoPoly:
    {
        CLfoPoly& l = mLfoPoly[Borne(p->which, 0, 1)];
        for (int64_t s : voies)
        {
            mParamLfoPoly.slot = s;
            mParamLfoPoly.rate = p->rate;
            mParamLfoPoly.waveform = p->waveform;
            mParamLfoPoly.tempoSync = p->tempoSync;
            mParamLfoPoly.tempo = p->tempo;
            mParamLfoPoly.division = p->division;
            l.Parametrage(&mParamLfoPoly, CLfoPoly::kCodeReglage);
        }
        break;
    }

    case kMsgEnvelope:
    {
        CAdsr& e = mEnv[Borne(p->which, 0, 3)];
        for (int64_t s : voies)
        {
            mParamAdsr.slot = s;
            // The order of p->envelope is attack, decay and release times, then initial, attack
            // and sustain levels. kMsgSustainSettings also takes its release time from entry 2.
            mParamAdsr.attackTime = p->envelope[0];
            mParamAdsr.decayTime = p->envelope[1];
            mParamAdsr.releaseTime = p->envelope[2];
            mParamAdsr.initialLevel = p->envelope[3];
            mParamAdsr.attackLevel = p->envelope[4];
            mParamAdsr.sustainLevel = p->envelope[5];
            e.Parametrage(&mParamAdsr, CAdsr::kCodeReglage);
        }
        break;
    }

    case kMsgKeyboardScaling:
    {
        // Each value is centred on 0.5, which means no scaling, and 0..1 becomes -1..1.
        // MajSuivitClavier uses slopes 0 and 1 for brightness below and above key 64, and 2 and 3
        // for level. With valueB at 0.75 the slope is 0.5, so key 96 gets 32 x 0.5 / 64 = 0.25.
        const float v[4] = {p->valueA, p->valueB, p->valueC, p->valueD};
        for (int64_t i = 0; i < 4; ++i)
            mPentes[i] = 2.0f * (v[i] - 0.5f);
        // The slopes are common to the engine, so all slots are visited and not just those of the
        // position. FinNote negates the key of a released slot, so the test picks held notes, and
        // a fading note keeps the scaling it had.
        for (int64_t s = 0; s < kNbrVoies; ++s)
            if (mToucheVoie[s] > 0)
                MajSuivitClavier(mToucheVoie[s], s);
        break;
    }

    case kMsgLfoGlobal:
        mParamLfo.rate = p->rate;
        mParamLfo.waveform = p->waveform;
        mLfo.Parametrage(&mParamLfo, CLfo::kCodeReglage);
        break;

    case kMsgLfoGlobalDepth:
        mParamLfo.depth = p->valueA;
        mLfo.Parametrage(&mParamLfo, CLfo::kCodeProfondeur);
        break;

    case kMsgRingMod:
        mParamRingMod.frequency = p->rate;
        mParamRingMod.mix = p->valueA;
        mParamRingMod.attack = p->envelope[0];
        mParamRingMod.decay = p->envelope[1];
        mParamRingMod.depth = p->envelope[4];
        mRingMod.Parametrage(&mParamRingMod, CRingMod::kCodeReglage);
        mParamRingMod.ringOn = p->option;
        mRingModActif = p->option;
        break;

    case kMsgFilterOffset:
    {
        static constexpr int64_t kOrdre[4] = {2, 3, 1, 0}; // F3, F4, F2, F1
        mParamFiltre.cutoffOffsetTarget = p->valueA;
        mParamFiltre.resonance = p->valueB;
        for (int64_t f : kOrdre)
            mFiltre[f].Parametrage(&mParamFiltre, CFiltrage::kCodeDecalage);
        break;
    }

    case kMsgPan:
        // The cards of a position sit slightly apart: +0.02, +0.01, 0 and -0.01.
        for (int64_t k = 0; k < kNbrCartes; ++k)
            mPanVoie[voies[k]] = Limite((1.0f - p->pan) + static_cast<float>(2 - k) * 0.01f, 0.0f, 1.0f);
        break;

    case kMsgLevel:
        for (int64_t s : voies)
            mNiveauVoie[s] = p->amount;
        break;

    case kMsgBalance:
        for (int64_t s : voies)
            mBalance[s] = p->amount;
        break;

    case kMsgMasterVolume:
        mVolumeGeneral = p->amount;
        break;

    case kMsgPortamentoSwitch:
        // The switch does not start a glide alone. HauteurVoie also needs a glide coefficient
        // other than 1 or, when mPedalePortamento is set, the sustain pedal value at 1.
        for (int64_t s : voies)
            mPortamento[s] = p->selector;
        break;

    case kMsgRingSend:
        for (int64_t s : voies)
            mEnvoiAnneau[s] = p->selector;
        break;

    case kMsgEffectsSend:
        for (int64_t s : voies)
            mEnvoiEffets[s] = p->selector;
        break;

    case kMsgChorus:
        mParamChorus.rate = p->rate;
        mParamChorus.depth = p->valueA;
        mParamChorus.type = p->waveform;
        mParamChorus.spareValue = kValeurChorus;
        mChorus.Parametrage(&mParamChorus, CChorus::kCodeReglage);
        // Chorus type 0 stays on even with the switch off.
        mChorusActif = (p->option != 0 || p->waveform == 0) ? 1 : 0;
        mParamChorus.chorusActive = mChorusActif;
        break;

    // The position plays no part here. With a key given, each sounding slot holding that key takes
    // the pressure, even if there are several; a released slot has its key negated and no longer
    // matches.
    case kMsgPressure:
        // A negative key is channel pressure: every sounding slot takes it.
        for (int64_t s = 0; s < kNbrVoies; ++s)
            if (mEtatVoie[s] == kEtatSonne && (p->note < 0 || mToucheVoie[s] == p->note))
                mPressionVoie[s] = p->pressure;
        break;

    case kMsgZone:
    {
        // A zone number out of range goes to the nearest zone, unlike in kMsgZonePosition, where a
        // number too high means no zone.
        Zone& z = mZones[Borne(p->zone, 0, kNbrZones - 1)];
        z.canal = p->zoneChannel;
        z.toucheBasse = p->zoneLowKey;
        z.toucheHaute = p->zoneHighKey;
        z.mode = p->zoneMode;
        z.arpege = p->selector;
        // Done on each message with the arpeggiator off, even if it was off before. The key range
        // and channel have just changed, and GestionNoteOff skips keys outside them, so a note
        // held under the old settings could otherwise miss its release.
        if (p->selector == 0)
        {
            VideArpegiateur(z);
            RelacheZone(z);
        }
        break;
    }

    case kMsgZonePosition:
    {
        // The release goes through each zone's position list, so it must come before the lists
        // change; a position moved first would leave its note sounding with no zone to end it.
        for (Zone& z : mZones)
            if (z.nbrPositions > 0)
                RelacheZone(z);
        const int64_t pos = Borne(p->position, 0, kNbrPositions - 1);
        const int64_t cible = p->zone < 0 ? 0 : p->zone; // above 3: no zone
        // The position is taken out of all zones, the target included, so it belongs to one zone
        // at most and sending the same message twice adds no duplicate.
        for (Zone& z : mZones)
        {
            for (int64_t i = 0; i < z.nbrPositions; ++i)
            {
                if (z.positions[i] != pos)
                    continue;
                // The last entry fills the gap. Removing 2 from {2, 5, 7} gives {7, 5}, and the
                // sort below restores the order. If the entry found is itself the last, it is
                // copied onto itself and then set to -1.
                z.positions[i] = z.positions[z.nbrPositions - 1];
                z.positions[z.nbrPositions - 1] = -1;
                --z.nbrPositions;
                --i; // the entry moved here is looked at too
            }
        }
        if (cible < kNbrZones)
        {
            Zone& z = mZones[cible];
            if (z.nbrPositions < kNbrPositions)
                z.positions[z.nbrPositions++] = pos;
        }
        // Removal and appending both break the ascending order, so all lists are sorted again by
        // swapping neighbours until a pass makes no swap. {7, 5, 2} becomes {5, 2, 7}, then {2, 5,
        // 7}, and a third pass ends the loop. Lists of fewer than two entries end after one pass.
        for (Zone& z : mZones)
        {
            bool echange = true;
            while (echange)
            {
                echange = false;
                for (int64_t i = 0; i + 1 < z.nbrPositions; ++i)
                {
                    if (z.positions[i] > z.positions[i + 1])
                    {
                        std::swap(z.positions[i], z.positions[i + 1]);
                        echange = true;
                    }
                }
            }
        }
        break;
    }

    case kMsgWheel:
        mMoletteCible = p->controller;
        break;

    case kMsgPitchBend:
        mBendCible = p->bend;
        break;

    case kMsgMixerGain:
        for (int64_t s : voies)
        {
            mParamMixe.slot = s;
            mParamMixe.channel = p->which;
            mParamMixe.gain = p->amount;
            mMixe.Parametrage(&mParamMixe, CSuperMixe::kCodeGain);
        }
        break;

    case kMsgPoles1:
    case kMsgPoles2:
    {
        // Line I runs through F1 and F3, line II through F2 and F4.
        const int64_t premier = code == kMsgPoles1 ? 0 : 1;
        for (int64_t s : voies)
        {
            mParamFiltre.slot = s;
            mParamFiltre.type = p->option;
            mFiltre[premier].Parametrage(&mParamFiltre, CFiltrage::kCodePoles);
            mFiltre[premier + 2].Parametrage(&mParamFiltre, CFiltrage::kCodePoles);
        }
        break;
    }

    case kMsgArpeggiator:
    {
        // Releasing hold while the arpeggiator runs drops what hold kept.
        bool vide = mArpActif != 0 && mArpTenue != p->arpHold && p->arpHold == 0;
        // Stored after the test above, which needs the previous hold setting.
        mArpTenue = p->arpHold;

        float periode;
        if (p->tempoSync == 0)
        {
            // std::max returns its first argument when the comparison is false, so a NaN period
            // passes through here and is caught by the check further down.
            periode = std::max(p->periodMs, kPeriodeArpMin);
        }
        else
        {
            // The default is written into the caller's record as well, not just used here.
            if (p->tempo == 0.0f)
                p->tempo = kTempoDefaut;
            const float tempo = p->tempo;
            // The sign of the division picks the formula. At 120 bpm a beat lasts 500 ms: 4 splits
            // it into steps of 125 ms, and -2 makes a step of two beats, 1000 ms. Synced steps are
            // not held to kPeriodeArpMin: 128 gives about 3.9 ms.
            const int64_t n = p->division;
            // A division of 0 gives an endless step: the arpeggiator then never steps.
            periode = n >= 0 ? 60000.0f / (static_cast<float>(n) * tempo)
                             : static_cast<float>(-n) * 60000.0f / tempo;
        }
        // A period that is not a positive number of ms (a negative or undefined tempo or time)
        // would step on every block or never settle: take the shortest step instead.
        if (!(periode > 0.0f))
            periode = kPeriodeArpMin;
        mArpPeriode = periode;
        mArpOctaves = p->arpOctaves;
        mArpRepetitions = p->arpRepeats;
        mArpMotif = p->mode;

        // Switching either way empties everything, because notes begun in one mode are not
        // followed by the other. A change of octaves, repeats, motif or period alone leaves held
        // notes in place.
        if (p->arpOn != mArpActif)
        {
            mArpActif = p->arpOn;
            vide = true;
        }
        // The queue is emptied before the zones are released, or a note on still waiting in it
        // would start again after the release.
        if (vide)
        {
            // Notes queued but not yet rendered are dropped with the memories.
            VideAnneauNotes();
            for (Zone& z : mZones)
            {
                VideArpegiateur(z);
                RelacheZone(z);
            }
        }
        break;
    }

    case kMsgDelay:
        mParamDelai.tempoSync = p->tempoSync;
        mParamDelai.tempo = p->tempo;
        mParamDelai.division = p->division;
        mParamDelai.time = p->periodMs;
        mParamDelai.feedback = p->amount;
        mParamDelai.mix = p->valueA;
        mDelai.Parametrage(&mParamDelai, CDelai::kCodeReglage);
        // Switching the delay off clears its line, so it starts empty when switched on again.
        if (p->option == 0 && mDelaiActif != 0)
            mDelai.ReInitDelai();
        // Updated after the test, which looks for a change from on to off; repeating an off
        // message does not clear the line again.
        mDelaiActif = p->option;
        break;

    case kMsgSustainPedal:
        // Kept even while sustain is inactive: kMsgSustainSettings passes it on when sustain is
        // enabled, and HauteurVoie reads it when the pedal controls portamento.
        mPedaleSustain = p->selector;
        if (mSustainActif != 0)
            for (CAdsr& e : mEnv)
                e.SustainOn(mPedaleSustain);
        break;

    case kMsgSustainSettings:
        mPedalePortamento = p->selector;
        mSustainActif = p->option;
        // With sustain enabled the envelopes take up the pedal's last known value at once.
        // Otherwise they get a fixed 1, and further pedal messages do not reach them.
        for (CAdsr& e : mEnv)
            e.SustainOn(p->option != 0 ? mPedaleSustain : 1);
        mModeSustain = p->mode;
        // The record is shared with kMsgEnvelope, so its other fields, the slot included, are
        // still those of the last message that set them.
        mParamAdsr.releaseTime = p->envelope[2];
        for (CAdsr& e : mEnv)
            e.Parametrage(&mParamAdsr, CAdsr::kCodeReleaseSustain);
        break;

    case kMsgExpression:
        mExpressionCible = p->controller;
        break;

    case kMsgExpressionMode:
        mExpressionActive = p->selector;
        mWha = p->mode;
        break;

    case kMsgLfoPolyProgram:
    {
        CLfoPoly& l = mLfoPoly[Borne(p->which, 0, 1)];
        for (int64_t s : voies)
        {
            // 0 is a valid argument for ProgMono, so the multiple mode is asked for with a
            // negative selector.
            if (p->selector >= 0)
                l.ProgMono(s, p->selector);
            else
                l.ProgMulti(s);
        }
        break;
    }

    case kMsgBendRange:
    {
        // Off is -1; otherwise 0..1 spans 24 semitones.
        const int64_t demiTonsBend = p->selector == 0 ? -1 : DemiTonsBend(p->bend);
        // DemiTonsBend gives 0..24 for a bend of 0..1, so -1 stays distinct from a range of 0
        // semitones.
        mParamOsc.bendRange = static_cast<float>(demiTonsBend);
        for (COscillateur& o : mOsc)
            o.Parametrage(&mParamOsc, COscillateur::kCodeBend);
        mMolettePlusPression = p->option;
        break;
    }

    case kMsgCardCount:
        // Just the count changes here. Position messages write the slots of all kNbrCartes cards,
        // so a card brought in later already has its settings.
        mNbrCartes = Borne(p->count, kCartesMin, kNbrCartes);
        break;

    case kMsgMasterTune:
        mAccordGeneral = p->factor;
        // The master tune is part of each slot's product, so all slots are recalculated, not just
        // the four of the position.
        for (int64_t s = 0; s < kNbrVoies; ++s)
            RecalculeRatio(s);
        break;

    case kMsgDetuneSpread:
    {
        const double v = static_cast<double>(p->factor);
        for (int64_t s : voies)
        {
            // One draw per slot serves both pitch and filter, so the two deviate together. Each
            // message draws anew, so repeating it gives other deviations.
            const double x = mAleatoire.Suivant();
            const double voie = static_cast<double>(s);
            // The spread has a part that grows with the slot number and a random part. For v = 1,
            // slot 16 and a draw of 0.5, pitch is 1 + 0.05 + 0.005 = 1.055 and filter 1 + 0.15 +
            // 0.1 = 1.25. With v = 0 both are exactly 1.
            mEcartPitch[s] = static_cast<float>(1.0 + v * (0.1 * voie / 32.0 + 0.01 * x));
            mEcartFiltre[s] = static_cast<float>(1.0 + v * (0.3 * voie / 32.0 + 0.2 * x));
            RecalculeRatio(s);
            mParamOsc.slot = s;
            mParamOsc.code6ValueA = 0.01f;
            // Rises with the spread from a floor of 0.002: v = 1 gives 0.102.
            mParamOsc.code6ValueB = static_cast<float>(0.1 * v + 0.002);
            for (COscillateur& o : mOsc)
                o.Parametrage(&mParamOsc, COscillateur::kCode6);
        }
        break;
    }

    default:
        // 54, 84 and every code outside the table do nothing.
        break;
    }
    return 0;
}
