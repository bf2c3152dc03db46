// White-box access to CQuor for the engine tests: make a slot sound with a known signal, read
// the note ring, set the card count and the gates.
#pragma once

#include "Quor.h"

// Gives the engine tests direct reads and writes of CQuor's internal state, so a test can set up a
// situation without going through the public interface. The functions are all static and keep no
// state of their own; they work on the engine passed in, and what they change stays changed in it.
// Some return a copy of a value, while others return a pointer or reference into the engine,
// through which a test can also write. Those stay usable only as long as the engine and its
// storage do. No index is checked here, so the caller must stay within the engine's arrays.
class CQuorTestAccess
{
  public:
    // The slot's amplitude envelope starts, so the block render treats the slot as sounding.
    static void FaisSonner(CQuor& q, int64_t slot)
    {
        q.mEnv[1].GetAdrOutput(slot);
        // Index 1 is the envelope that Env(q, 1) returns, so a test can go on working with the
        // slot it started through that accessor. Nothing here passes through EntreeNoteOn.
        q.mEnv[1].NoteOn(slot);
    }
    // Block data behind the output tap of amplifier I (line 0) or II (line 1) of a slot.
    static float* SortieVca(CQuor& q, int line, int64_t slot)
    {
        // The tap pointers are read-only in the engine; the cast lets a test write its own signal
        // into the block. Any line other than 0 selects amplifier II.
        return const_cast<float*>(line == 0 ? q.mSortieVcaI[slot] : q.mSortieVcaII[slot]);
    }
    // Writes both sends of one slot directly; EnvoiEffets and EnvoiAnneau expose the same two
    // members for all slots.
    static void Envois(CQuor& q, int64_t slot, int64_t effets, int64_t anneau)
    {
        q.mEnvoiEffets[slot] = effets;
        q.mEnvoiAnneau[slot] = anneau;
    }
    static void NbrCartes(CQuor& q, int64_t n) { q.mNbrCartes = n; }
    // Writes the target only. Bend reads a different member, so it does not show the new value
    // until the engine itself has moved it.
    static void CibleBend(CQuor& q, float v) { q.mBendCible = v; }
    static float Bend(const CQuor& q) { return q.mBend; }
    static const float* FifoVoix(const CQuor& q, int64_t p) { return q.mFifoVoix[p]; }
    // The pointer is writable, so a test can set gate values in place as well as read them.
    static int64_t* Gate(CQuor& q, int64_t slot) { return q.mSigGate.Bloc(slot); }
    static int64_t EtatVoie(const CQuor& q, int64_t slot) { return q.mEtatVoie[slot]; }
    static int64_t Bloc(const CQuor& q) { return q.mBloc; }
    static int64_t Garde(const CQuor& q) { return q.mGarde; }

    // Touch, channel and velocity lie in three separate arrays, so one note is read by passing the
    // same i to all three functions. The index is not wrapped here.
    static int64_t AnneauTouche(const CQuor& q, int64_t i) { return q.mAnneauTouche[i]; }
    static int64_t AnneauCanal(const CQuor& q, int64_t i) { return q.mAnneauCanal[i]; }
    static int64_t AnneauVelocite(const CQuor& q, int64_t i) { return q.mAnneauVelocite[i]; }
    static int64_t AnneauEcriture(const CQuor& q) { return q.mAnneauEcriture; }
    static int64_t AnneauLecture(const CQuor& q) { return q.mAnneauLecture; }

    // The tables come back as bare pointers without a length; the caller has to know how many
    // entries may be read.
    static const float* TableRatio(const CQuor& q) { return q.mTableRatio; }
    static const float* TableSinus(const CQuor& q) { return q.mTableSinus; }
    static const float* TableDemiTons(const CQuor& q) { return q.mTableDemiTons; }
    static double Aleatoire(const CQuor& q) { return q.mAleatoire.x; }
    static float Coef(const CQuor& q, int which)
    {
        // The array is a local copy built on each call, so the result does not follow later
        // changes. Valid values of which are 0 to 4, in the order listed: 3 gives mCoef3Pression,
        // and 5 would read past the end.
        const float c[] = {q.mCoef08, q.mCoef002, q.mCoef3, q.mCoef3Pression, q.mCoef10};
        return c[which];
    }
    static int64_t SeuilAccord(const CQuor& q) { return q.mSeuilAccord; }
    static float DureeBloc(const CQuor& q) { return q.mDureeBloc; }
    // Last output of the ring bus down-sampler of channel c (what it adds to the effects bus).
    static float SortieBusAnneau(const CQuor& q, int c) { return q.mFiltreBus[2 + c].y1; }

