// CExpWha: expression volume and wah, one coefficient set shared by all slots.
#include "ExpWha.h"

#include <cmath>

namespace
{
constexpr float kPenteExpression = 0.984151f;
constexpr float kPlancherExpression = 0.015845f; // gain at v = 0, about -36 dB
constexpr double kNiveauWha = 0.063;             // output scale: 2 to 4 at the centre of the band
constexpr double kPi = 3.141592653589793;

double Glisse(double y, double cible, double c)
{
    return y - (y - cible) * c;
}

double Efface(double v)
{
    return std::fabs(v) < 1e-30 ? 0.0 : v;
}
} // namespace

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
    if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate))
        return;
    mFs = sampleRate;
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
    const int64_t s = BorneVoie(slot);
    if (mode == kModeWha)
    {
        Wha(s, in, out, n, v);
        return;
    }
    Expression(in, out, n, v);
    if (mode == kModeExpressionWha)
        Wha(s, out, out, n, v);
}

void CExpWha::Expression(const float* in, float* out, int64_t n, float v)
{
    if (std::fabs(mGain - v) > 1e-4f)
    {
        const float c = static_cast<float>(mCoef);
        float g = mGain;
        for (int64_t k = 0; k < n; ++k)
        {
            g = PasLissage(g, v, c);
            out[k] = (kPenteExpression * g + kPlancherExpression) * in[k];
        }
        mGain = g < 1e-8f ? 0.0f : g;
        return;
    }
    mGain = v;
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

void CExpWha::Wha(int64_t s, const float* in, float* out, int64_t n, float v)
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
        mCible.b0 = (1.0 + a * t / q + t2) / d;
        mCible.b1 = 2.0 * (t2 - 1.0) / d;
        mCible.b2 = (1.0 - a * t / q + t2) / d;
        mCible.a1 = 2.0 * (t2 - 1.0) / d;
        mCible.a2 = (1.0 - t / q + t2) / d;
    }
    if (!(v == 0.0f && mStable))
    {
        const Coefs& c = mCourant;
        const Coefs& t = mCible;
        mStable = std::fabs(c.b0 - t.b0) <= 1e-4 && std::fabs(c.b1 - t.b1) <= 1e-4 &&
                  std::fabs(c.b2 - t.b2) <= 1e-4 && std::fabs(c.a1 - t.a1) <= 1e-4 &&
                  std::fabs(c.a2 - t.a2) <= 1e-4;
    }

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
