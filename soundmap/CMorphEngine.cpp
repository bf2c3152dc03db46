/*
 * Reduces the weights to their sum and the index of the heaviest record, then walks the parameter
 * ids and lets each id's morphing method choose the weighted mean, the heaviest record's value or
 * the rounded mean. Every read and write of a parameter goes through the support interface, and
 * the checks before the walk leave the output untouched.
 */
#include "CMorphEngine.h"

#include <cmath>

CMorphEngine::CMorphEngine(ISoundMapSupport* s) : mSupport(s) {}

void CMorphEngine::morph(ParamProgramme* out, ParamProgramme** records, const float* weights, int n)
{
    if (mSupport == nullptr || out == nullptr || n <= 0)
        return;
    float sum = 0.0f;
    int nearest = -1; // the first record of the largest weight above 0
    for (int j = 0; j < n; ++j)
    {
        sum += weights[j];
        if (weights[j] > 0.0f && (nearest < 0 || weights[j] > weights[nearest]))
            nearest = j;
    }
    // Every snapshot empty: a mean would be 0 / 0 on every parameter.
    if (!(sum > 0.0f) || nearest < 0)
        return;

    for (int id = mSupport->getNextParameterID(-1); id >= 0; id = mSupport->getNextParameterID(id))
    {
        // Also the value written for an id whose method is not 0, 1 or 2.
        float v = 0.0f;
        const int method = mSupport->getMorphingMethod(id);
        switch (method)
        {
        case 0:
        case 2:
        {
            float acc = 0.0f;
            for (int j = 0; j < n; ++j)
                if (weights[j] > 0.0f)
                    acc += weights[j] * mSupport->getParameterValue(id, records[j]);
            v = acc / sum;
            // Halves round upwards: 1 and 2 at equal weight give 1.5, stored as 2, while -1.5
            // becomes -1.
            if (method == 2)
                v = std::floor(v + 0.5f);
            break;
        }
        case 1:
            v = mSupport->getParameterValue(id, records[nearest]);
            break;
        default:
            break;
        }
        mSupport->setParameterValue(id, out, v);
    }
}