    // The module accessors return the engine's own objects, not copies, so settings made through
    // them affect its next render.
    static COscillateur& Osc(CQuor& q, int i) { return q.mOsc[i]; }
    static CFiltrage& Filtre(CQuor& q, int i) { return q.mFiltre[i]; }
    static CAdsr& Env(CQuor& q, int i) { return q.mEnv[i]; }
    static CVca& Vca(CQuor& q, int i) { return q.mVca[i]; }
    static CSuperMixe& Mixe(CQuor& q) { return q.mMixe; }
    static CMatrice& Matrice(CQuor& q) { return q.mMatrice; }
    static CLfoPoly& LfoPoly(CQuor& q, int i) { return q.mLfoPoly[i]; }
    static CLfo& Lfo(CQuor& q) { return q.mLfo; }

    // What the control messages write: engine values and the banks' message records.
    static auto& Largeur(CQuor& q) { return q.mLargeur; }
    // With auto& the member's exact type is kept: an array comes back as an array reference with
    // its length, where plain auto would give a pointer, or a copy for a simple value.
    static auto& Facteur(CQuor& q) { return q.mFacteur; }
    static auto& Ratio(CQuor& q) { return q.mRatio; }
    static auto& EcartPitch(CQuor& q) { return q.mEcartPitch; }
    static auto& EcartFiltre(CQuor& q) { return q.mEcartFiltre; }
    static auto& Coupure(CQuor& q) { return q.mCoupure; }
    static auto& Resonance(CQuor& q) { return q.mResonance; }
    static auto& HauteurFixe(CQuor& q) { return q.mHauteurFixe; }
    static auto& OptionOscI(CQuor& q) { return q.mOptionOscI; }
    static auto& PanVoie(CQuor& q) { return q.mPanVoie; }
    static auto& NiveauVoie(CQuor& q) { return q.mNiveauVoie; }
    static auto& Balance(CQuor& q) { return q.mBalance; }
    static auto& Portamento(CQuor& q) { return q.mPortamento; }
    static auto& EnvoiAnneau(CQuor& q) { return q.mEnvoiAnneau; }
    static auto& EnvoiEffets(CQuor& q) { return q.mEnvoiEffets; }
    static auto& PressionVoie(CQuor& q) { return q.mPressionVoie; }
    static auto& ToucheVoie(CQuor& q) { return q.mToucheVoie; }
    // Same array that EtatVoie reads one slot at a time, here open to writing.
    static auto& EtatsVoies(CQuor& q) { return q.mEtatVoie; }
    static auto& Pentes(CQuor& q) { return q.mPentes; }
    static auto& Zones(CQuor& q) { return q.mZones; }
    static auto& NbrCartesValeur(CQuor& q) { return q.mNbrCartes; }
    static auto& AccordGeneral(CQuor& q) { return q.mAccordGeneral; }
    static auto& VolumeGeneral(CQuor& q) { return q.mVolumeGeneral; }
    static auto& CibleMolette(CQuor& q) { return q.mMoletteCible; }
    static auto& CibleBendValeur(CQuor& q) { return q.mBendCible; }
    static auto& CibleExpression(CQuor& q) { return q.mExpressionCible; }
    static auto& MolettePlusPression(CQuor& q) { return q.mMolettePlusPression; }
    static auto& CoefGlisse(CQuor& q) { return q.mCoefGlisse; }
    static auto& DiviseurGlisse(CQuor& q) { return q.mDiviseurGlisse; }
    static auto& ProfondeurToucher(CQuor& q) { return q.mProfondeurToucher; }
    static auto& Glissando(CQuor& q) { return q.mGlissando; }
    static auto& PedaleSustain(CQuor& q) { return q.mPedaleSustain; }
    static auto& SustainActif(CQuor& q) { return q.mSustainActif; }
    static auto& PedalePortamento(CQuor& q) { return q.mPedalePortamento; }
    static auto& ModeSustain(CQuor& q) { return q.mModeSustain; }
    static auto& ExpressionActive(CQuor& q) { return q.mExpressionActive; }
    static auto& Wha(CQuor& q) { return q.mWha; }
    static auto& RingModActif(CQuor& q) { return q.mRingModActif; }
    static auto& ChorusActif(CQuor& q) { return q.mChorusActif; }
    static auto& DelaiActif(CQuor& q) { return q.mDelaiActif; }
    static auto& ArpActif(CQuor& q) { return q.mArpActif; }
    static auto& ArpTenue(CQuor& q) { return q.mArpTenue; }
    static auto& ArpPeriode(CQuor& q) { return q.mArpPeriode; }
    static auto& ArpOctaves(CQuor& q) { return q.mArpOctaves; }
    static auto& ArpRepetitions(CQuor& q) { return q.mArpRepetitions; }
    static auto& ArpMotif(CQuor& q) { return q.mArpMotif; }
    // Changing a record through these accessors only alters the stored fields; no bank is told of
    // it by the accessor.
    static auto& RecordOsc(CQuor& q) { return q.mParamOsc; }
    static auto& RecordFiltre(CQuor& q) { return q.mParamFiltre; }
    static auto& RecordVca(CQuor& q) { return q.mParamVca; }
    static auto& RecordMixe(CQuor& q) { return q.mParamMixe; }
    static auto& RecordLfo(CQuor& q) { return q.mParamLfo; }
    static auto& RecordLfoPoly(CQuor& q) { return q.mParamLfoPoly; }
    static auto& RecordRingMod(CQuor& q) { return q.mParamRingMod; }
    static auto& RecordChorus(CQuor& q) { return q.mParamChorus; }
    static auto& RecordDelai(CQuor& q) { return q.mParamDelai; }
    static auto& RecordAdsr(CQuor& q) { return q.mParamAdsr; }
    static auto& LogistiqueMoteur(CQuor& q) { return q.mAleatoire; }

