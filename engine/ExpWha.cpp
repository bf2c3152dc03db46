// CExpWha: expression volume and wah, one coefficient set shared by all slots.
#include "ExpWha.h"

#include "Vecteur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Scales blocks by a gliding control gain, filters them with a swept resonant biquad, or does the
// first and then the second. Traitement handles one block: it clamps the control value, then calls
// Expression, Wha or both. TraitementLot does this in place for several slots, one after another
// while the coefficients glide, then side by side in vector lanes through WhaFixe once they have
// settled. Filter memories belong to a slot, but the gain and the coefficients are common, so a
// block processed for one slot moves them on for the next, and during a glide the order of the
// slots affects the output.
constexpr float kPenteExpression = 0.984151f;
constexpr float kPlancherExpression = 0.015845f; // gain at v = 0, about -36 dB
constexpr double kNiveauWha = 0.063;             // output scale: 2 to 4 at the centre of the band
constexpr double kPi = 3.141592653589793;

// One step from y towards cible. When y already equals cible the difference is zero and y comes
// back unchanged, which is the fixed point TraitementLot tests for.
double Glisse(double y, double cible, double c)
{
    return y - (y - cible) * c;
}

// The threshold lies far above the double denormal range, so a decaying tail is cut before it
// becomes slow to compute. A NaN fails the comparison and passes through, so callers test for
// non-finite values first.
double Efface(double v)
{
    return std::fabs(v) < 1e-30 ? 0.0 : v;
}
} // namespace

// A rate of zero or less returns 1 and leaves the state as it was. Otherwise both coefficient sets
// become y = x (b0 = 1, the rest 0), so until v first rises above 0 the wah just scales its input
// by kNiveauWha.
long CExpWha::Init(long sampleRate)
{
    if (sampleRate <= 0)
        return 1;
    mGain = 1.0f;
    mStable = false;
    mCourant = Coefs{};
    mCible = Coefs{};
    for (Memoire& m : mMemoire)
        m = Memoire{};
    ChgtFreq(static_cast<float>(sampleRate));
    return 0;
}

void CExpWha::ChgtFreq(float sampleRate)
{
    // The negated comparison also catches NaN, and isfinite catches infinity; in either case the
    // previous rate and glide coefficient stay in force.
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate))
        return;
    mFs = sampleRate;
    // The time constant is 0.03 * 1e-4 s. At 44100 Hz that is 0.1323 sample, so the coefficient is
    // 1 - exp(-7.56), about 0.9995, and each step divides the remaining distance by about 1900.
    mCoef = 1.0 - std::exp(-1.0 / (0.03 * 1e-4 * static_cast<double>(sampleRate)));
}

void CExpWha::Traitement(long mode, int64_t slot, const float* in, float* out, int64_t n, float v)
{
    if (mode < kModeExpression || mode > kModeExpressionWha || in == nullptr || out == nullptr || n <= 0)
        return;
    // The control value is a 0..1 controller; anything else (NaN included) is held inside.
    if (!(v > 0.0f))
        v = 0.0f;
    else if (v > 1.0f)
        v = 1.0f;
    // Bounded before use because s indexes mMemoire directly.
    const int64_t s = BorneVoie(slot);
    if (mode == kModeWha)
    {
        Wha(s, in, out, n, v);
        return;
    }
    // The expression writes to out and the wah then filters out in place, so in is left untouched
    // unless the caller passed the same block for both.
    Expression(in, out, n, v);
    if (mode == kModeExpressionWha)
        Wha(s, out, out, n, v);
}

// Glides sample by sample while the stored gain is more than 1e-4 from v, and otherwise applies
// one constant gain. mGain is common to the slots, so in a batch the first block usually takes the
// glide and the later ones find it finished.
void CExpWha::Expression(const float* in, float* out, int64_t n, float v)
{
    if (std::fabs(mGain - v) > 1e-4f)
    {
        const float c = static_cast<float>(mCoef);
        float g = mGain;
        for (int64_t k = 0; k < n; ++k)
        {
            // The glide acts on the control value and the slope and floor are applied afterwards,
            // so mGain holds a 0..1 position and not the multiplier itself.
            g = PasLissage(g, v, c);
            out[k] = (kPenteExpression * g + kPlancherExpression) * in[k];
        }
        // A fade towards 0 would otherwise leave an ever smaller remainder; below 1e-8 the
        // position becomes exactly 0.
        mGain = g < 1e-8f ? 0.0f : g;
        return;
    }
    // The last step of at most 1e-4 is taken at once, so mGain lands exactly on v.
    mGain = v;
    // Slope plus floor gives 0.999996, not 1, so full control is treated apart and leaves the
    // samples bit for bit as they are. In place there is then nothing to do.
    if (v != 1.0f)
    {
        const float gain = kPenteExpression * v + kPlancherExpression;
        for (int64_t k = 0; k < n; ++k)
            out[k] = gain * in[k];
    }
    else if (in != out)
    {
        for (int64_t k = 0; k < n; ++k)
            out[k] = in[k];
    }
}

