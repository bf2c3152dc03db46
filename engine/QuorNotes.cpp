// CQuor note handling: the zones' note entry points, the arpeggiator step and the slot pitch.
#include "Quor.h"

#include <algorithm>

// Notes drained from the ring are offered to the keyboard zones here.
void CQuor::GestionNoteOn(int64_t /*channel*/, int64_t /*key*/, int64_t /*velocity*/) {}

void CQuor::GestionNoteOff(int64_t /*channel*/, int64_t /*key*/, int64_t /*velocity*/) {}

void CQuor::GestionArpegiateur() {}

// Once per block for each sounding slot: portamento or glissando towards the key, then the
// velocity-dependent pitch attack.
void CQuor::HauteurVoie(int64_t s)
{
    float cible = mFreqNote[s];
    const int64_t touche = mToucheVoie[s];
    const bool portamento = mPortamento[s] != 0 && ((mPedalePortamento == 0 && mCoefGlisse != 1.0f) ||
                                                    (mPedalePortamento != 0 && mPedaleSustain == 1));
    if (!portamento)
    {
        if (touche > 0)
            mNoteGlisse[s] = static_cast<float>(touche);
    }
    else if (touche > 0)
    {
        const float k = static_cast<float>(touche);
        float g = mNoteGlisse[s];
        if (g < k)
            g = std::min(g + mPasGlissando[s], k);
        else if (g > k)
            g = std::max(g - mPasGlissando[s], k);
        mNoteGlisse[s] = g;
        const int64_t i = Borne(static_cast<int64_t>(g), 0, 127);
        if (mGlissando != 0)
        {
            cible = sTableMidi[i];
        }
        else
        {
            const float f = g - static_cast<float>(i);
            const int64_t suivant = std::min<int64_t>(i + 1, 127);
            cible = sTableMidi[i] + f * (sTableMidi[suivant] - sTableMidi[i]);
        }
    }

    if (mFacteurToucher[s] != 0.0f)
    {
        mFreqVoie[s] = cible * mFacteurToucher[s];
        mFacteurToucher[s] = 0.0f;
    }
    else if (mProfondeurToucher != 0.0f)
    {
        if (mFreqVoie[s] != cible)
        {
            mFreqVoie[s] += mCoefToucher[s] * (2.0f * cible - mFreqVoie[s]);
            if (mFreqVoie[s] > 0.99f * cible)
                mFreqVoie[s] = cible;
        }
    }
    else
    {
        mFreqVoie[s] = cible;
    }
}