    // Note handling: the zones' entry points (as the ring drain calls them) and the slots' note state.
    static void EntreeNoteOn(CQuor& q, int64_t canal, int64_t key, int64_t vel) { q.GestionNoteOn(canal, key, vel); }
    // Arguments are channel, key, velocity. All three share one integer type, so a swapped pair
    // compiles without complaint.
    static void EntreeNoteOff(CQuor& q, int64_t canal, int64_t key, int64_t vel) { q.GestionNoteOff(canal, key, vel); }
    static auto& VelociteVoie(CQuor& q) { return q.mVelociteVoie; }
    static auto& FreqNote(CQuor& q) { return q.mFreqNote; }
    static auto& FreqVoie(CQuor& q) { return q.mFreqVoie; }
    static auto& NoteGlisse(CQuor& q) { return q.mNoteGlisse; }
    static auto& FacteurToucher(CQuor& q) { return q.mFacteurToucher; }
    static auto& CoefToucher(CQuor& q) { return q.mCoefToucher; }
    static auto& PasGlissando(CQuor& q) { return q.mPasGlissando; }
    static auto& ClavierVoie(CQuor& q, int which)
    {
        // The three members must have the same type, array length included; otherwise the
        // conditional would not yield an lvalue that auto& can bind to. Any which other than 0 or
        // 1 selects mNiveauClavier.
        return which == 0 ? q.mSuiviClavier : (which == 1 ? q.mBrillanceVoie : q.mNiveauClavier);
    }
    static auto& DrapeauxVca(CQuor& q) { return q.mResetVca; }
    static auto& DerniereCarte(CQuor& q) { return q.mDerniereCarte; }
    // This is the member DureeBloc returns by value, so a write here also changes what that
    // function reports.
    static auto& ArpDureeBloc(CQuor& q) { return q.mDureeBloc; }
    static void InitSuivitClavier(CQuor& q, int64_t s) { q.InitSuivitClavier(s); }
    static auto& RelacheDiffere(CQuor& q) { return q.mRelacheDiffere; }
    static auto& GateRecente(CQuor& q) { return q.mGateRecente; }
};