// Sets only the targets; the coefficients in use move towards them in Wha. For v = 0.5 the centre
// is 250 * sqrt(8), about 707 Hz, the gain 33 dB or about 44.7, and q 2.5, so the output peaks
// near 44.7 * 0.063 = 2.8 times the input.
void CExpWha::CiblesWha(float v)
{
    // At v = 0 the targets stay where they are: the pass-through set until v has moved.
    if (v != 0.0f)
    {
        const double vd = static_cast<double>(v);
        const double fc = 250.0 * std::pow(8.0, vd); // 250..2000 Hz
        const double a =
            static_cast<double>(static_cast<float>(std::pow(10.0, (6.0 * vd + 30.0) / 20.0))); // 30..36 dB
        const double q = vd + 2.0;
        const double t = std::tan(kPi * fc / static_cast<double>(mFs));
        const double t2 = t * t;
        const double d = 1.0 + t / q + t2;
        // The gain a multiplies only the t / q term of the numerator. At the centre frequency the
        // ratio is therefore a, while at 0 Hz and at half the sample rate numerator and
        // denominator agree and the filter passes the signal at gain 1, before the output scale.
        mCible.b0 = (1.0 + a * t / q + t2) / d;
        mCible.b1 = 2.0 * (t2 - 1.0) / d;
        mCible.b2 = (1.0 - a * t / q + t2) / d;
        mCible.a1 = 2.0 * (t2 - 1.0) / d;
        mCible.a2 = (1.0 - t / q + t2) / d;
    }
}

void CExpWha::MajStable(float v)
{
    // At v = 0 the targets do not move and a glide only brings the coefficients closer, so a flag
    // that is already true needs no new comparison.
    if (!(v == 0.0f && mStable))
    {
        const Coefs& c = mCourant;
        const Coefs& t = mCible;
        mStable = std::fabs(c.b0 - t.b0) <= 1e-4 && std::fabs(c.b1 - t.b1) <= 1e-4 &&
                  std::fabs(c.b2 - t.b2) <= 1e-4 && std::fabs(c.a1 - t.a1) <= 1e-4 &&
                  std::fabs(c.a2 - t.a2) <= 1e-4;
    }
}

// Runs one slot's filter while advancing the common coefficients by n steps. Coefficients and
// memories are worked on as local copies and stored back at the end; each input sample is read
// before its output is written, so in and out may be the same block.
void CExpWha::Wha(int64_t s, const float* in, float* out, int64_t n, float v)
{
    CiblesWha(v);
    MajStable(v);

    Coefs c = mCourant;
    const Coefs t = mCible;
    const double ce = mCoef;
    Memoire m = mMemoire[s];
    for (int64_t k = 0; k < n; ++k)
    {
        c.b0 = Glisse(c.b0, t.b0, ce);
        c.b1 = Glisse(c.b1, t.b1, ce);
        c.b2 = Glisse(c.b2, t.b2, ce);
        c.a1 = Glisse(c.a1, t.a1, ce);
        c.a2 = Glisse(c.a2, t.a2, ce);
        const double x = static_cast<double>(in[k]);
        // The memories keep y before the output scale. Feeding back the scaled value would change
        // the recursion and hence the filter's response.
        const double y = c.b0 * x + c.b1 * m.x1 + c.b2 * m.x2 - c.a1 * m.y1 - c.a2 * m.y2;
        m.x2 = m.x1;
        m.x1 = x;
        m.y2 = m.y1;
        m.y1 = y;
        out[k] = static_cast<float>(kNiveauWha * y);
    }
    mCourant = c;
    // Keep a silent slot's memories out of the denormal range; restart after a non-finite input.
    if (!std::isfinite(m.y1) || !std::isfinite(m.y2))
        m = Memoire{};
    m.x1 = Efface(m.x1);
    m.x2 = Efface(m.x2);
    m.y1 = Efface(m.y1);
    m.y2 = Efface(m.y2);
    mMemoire[s] = m;
}

