// CQuor patch cords: the connection table, the cord capacity of each input, the sources and inputs
// of the banks, the engine's own control signals as patch sources, and the default patch.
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

// Bank input kinds of the patch inputs, group by group.
constexpr int64_t kPortsOscillateur[8] = {COscillateur::kEntreeFm,      COscillateur::kEntreeBend,
                                          COscillateur::kEntreePitch,   COscillateur::kEntreeFmDepth,
                                          COscillateur::kEntreeLargeur, COscillateur::kEntreeLargeurs,
                                          COscillateur::kEntreeBruit,   COscillateur::kEntreeSynchro};
constexpr int64_t kPortsFiltre[8] = {CFiltrage::kEntreeFm,         CFiltrage::kEntreeDecalage,
                                     CFiltrage::kEntreeCoupures,   CFiltrage::kEntreeResonances,
                                     CFiltrage::kEntreeFmDepth,    CFiltrage::kEntreeQuantite19,
                                     CFiltrage::kEntreeCoupureDirecte, CFiltrage::kEntreeAudio};
constexpr int64_t kPortsVca[7] = {CVca::kEntreeAudio,      CVca::kEntreeAmplitude, CVca::kEntreeQuantite5,
                                  CVca::kEntreeGainDirect, CVca::kEntreeQuantite7, CVca::kEntreeQuantite8,
                                  CVca::kEntreeGains};
constexpr int64_t kPortsEnveloppe[5] = {CAdsr::kEntreeNiveauInitial, CAdsr::kEntreeNiveauAttaque,
                                        CAdsr::kEntreeTempsAttaque, CAdsr::kEntreeTempsDecay,
                                        CAdsr::kEntreeTempsRelease};

// Signal types of the engine's own control signals, sources 19 to 28.
constexpr int64_t kTypesSignaux[10] = {
    CQuor::kSignalPositionTouche, CQuor::kSignalBrillance, CQuor::kSignalNiveau,    CQuor::kSignalGate,
    CQuor::kSignalMolette,        CQuor::kSignalVelocite,  CQuor::kSignalPression,  CQuor::kSignalPitchBend,
    CQuor::kSignalExpression,     CQuor::kSignalPressionMax};

// Sources that hand out a descriptor: every number of the table but 11.
bool SourceAvecSortie(int64_t source)
{
    return source >= 0 && source < CQuor::kNbrSources && source != 11;
}

// Default patch: one source into a list of inputs, laid for positions 0..7 pair by pair.
struct CordonsDefaut
{
    int64_t source;
    int64_t inputs[4];
    int64_t nbr;
};

constexpr CordonsDefaut kPatchDefaut[] = {
    {0, {57}, 1},                // oscillator I -> amplifier I audio
    {3, {64}, 1},                // oscillator II -> amplifier II audio
    {22, {78, 79, 80, 81}, 4},   // gate -> E1..E4
    {12, {16, 32}, 2},           // E1 -> cutoff offset of F1, F3
    {13, {58}, 1},               // E2 -> amplifier I amplitude
    {14, {24, 40}, 2},           // E3 -> cutoff offset of F2, F4
    {15, {65}, 1},               // E4 -> amplifier II amplitude
    {25, {19, 27, 35, 43}, 4},   // pressure -> filter FM depth
    {24, {20, 28, 36, 44}, 4},   // velocity -> filter amount 19
    {25, {61, 68}, 2},           // pressure -> amplifier amount 7
    {24, {62, 69}, 2},           // velocity -> amplifier amount 8
    {31, {0, 8}, 2},             // global LFO -> oscillator FM
    {26, {1, 9}, 2},             // pitch bend -> oscillator bend
    {25, {3, 11}, 2},            // pressure -> oscillator FM depth
    {31, {15, 23, 31, 39}, 4},   // global LFO -> filter FM
    {20, {21, 29, 37, 45}, 4},   // keyboard brilliance -> direct cutoff
    {31, {59, 66}, 2},           // global LFO -> amplifier amount 5
    {21, {60, 67}, 2},           // keyboard level -> amplifier direct gain
    {5, {7}, 1},                 // oscillator II sync -> oscillator I sync
};
constexpr int64_t kSourcePressionMax = 28;
constexpr int64_t kEntreeVitesseLfo = 71;
} // namespace

