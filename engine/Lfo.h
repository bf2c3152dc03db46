// CLfo: the global LFO, one value output and one trigger (gate) output for the whole engine; and
// CycleLfo, the cycle of one LFO that the global LFO and the per-voice bank share.
#pragma once

#include "CommunMoteur.h"

// Waveform numbers of the LFO messages.
enum : int64_t
{
    kLfoSinus = 64,
    kLfoCarre = 65,         // 0 or 1
    kLfoScieMontante = 66,  // -1..1
    kLfoScieDescendante = 67,
    kLfoTriangle = 68,
    kLfoAleatoire = 69,     // a new random value 0..1 every block
    kLfoEchantillonne = 70, // random sample and hold, a new value every period
    kLfoEchantillonEntree = 71, // sample and hold of an input (per-voice LFOs only)
};

inline constexpr double kLfoVitesseMax = 500.0; // Hz

// One LFO's cycle: sine phase, the ramp generator (falling ramp r, triangle t, rising flag u) and
// the sample-and-hold timer. Rates in Hz, times in seconds.
struct CycleLfo
{
    double vitesse = 0.0;
    double periode = 0.0; // infinite at rate 0: the LFO stands still
    double rapport = 0.5; // duty: 0 for the saws, 0.5 for every other waveform
    double pente1 = 0.0;  // S1 = 2 rate / (1 - duty)
    double pente2 = 0.0;  // S2 = 2 rate / duty; not used at duty 0, where the rise is instant
    double tournant = -1.0; // T, the level at which the rise ends
    double phase = 0.0;   // sine phase in table entries
    double r = 0.0;
    double t = 0.0;
    int64_t u = 0;
    double minuterie = 0.0;
    float tenue = 0.0f;
    int64_t cycle = 0; // set when a cycle begins

    static bool EstScie(int64_t forme) { return forme == kLfoScieMontante || forme == kLfoScieDescendante; }
    static bool UtiliseRampe(int64_t forme) { return forme >= kLfoCarre && forme <= kLfoTriangle; }

    // Period, duty, slopes and turning level for a rate (0 or more) and a waveform.
    void Regle(double rate, int64_t forme)
    {
        vitesse = rate;
        rapport = EstScie(forme) ? 0.0 : 0.5;
        periode = rate > 0.0 ? 1.0 / rate : HUGE_VAL;
        pente1 = 2.0 * rate / (1.0 - rapport);
        pente2 = rapport > 0.0 ? 2.0 * rate / rapport : 0.0;
        // 1 - S1 * period * duty, written so that a rate of 0 gives no 0 * infinity.
        tournant = 1.0 - 2.0 * rapport / (1.0 - rapport);
    }

    // Back to the start of the cycle (retrigger).
    void Repart(int64_t forme)
    {
        phase = 0.0;
        if (forme == kLfoCarre)
        {
            u = 1;
            r = t = 1.0;
        }
        else
        {
            u = 0;
            r = t = 0.0;
        }
        tenue = 0.0f;
        minuterie = 0.0;
    }

    // A start at the random position x (0..1) of the cycle.
    void PartA(int64_t forme, double x, int64_t tailleTable)
    {
        phase = static_cast<double>(tailleTable - 1) * x;
        if (forme == kLfoCarre)
        {
            if (x < 0.5)
            {
                u = 1;
                r = t = (0.5 - x) * 2.0;
            }
            else
            {
                u = 0;
                r = t = 2.0 * x;
            }
        }
        else
        {
            u = 0;
            r = t = x;
        }
        tenue = static_cast<float>(x);
        minuterie = std::isfinite(periode) ? x * periode : 0.0;
    }

    // Sine read with linear interpolation; the table holds one wrap point after `taille` entries.
    float Sinus(const float* table, int64_t taille, double dt)
    {
        const double n = static_cast<double>(taille);
        phase += n * dt * vitesse;
        while (phase > n - 1.0)
        {
            phase -= n;
            cycle = 1;
        }
        double i = std::floor(phase);
        const float f = static_cast<float>(phase - i);
        if (i < 0.0)
            i += n;
        const int64_t k = static_cast<int64_t>(i);
        return table[k] + f * (table[k + 1] - table[k]);
    }