// The blocks are overwritten, so they must be valid for n samples each. The remaining slots of a
// settled batch go to WhaFixe together, which sets its own conditions on their number and on
// repeats.
void CExpWha::TraitementLot(long mode, const int64_t* slots, float* const* blocs, int64_t nbr, int64_t n,
                            float v)
{
    if (mode < kModeExpression || mode > kModeExpressionWha || slots == nullptr || blocs == nullptr || n <= 0)
        return;
    if (!(v > 0.0f))
        v = 0.0f;
    else if (v > 1.0f)
        v = 1.0f;
    // The expression gain and the wah coefficients are separate states, so all the expressions
    // may run before all the wahs: each slot's wah still takes its own expression's output.
    if (mode != kModeWha)
        for (int64_t k = 0; k < nbr; ++k)
            Expression(blocs[k], blocs[k], n, v);
    if (mode == kModeExpression)
        return;

    // Slot after slot while the coefficients still glide; once a glide step leaves all five as
    // they are (bit for bit), they stay so, and the remaining slots share them.
    int64_t k = 0;
    // A width of 1 selects the plain scalar path, which runs Wha for each slot in the order given.
    if (LargeurVecteurs() == 1)
    {
        for (; k < nbr; ++k)
            Wha(BorneVoie(slots[k]), blocs[k], blocs[k], n, v);
        return;
    }
    for (; k < nbr; ++k)
    {
        // The targets must be current before the trial step, or coefficients settled on an earlier
        // v would pass for settled on this one.
        CiblesWha(v);
        Coefs pas = mCourant;
        pas.b0 = Glisse(pas.b0, mCible.b0, mCoef);
        pas.b1 = Glisse(pas.b1, mCible.b1, mCoef);
        pas.b2 = Glisse(pas.b2, mCible.b2, mCoef);
        pas.a1 = Glisse(pas.a1, mCible.a1, mCoef);
        pas.a2 = Glisse(pas.a2, mCible.a2, mCoef);
        // Coefs is five doubles, so comparing the bytes compares the exact values. A tolerance
        // would not do: a step that still changed the last bit would make the shared coefficients
        // differ from those of a slot-by-slot run.
        if (std::memcmp(&pas, &mCourant, sizeof pas) == 0)
            break;
        Wha(BorneVoie(slots[k]), blocs[k], blocs[k], n, v);
    }
    if (k == nbr)
        return;
    // Stands in for the calls Wha would have made; since neither set moves any more, one call
    // gives the same flag as one per remaining slot.
    MajStable(v);
    WhaFixe(slots + k, blocs + k, nbr - k, n);
}

// Expects at most kNbrVoies slots, the size of the local array, and distinct ones after BorneVoie.
// A slot named twice would start both lanes from the same memory, and the later lane's state would
// overwrite the earlier one's.
void CExpWha::WhaFixe(const int64_t* slots, float* const* blocs, int64_t nbr, int64_t n)
{
    const Coefs c = mCourant;
    Memoire m[kNbrVoies];
    for (int64_t k = 0; k < nbr; ++k)
        m[k] = mMemoire[BorneVoie(slots[k])];
#if QUORX_V8_AVX2
    if (LargeurVecteurs() >= 8)
        WhaQuatre(c, m, blocs, nbr, n);
    else
#endif
        WhaDeux(c, m, blocs, nbr, n);
    for (int64_t k = 0; k < nbr; ++k)
    {
        Memoire& mk = m[k];
        if (!std::isfinite(mk.y1) || !std::isfinite(mk.y2))
            mk = Memoire{};
        mk.x1 = Efface(mk.x1);
        mk.x2 = Efface(mk.x2);
        mk.y1 = Efface(mk.y1);
        mk.y2 = Efface(mk.y2);
        mMemoire[BorneVoie(slots[k])] = mk;
    }
}

