// CSuperMixe: the per-slot voice mixer, 16 channels of one audio input, gain and six cords each.
#pragma once

#include "CommunMoteur.h"

struct ParamSuperMixe
{
    int64_t slotCount = 0;   // code 116, Init with bank id 116
    int64_t blockLength = 0; // Init with bank id 116
    int64_t guardLength = 0; // Init with bank id 116
    int64_t slot = 0;        // codes 118, 119 (clamped)
    int64_t channel = 0;     // codes 119, 121
    int64_t slotState = 0;   // code 118
    float gain = 0.0f;       // code 119
    int64_t mode = 0;        // code 121: 0 stand-alone, 1 chained
};

class CSuperMixe
{
  public:
    static constexpr int64_t kNbrCanaux = 16;
    static constexpr long kIdBanque = 116;
    // Highest channel gain: the sine level at full scale (2.56, about +8 dB). Cords add to the
    // level sent but lift a channel no higher than unity or that level, whichever is larger.
    static constexpr float kGainMax = 2.56f;
    enum Code : long
    {
        kCodeNbrVoies = 116,
        kCodeEtat = 118,
        kCodeGain = 119,
        kCodeMode = 121,
    };

    CSuperMixe();
    ~CSuperMixe();
    CSuperMixe(const CSuperMixe&) = delete;
    CSuperMixe& operator=(const CSuperMixe&) = delete;

    long Init(ParamSuperMixe* p, long bankId, long sampleRate);
    void ChgtFreq(float sampleRate);
    void Fin();
    void ReStart() {}
    long Parametrage(ParamSuperMixe* p, long code);
    // Per-block call: channels 0 to 15 in order.
    void GestionSuperMixe();

    long SetAdrBufferInput(int64_t channel, const BufferAudio* src, int64_t slot);
    void LibereAdrInput(int64_t channel, int64_t slot);
    long SetAdrBufferModulation(int64_t channel, const BufferAudio* src, int64_t slot, int64_t cordId);
    void LibereAdrMod(int64_t channel, int64_t slot, int64_t cordId);
    BufferAudio* GetAdrOutput(int64_t channel, int64_t slot);
    void LibereAdrOutput(int64_t channel, int64_t slot);

    int64_t GetNbrVoies() const { return mNbrVoies; }
    int64_t GetNbrUsers(int64_t channel) const { return mNbrUsers[Canal(channel)]; }
    float GetGain(int64_t channel, int64_t slot) const { return mGain[Canal(channel)][BorneVoie(slot)]; }
    float GetGainApplique(int64_t channel, int64_t slot) const
    {
        return mGainApplique[Canal(channel)][BorneVoie(slot)];
    }
    int64_t GetMode(int64_t channel) const { return mMode[Canal(channel)]; }

  private:
    static int64_t Canal(int64_t c) { return Borne(c, 0, kNbrCanaux - 1); }
    // Target gain of one channel and slot: the gain sent plus a quarter of the cords' sum.
    float GestionModulation(int64_t c, int64_t s) const;
    // Stand-alone step: the gliding gain applied to the input.
    void TraitEntree(int64_t c, int64_t s, const float* in, float* out, float cible);
    // Chained step: the same, and the result is added into the slot's bus.
    void TraitEntreeMixe(int64_t c, int64_t s, const float* in, float* out, float cible);
    // A slot of a channel whose gain still glides, waiting to run beside the channel's others.
    struct Glissement
    {
        int64_t s;
        const float* in;
        float* out;
        float cible;
    };
    // The gliding slots of channel c eight a vector (AVX2 only): each lane makes the glide steps
    // of TraitEntree or TraitEntreeMixe, then the slots take their gains in slot order.
    void Glissements(int64_t c, const Glissement* g, int64_t n);
    // An input or a cord of channel c reads an output of this mixer (of any channel: a chained
    // channel's slots add into those as they go), so its slots must take their turns in order.
    // Worked out for every channel once after a binding changes.
    bool LitMixe(int64_t c) const;
    mutable bool mLiensLus = false;
    mutable bool mLit[kNbrCanaux] = {};

    float mFs = 44100.0f;
    float mCoef = 1.0f; // gain glide per sample: 30 ms time constant
    int64_t mBloc = kBlocDefaut;
    int64_t mGarde = kGardeDefaut;
    int64_t mNbrVoies = 0;
    float* mBus[kNbrVoies] = {};

    int64_t mMode[kNbrCanaux] = {};
    int64_t mNbrUsers[kNbrCanaux] = {};
    int64_t mUtilise[kNbrCanaux] = {};
    int64_t mEtat[kNbrVoies] = {}; // every channel's slot takes the same state
    float mGain[kNbrCanaux][kNbrVoies] = {};
    float mGainApplique[kNbrCanaux][kNbrVoies] = {};
    const BufferAudio* mInAudio[kNbrCanaux][kNbrVoies] = {};
    CordonsEntree mInModulation[kNbrCanaux][kNbrVoies];
    // Bit s: the channel's slot s has a cord. The block reads these, not the cords' records.
    uint32_t mLiees[kNbrCanaux] = {};
    void MajLiees(int64_t c, int64_t s);
    SortieVoies<float> mSortie[kNbrCanaux];
};