int64_t CQuor::GetMaxEntree(int64_t input)
{
    if (input < 0 || input >= kNbrEntrees)
        return 0;
    return EntreeSixCordons(input) ? kNbrCordons : 1;
}

BufferAudio* CQuor::RechercheAdresseSortie(int64_t source, int64_t slot)
{
    const int64_t s = BorneVoie(slot);
    if (source >= 0 && source <= 2)
    {
        static constexpr int64_t kSorties[3] = {COscillateur::kSortiePrincipale, COscillateur::kSortieSinus,
                                                COscillateur::kSortieSynchro};
        return mOsc[0].GetAdrOutput(kSorties[source], s);
    }
    if (source >= 3 && source <= 5)
    {
        static constexpr int64_t kSorties[3] = {COscillateur::kSortiePrincipale, COscillateur::kSortieSinus,
                                                COscillateur::kSortieSynchro};
        return mOsc[1].GetAdrOutput(kSorties[source - 3], s);
    }
    if (source >= 6 && source <= 9)
        return mFiltre[source - 6].GetAdrOutput(s);
    if (source == 10)
        return mVca[0].GetAdrOutput(2, s);
    if (source >= 12 && source <= 15)
        return mEnv[source - 12].GetAdrOutput(s);
    if (source >= 16 && source <= 18)
        return mMixe.GetAdrOutput(2 * (source - 16), s);
    if (source >= 19 && source <= 28)
        return GetAdrOutput(kTypesSignaux[source - 19], s);
    if (source == 29 || source == 30)
        return mLfoPoly[source - 29].GetAdrOutput(CLfoPoly::kSortieValeur, s);
    if (source == 31)
        return mLfo.GetAdrOutput(CLfo::kSortieValeur);
    if (source >= 32 && source <= 41)
        return mMatrice.GetAdrOutput(source - 32, s);
    return nullptr; // 11 and numbers outside the table
}

void CQuor::LibereAdresseSortie(int64_t source, int64_t slot)
{
    const int64_t s = BorneVoie(slot);
    if (source >= 0 && source <= 2)
    {
        static constexpr int64_t kSorties[3] = {COscillateur::kSortiePrincipale, COscillateur::kSortieSinus,
                                                COscillateur::kSortieSynchro};
        mOsc[0].LibereAdrOutput(kSorties[source], s);
    }
    else if (source >= 3 && source <= 5)
    {
        static constexpr int64_t kSorties[3] = {COscillateur::kSortiePrincipale, COscillateur::kSortieSinus,
                                                COscillateur::kSortieSynchro};
        mOsc[1].LibereAdrOutput(kSorties[source - 3], s);
    }
    else if (source >= 6 && source <= 9)
        mFiltre[source - 6].LibereAdrOutput(s);
    else if (source == 10)
        mVca[0].LibereAdrOutput(2, s);
    else if (source >= 12 && source <= 15)
        mEnv[source - 12].LibereAdrOutput(s);
    else if (source >= 16 && source <= 18)
        mMixe.LibereAdrOutput(2 * (source - 16), s);
    else if (source >= 19 && source <= 28)
        LibereAdrOutput(s);
    else if (source == 29 || source == 30)
        mLfoPoly[source - 29].LibereAdrOutput(CLfoPoly::kSortieValeur, s);
    else if (source == 31)
        mLfo.LibereAdrOutput(CLfo::kSortieValeur);
    else if (source >= 32 && source <= 41)
        mMatrice.LibereAdrOutput(source - 32, s);
}