    // One block of the ramp generator. A rise that ends hands over to the fall in the same block.
    void Rampe(double dt)
    {
        r -= dt * pente1;
        if (u == 1)
        {
            t = rapport > 0.0 ? t + dt * pente2 : r;
            if (r < tournant)
            {
                u = 0;
                r = t = (1.0 - tournant) + r;
            }
        }
        if (u == 0)
        {
            t = r;
            if (r < -1.0)
            {
                cycle = 1;
                u = 1;
                // Back into [-1, 1): the same as adding 2, and still in range when one block
                // covers more than a cycle (fast rates at low sample rates).
                r -= 2.0 * std::floor((r + 1.0) * 0.5);
            }
        }
    }

    // Sample and hold: `nouvelle` is taken when the period has run out.
    float Echantillon(double dt, float nouvelle)
    {
        minuterie += dt;
        if (minuterie > periode)
        {
            cycle = 1;
            minuterie = 0.0;
            tenue = nouvelle;
        }
        return tenue;
    }

    // The ramp values are held to -1..1: in the block where the fall turns, the triangle would
    // otherwise read up to one block's step below -1.
    float ValeurRampe(int64_t forme) const
    {
        double v;
        switch (forme)
        {
        case kLfoCarre:
            return static_cast<float>(u);
        case kLfoScieMontante:
            v = -r;
            break;
        case kLfoScieDescendante:
            v = r;
            break;
        default:
            v = t;
            break;
        }
        return static_cast<float>(v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v));
    }
};

struct ParamLfo
{
    int64_t blockLength = 0;    // Init with mode 5
    int64_t guardLength = 0;    // Init with mode 5
    float* sineTable = nullptr; // Init; none: the LFO builds its own
    int64_t sineTableSize = 0;
    int64_t slotCount = 0; // code 5 (not used by the single LFO)
    float rate = 0.0f;     // code 1, Hz
    int64_t waveform = 0;  // code 1: 64..70
    float depth = 0.0f;    // code 3: rate-modulation depth
};

class CLfo
{
  public:
    static constexpr long kIdBanque = 5;
    enum Code : long
    {
        kCodeReglage = 1,
        kCodeProfondeur = 3,
        kCodeNbrVoies = 5,
    };
    enum : int64_t
    {
        kSortieTrigger = 72,
        kSortieValeur = 73,
        kEntreeVitesse = 80,
    };

    CLfo();
    ~CLfo();
    CLfo(const CLfo&) = delete;
    CLfo& operator=(const CLfo&) = delete;

    long Init(ParamLfo* p, long mode, long sampleRate);
    void ChgtFreq(float sampleRate);
    void Fin();
    void ReStart() {}
    long Parametrage(ParamLfo* p, long code);
    void GestionLfo();
    void ResetRetrigg();

    BufferAudio* GetAdrOutput(int64_t kind);
    void LibereAdrOutput(int64_t kind);
    long SetAdrBufferModulation(int64_t kind, const BufferAudio* src, int64_t slot, int64_t cordId);
    void LibereAdrInput(int64_t kind, int64_t slot, int64_t cordId);

    int64_t OnOff() const { return mActif; }
    float* GetAdrTableSinus() const { return mSinus; }
    int64_t GetTailleTableSinus() const { return mTailleSinus; }
    // Rate in use (Hz) and the users of the value and trigger outputs.
    double GetVitesse() const { return mCycle.vitesse; }
    int64_t GetNbrUsers() const { return mUsersValeur + mUsersTrigger; }

  private:
    float mFs = 44100.0f;
    int64_t mBloc = kBlocDefaut;
    int64_t mGarde = kGardeDefaut;
    float* mSinus = nullptr;
    int64_t mTailleSinus = 0;
    bool mSinusPropre = false;
    CLogistique mAleatoire;
    float mVitesse = 0.1f;
    int64_t mForme = kLfoSinus;
    float mProfondeur = 0.0f;
    int64_t mChange = 1;
    int64_t mActif = 0;
    int64_t mEtaitActif = 0;
    int64_t mUsersValeur = 0;
    int64_t mUsersTrigger = 0;
    CycleLfo mCycle;
    const BufferAudio* mInVitesse = nullptr;
    float* mMemValeur = nullptr;
    int64_t* mMemTrigger = nullptr;
    BufferAudio mValeur;
    BufferAudio mTrigger;
};