// Two slots a vector where the processor has SSE2 (the loop of plain doubles elsewhere).
void CExpWha::WhaDeux(const Coefs& c, Memoire* m, float* const* blocs, int64_t nbr, int64_t n)
{
#if QUORX_V4_SSE2
    // Two slots a vector; an odd last slot runs beside a copy of itself whose result is dropped.
    const int64_t nv = (nbr + 1) / 2;
    // With nbr = 3, nv is 2 and the second vector holds slot 2 twice. A full bank fits these
    // arrays because they hold kNbrVoies / 2 pairs; the extra entry of in is for the copied
    // pointer of an odd count.
    __m128d x1[kNbrVoies / 2], x2[kNbrVoies / 2], y1[kNbrVoies / 2], y2[kNbrVoies / 2];
    const float* in[kNbrVoies + 1];
    for (int64_t k = 0; k < nbr; ++k)
        in[k] = blocs[k];
    in[nbr] = blocs[nbr - 1];
    for (int64_t v = 0; v < nv; ++v)
    {
        const Memoire& a = m[2 * v];
        const Memoire& b = m[std::min<int64_t>(2 * v + 1, nbr - 1)];
        x1[v] = _mm_setr_pd(a.x1, b.x1);
        x2[v] = _mm_setr_pd(a.x2, b.x2);
        y1[v] = _mm_setr_pd(a.y1, b.y1);
        y2[v] = _mm_setr_pd(a.y2, b.y2);
    }
    const __m128d b0 = _mm_set1_pd(c.b0), b1 = _mm_set1_pd(c.b1), b2 = _mm_set1_pd(c.b2);
    const __m128d a1 = _mm_set1_pd(c.a1), a2 = _mm_set1_pd(c.a2), niveau = _mm_set1_pd(kNiveauWha);
    for (int64_t i = 0; i < n; ++i)
    {
        for (int64_t v = 0; v < nv; ++v)
        {
            // Both lanes are loaded before either output is stored. An odd last slot's copy reads
            // the same in-place block, so storing first would feed it an output sample.
            const __m128d x =
                _mm_setr_pd(static_cast<double>(in[2 * v][i]), static_cast<double>(in[2 * v + 1][i]));
            // The terms are combined in the same order as in Wha; regrouping them would round
            // differently and break the match with the slot-by-slot result.
            __m128d y = _mm_add_pd(_mm_mul_pd(b0, x), _mm_mul_pd(b1, x1[v]));
            y = _mm_add_pd(y, _mm_mul_pd(b2, x2[v]));
            y = _mm_sub_pd(y, _mm_mul_pd(a1, y1[v]));
            y = _mm_sub_pd(y, _mm_mul_pd(a2, y2[v]));
            x2[v] = x1[v];
            x1[v] = x;
            y2[v] = y1[v];
            y1[v] = y;
            const __m128 o = _mm_cvtpd_ps(_mm_mul_pd(niveau, y));
            blocs[2 * v][i] = _mm_cvtss_f32(o);
            if (2 * v + 1 < nbr)
                blocs[2 * v + 1][i] = _mm_cvtss_f32(_mm_shuffle_ps(o, o, _MM_SHUFFLE(1, 1, 1, 1)));
        }
    }
    for (int64_t v = 0; v < nv; ++v)
    {
        double t[2];
        _mm_storeu_pd(t, x1[v]);
        m[2 * v].x1 = t[0];
        // For an odd count the second lane is the copy, and its state has no entry of its own
        // among the nbr in use.
        if (2 * v + 1 < nbr)
            m[2 * v + 1].x1 = t[1];
        _mm_storeu_pd(t, x2[v]);
        m[2 * v].x2 = t[0];
        if (2 * v + 1 < nbr)
            m[2 * v + 1].x2 = t[1];
        _mm_storeu_pd(t, y1[v]);
        m[2 * v].y1 = t[0];
        if (2 * v + 1 < nbr)
            m[2 * v + 1].y1 = t[1];
        _mm_storeu_pd(t, y2[v]);
        m[2 * v].y2 = t[0];
        if (2 * v + 1 < nbr)
            m[2 * v + 1].y2 = t[1];
    }
#else
    for (int64_t i = 0; i < n; ++i)
    {
        for (int64_t k = 0; k < nbr; ++k)
        {
            Memoire& mk = m[k];
            const double x = static_cast<double>(blocs[k][i]);
            const double y = c.b0 * x + c.b1 * mk.x1 + c.b2 * mk.x2 - c.a1 * mk.y1 - c.a2 * mk.y2;
            mk.x2 = mk.x1;
            mk.x1 = x;
            mk.y2 = mk.y1;
            mk.y1 = y;
            blocs[k][i] = static_cast<float>(kNiveauWha * y);
        }
    }
#endif
}