long CQuor::InitAdresseEntree(int64_t input, const BufferAudio* src, int64_t slot, int64_t cordId)
{
    const int64_t s = BorneVoie(slot);
    if (input >= 0 && input <= 7)
        return mOsc[0].SetAdrBufferModulation(kPortsOscillateur[input], src, s, cordId);
    if (input >= 8 && input <= 14)
        return mOsc[1].SetAdrBufferModulation(kPortsOscillateur[input - 8], src, s, cordId);
    if (input >= 15 && input <= 46)
    {
        CFiltrage& f = mFiltre[(input - 15) / 8];
        const int64_t port = kPortsFiltre[(input - 15) % 8];
        if (port == CFiltrage::kEntreeAudio)
            return f.SetAdrBufferInput(src, s);
        return f.SetAdrBufferModulation(port, src, s, cordId);
    }
    if (input >= 47 && input <= 52)
        return mMixe.SetAdrBufferInput(input - 47, src, s);
    if (input >= 53 && input <= 56)
        return mMixe.SetAdrBufferModulation(input - 53, src, s, cordId);
    if (input >= 57 && input <= 70)
    {
        CVca& v = mVca[(input - 57) / 7];
        const int64_t port = kPortsVca[(input - 57) % 7];
        if (port == CVca::kEntreeAudio)
            return v.SetAdrBufferInput(port, src, s);
        return v.SetAdrModulation(port, src, s, cordId);
    }
    if (input == kEntreeVitesseLfo)
        return mLfo.SetAdrBufferModulation(CLfo::kEntreeVitesse, src, s, cordId);
    if (input == 72 || input == 73)
        return mLfoPoly[input - 72].SetAdrBufferModulation(CLfoPoly::kEntreeVitesse, src, s, cordId);
    if (input == 74 || input == 75)
        return mLfoPoly[input - 74].SetAdrBufferModulation(CLfoPoly::kEntreeAmplitude, src, s, cordId);
    if (input == 76 || input == 77) // the gate drives the LFO's retrigger input
        return mLfoPoly[input - 76].SetAdrBufferModulation(CLfoPoly::kEntreeRetrigger, src, s, cordId);
    if (input >= 78 && input <= 81)
        return mEnv[input - 78].SetAdrBufferTrigg(CAdsr::kEntreeGate, src, s);
    if (input >= 82 && input <= 101)
        return mEnv[(input - 82) % 4].SetAdrModulation(kPortsEnveloppe[(input - 82) / 4], src, s, cordId);
    if (input >= 102 && input <= 111)
        return mMatrice.SetAdrBufferInput(input - 102, src, s);
    return 1;
}

void CQuor::LibereAdresseEntree(int64_t input, int64_t slot, int64_t cordId)
{
    const int64_t s = BorneVoie(slot);
    if (input >= 0 && input <= 7)
        mOsc[0].LibereAdrInput(kPortsOscillateur[input], s, cordId);
    else if (input >= 8 && input <= 14)
        mOsc[1].LibereAdrInput(kPortsOscillateur[input - 8], s, cordId);
    else if (input >= 15 && input <= 46)
        mFiltre[(input - 15) / 8].LibereAdrInput(kPortsFiltre[(input - 15) % 8], s, cordId);
    else if (input >= 47 && input <= 52)
        mMixe.LibereAdrInput(input - 47, s);
    else if (input >= 53 && input <= 56)
        mMixe.LibereAdrMod(input - 53, s, cordId);
    else if (input >= 57 && input <= 70)
    {
        CVca& v = mVca[(input - 57) / 7];
        const int64_t port = kPortsVca[(input - 57) % 7];
        if (port == CVca::kEntreeAudio)
            v.LibereAdrInput(port, s);
        else
            v.LibereAdrModulation(port, s, cordId);
    }
    else if (input == kEntreeVitesseLfo)
        mLfo.LibereAdrInput(CLfo::kEntreeVitesse, s, cordId);
    else if (input == 72 || input == 73)
        mLfoPoly[input - 72].LibereAdrInputMod(CLfoPoly::kEntreeVitesse, s, cordId);
    else if (input == 74 || input == 75)
        mLfoPoly[input - 74].LibereAdrInputMod(CLfoPoly::kEntreeAmplitude, s, cordId);
    else if (input == 76 || input == 77)
        mLfoPoly[input - 76].LibereAdrInputMod(CLfoPoly::kEntreeRetrigger, s, cordId);
    else if (input >= 78 && input <= 81)
        mEnv[input - 78].LibereAdrTrigg(CAdsr::kEntreeGate, s);
    else if (input >= 82 && input <= 101)
        mEnv[(input - 82) % 4].LibereAdrModulation(kPortsEnveloppe[(input - 82) / 4], s, cordId);
    else if (input >= 102 && input <= 111)
        mMatrice.LibereAdrInput(input - 102, s);
}