#if QUORX_V8_AVX2
#pragma GCC push_options
#pragma GCC target("avx2")
// Four slots a vector, only where Avx2Disponible() says so. A last vector's empty lanes run on
// copies of the last slot and are dropped.
void CExpWha::WhaQuatre(const Coefs& c, Memoire* m, float* const* blocs, int64_t nbr, int64_t n)
{
    constexpr int64_t kVecMax = kNbrVoies / 4;
    const int64_t nv = (nbr + 3) / 4;
    // Maps a lane past the end to the last slot: with nbr = 5, lanes 5, 6 and 7 all read slot 4,
    // so no pointer or memory beyond the given ones is touched.
    const auto lane = [nbr](int64_t k) { return std::min<int64_t>(k, nbr - 1); };
    __m256d x1[kVecMax], x2[kVecMax], y1[kVecMax], y2[kVecMax];
    const float* in[kVecMax][4];
    for (int64_t v = 0; v < nv; ++v)
    {
        const Memoire& m0 = m[lane(4 * v)];
        const Memoire& m1 = m[lane(4 * v + 1)];
        const Memoire& m2 = m[lane(4 * v + 2)];
        const Memoire& m3 = m[lane(4 * v + 3)];
        x1[v] = _mm256_setr_pd(m0.x1, m1.x1, m2.x1, m3.x1);
        x2[v] = _mm256_setr_pd(m0.x2, m1.x2, m2.x2, m3.x2);
        y1[v] = _mm256_setr_pd(m0.y1, m1.y1, m2.y1, m3.y1);
        y2[v] = _mm256_setr_pd(m0.y2, m1.y2, m2.y2, m3.y2);
        for (int j = 0; j < 4; ++j)
            in[v][j] = blocs[lane(4 * v + j)];
    }
    const __m256d b0 = _mm256_set1_pd(c.b0), b1 = _mm256_set1_pd(c.b1), b2 = _mm256_set1_pd(c.b2);
    const __m256d a1 = _mm256_set1_pd(c.a1), a2 = _mm256_set1_pd(c.a2), niveau = _mm256_set1_pd(kNiveauWha);
    // Advances vector v by one sample for its four slots and returns the scaled outputs. It
    // changes the captured memories, so it must be called once per sample and in time order.
    const auto pas = [&](int64_t v, __m128 xf)
    {
        const __m256d x = _mm256_cvtps_pd(xf);
        __m256d y = _mm256_add_pd(_mm256_mul_pd(b0, x), _mm256_mul_pd(b1, x1[v]));
        y = _mm256_add_pd(y, _mm256_mul_pd(b2, x2[v]));
        y = _mm256_sub_pd(y, _mm256_mul_pd(a1, y1[v]));
        y = _mm256_sub_pd(y, _mm256_mul_pd(a2, y2[v]));
        x2[v] = x1[v];
        x1[v] = x;
        y2[v] = y1[v];
        y1[v] = y;
        return _mm256_cvtpd_ps(_mm256_mul_pd(niveau, y));
    };
    // Four samples at a time: four loads and a transpose bring them in, one transpose and four
    // stores take them out, where lane-by-lane inserts and extracts would crowd the shuffle port.
    // A vector's lanes are all read before any is written: empty lanes read the last slot.
    int64_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        for (int64_t v = 0; v < nv; ++v)
        {
            __m128 r0 = _mm_loadu_ps(in[v][0] + i), r1 = _mm_loadu_ps(in[v][1] + i),
                   r2 = _mm_loadu_ps(in[v][2] + i), r3 = _mm_loadu_ps(in[v][3] + i);
            // Before the transpose a register holds four successive samples of one slot; after it,
            // one sample of four slots, which is the form pas takes.
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            // The initialisers of one declaration are evaluated from left to right, so the filter
            // sees samples i to i + 3 in order.
            __m128 o0 = pas(v, r0), o1 = pas(v, r1), o2 = pas(v, r2), o3 = pas(v, r3);
            _MM_TRANSPOSE4_PS(o0, o1, o2, o3);
            const __m128 o[4] = {o0, o1, o2, o3};
            for (int64_t j = 0; j < 4 && 4 * v + j < nbr; ++j)
                _mm_storeu_ps(blocs[4 * v + j] + i, o[j]);
        }
    }
    // Takes the samples left over from the groups of four: with n = 10, the loop above handles 0
    // to 7 and this one 8 and 9.
    for (; i < n; ++i)
    {
        for (int64_t v = 0; v < nv; ++v)
        {
            alignas(16) float o[4];
            _mm_store_ps(o, pas(v, _mm_setr_ps(in[v][0][i], in[v][1][i], in[v][2][i], in[v][3][i])));
            for (int64_t j = 0; j < 4 && 4 * v + j < nbr; ++j)
                blocs[4 * v + j][i] = o[j];
        }
    }
    for (int64_t v = 0; v < nv; ++v)
    {
        alignas(32) double t[4][4];
        _mm256_store_pd(t[0], x1[v]);
        _mm256_store_pd(t[1], x2[v]);
        _mm256_store_pd(t[2], y1[v]);
        _mm256_store_pd(t[3], y2[v]);
        // The rows of t follow the member order of Memoire (x1, x2, y1, y2), which the brace
        // initialiser relies on; reordering either would swap the filter's memories.
        for (int64_t j = 0; j < 4 && 4 * v + j < nbr; ++j)
            m[4 * v + j] = {t[0][j], t[1][j], t[2][j], t[3][j]};
    }
}
#pragma GCC pop_options
#endif