// Unbinds one used table entry from the four slots of its position and frees the entry. A source
// without a descriptor was never bound, so there is nothing to unbind: unbinding it anyway would
// take a count from the bank that it never gave.
void CQuor::LibereCordon(int64_t input, int64_t position, int64_t cordon)
{
    int64_t& entree = mConnexions[input][position][cordon];
    const int64_t source = entree;
    if (source < 0)
        return;
    if (SourceAvecSortie(source))
    {
        for (int64_t c = 0; c < kNbrCartes; ++c)
        {
            const int64_t slot = position + kNbrPositions * c;
            LibereAdresseEntree(input, slot, source);
            LibereAdresseSortie(source, slot);
        }
    }
    entree = -1;
}

long CQuor::ValideConnection(int64_t source, int64_t input, int64_t position)
{
    if (mEnMarche == 0 || position < 0 || position >= kNbrPositions)
        return 1;
    // A negative source is refused before anything else: as "disconnect everywhere" it would
    // match every free entry and unbind cords that were never bound.
    if (source < 0)
        return 1;
    if (input < 0)
    {
        for (int64_t i = 0; i < kNbrEntrees; ++i)
        {
            const int64_t n = GetMaxEntree(i);
            for (int64_t k = 0; k < n; ++k)
                if (mConnexions[i][position][k] == source)
                    LibereCordon(i, position, k);
        }
        return 0;
    }
    const int64_t n = GetMaxEntree(input);
    if (n == 0)
        return 1;
    int64_t libre = -1;
    for (int64_t k = 0; k < n && libre < 0; ++k)
        if (mConnexions[input][position][k] == -1)
            libre = k;
    if (libre < 0)
        return 1;
    if (SourceAvecSortie(source))
    {
        // The banks' answers are not read: the table keeps one entry per cord either way, and
        // freeing it gives back exactly what binding took.
        for (int64_t c = 0; c < kNbrCartes; ++c)
        {
            const int64_t slot = position + kNbrPositions * c;
            InitAdresseEntree(input, RechercheAdresseSortie(source, slot), slot, source);
        }
    }
    mConnexions[input][position][libre] = source;
    return 0;
}

void CQuor::LibereConnectionEntree(int64_t input, int64_t source, int64_t position)
{
    if (mEnMarche == 0 || input < 0 || input >= kNbrEntrees || position < 0 || position >= kNbrPositions)
        return;
    const int64_t n = GetMaxEntree(input);
    for (int64_t k = 0; k < n; ++k)
    {
        const int64_t entree = mConnexions[input][position][k];
        if (entree >= 0 && (source < 0 || entree == source))
            LibereCordon(input, position, k);
    }
}

int64_t* CQuor::RetourneConnectionEntree(int64_t input, int64_t position)
{
    if (input < 0 || input >= kNbrEntrees || position < 0 || position >= kNbrPositions)
        return nullptr;
    return mConnexions[input][position];
}

void CQuor::PoseCordonsDefaut()
{
    for (const CordonsDefaut& d : kPatchDefaut)
        for (int64_t i = 0; i < d.nbr; ++i)
            for (int64_t p = 0; p < kNbrPositions; ++p)
                ValideConnection(d.source, d.inputs[i], p);
    // The global LFO has one rate input for the whole engine.
    ValideConnection(kSourcePressionMax, kEntreeVitesseLfo, 0);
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
