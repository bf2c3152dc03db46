// Scaler engines. Distances run only over the components that differ somewhere: a component
// equal in every vector adds exactly 0 to every sum (the zero-weight parameters of the walk are
// most of the 914), so leaving it out keeps every sum bit for bit.
#include "CScalerEngine.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The components (below the length of vector 0) where some vector differs from vector 0,
// packed row by row, one row of `used` floats per vector. A vector shorter than vector 0 reads
// as 0 past its end.
struct PackedFeatures
{
    std::vector<float> values;
    size_t used = 0;

    explicit PackedFeatures(const FeatureList& features)
    {
        const size_t n = features.size();
        if (n == 0)
            return;
        const auto& first = features[0];
        const size_t length = first.size();
        auto at = [&](size_t k, size_t c) { return c < features[k].size() ? features[k][c] : 0.0f; };
        std::vector<size_t> columns;
        for (size_t c = 0; c < length; ++c)
            for (size_t k = 1; k < n; ++k)
            {
                // Not ==: a NaN component stays in, so it still spoils the sums it spoiled before.
                if (!(at(k, c) == first[c]))
                {
                    columns.push_back(c);
                    break;
                }
            }
        used = columns.size();
        values.resize(n * used);
        for (size_t k = 0; k < n; ++k)
            for (size_t u = 0; u < used; ++u)
                values[k * used + u] = at(k, columns[u]);
    }

    const float* row(size_t k) const { return values.data() + k * used; }
};

float distance(const float* a, const float* b, size_t count)
{
    float sum = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        const float d = a[i] - b[i];
        sum += d * d;
    }
    return std::sqrt(sum);
}
} // namespace

void CBasicScalerEngine::computeDistances(ScalerMatrix& D, const FeatureList& features)
{
    const auto n = (Eigen::Index)features.size();
    if (n < 1)
        return;
    const PackedFeatures packed(features);
    for (Eigen::Index k = 0; k < n; ++k)
    {
        D(k, k) = 0.0f;
        for (Eigen::Index m = k + 1; m < n; ++m)
        {
            const float d = distance(packed.row((size_t)k), packed.row((size_t)m), packed.used);
            D(k, m) = d;
            D(m, k) = d;
        }
    }
}

void CBasicScalerEngine::normalizeDistances(ScalerMatrix& B, const ScalerMatrix& D)
{
    B = D;
}

void CBasicScalerEngine::computeEigenSystem(ScalerMatrix& E, ScalerVector& L, const ScalerMatrix& B)
{
    if (B.rows() == 0)
    {
        E.resize(0, 0);
        L.resize(0);
        return;
    }
    Eigen::SelfAdjointEigenSolver<ScalerMatrix> solver(B, Eigen::ComputeEigenvectors);
    E = solver.eigenvectors();
    L = solver.eigenvalues();
}

void CBasicScalerEngine::extractResult(std::vector<MapPoint>&, const ScalerMatrix&, const ScalerVector&) {}

void CBasicScalerEngine::postNormalize(std::vector<MapPoint>& points)
{
    // Bounds from the finite coordinates only; fixed seeds such as -100000/100000 would clip a map
    // wider than that.
    float minx = std::numeric_limits<float>::max(), maxx = -std::numeric_limits<float>::max();
    float miny = minx, maxy = maxx;
    for (const auto& p : points)
    {
        if (std::isfinite(p.x))
        {
            minx = std::min(minx, p.x);
            maxx = std::max(maxx, p.x);
        }
        if (std::isfinite(p.y))
        {
            miny = std::min(miny, p.y);
            maxy = std::max(maxy, p.y);
        }
    }
    // An axis with no spread (one preset, duplicates, presets on one line) has nothing to
    // stretch: its points go to the middle.
    auto place = [](float v, float lo, float hi)
    {
        const float span = hi - lo;
        if (!std::isfinite(v) || !(span > 0.0f) || !std::isfinite(span))
            return kMapMax * 0.5f;
        return std::clamp((v - lo) * kMapMax / span, 0.0f, kMapMax);
    };
    for (auto& p : points)
    {
        p.x = place(p.x, minx, maxx);
        p.y = place(p.y, miny, maxy);
    }
}

void CBasicScalerEngine::scale(std::vector<MapPoint>& points, const FeatureList& features)
{
    const auto n = (Eigen::Index)features.size();
    ScalerMatrix E;
    ScalerVector L;
    {
        ScalerMatrix B(n, n);
        {
            ScalerMatrix D(n, n);
            computeDistances(D, features);
            normalizeDistances(B, D);
        } // D goes before the solver allocates its own work matrices
        computeEigenSystem(E, L, B);
    }
    extractResult(points, E, L);
    postNormalize(points);
}

void CMDSScalerEngine::normalizeDistances(ScalerMatrix& B, const ScalerMatrix& D)
{
    const auto n = D.rows();
    B = D.cwiseProduct(D);
    if (n == 0)
        return;
    ScalerVector r(n);
    float t = 0.0f;
    for (Eigen::Index i = 0; i < n; ++i)
    {
        float sum = 0.0f;
        for (Eigen::Index j = 0; j < n; ++j)
            sum += B(i, j);
        r(i) = sum;
        t += sum;
    }
    const float nf = (float)n;
    for (Eigen::Index j = 0; j < n; ++j)
        for (Eigen::Index i = 0; i < n; ++i)
            B(i, j) = -0.5f * (B(i, j) - r(i) / nf - r(j) / nf + t / (nf * nf));
}

void CMDSScalerEngine::extractResult(std::vector<MapPoint>& points, const ScalerMatrix& E,
                                     const ScalerVector& L)
{
    const auto n = L.size();
    if (n == 0 || E.rows() != n || E.cols() != n)
        return;
    // Eigenvalues that are zero in exact arithmetic come out of the solver as tiny numbers of
    // either sign: anything within the solver's rounding of the largest one counts as 0, so the
    // square root never sees a negative and a missing dimension spreads no noise over the map.
    float largest = 0.0f;
    for (Eigen::Index i = 0; i < n; ++i)
        if (std::isfinite(L(i)))
            largest = std::max(largest, std::abs(L(i)));
    const float tolerance = largest * std::sqrt((float)n) * std::numeric_limits<float>::epsilon() * 16.0f;
    auto spread = [&](Eigen::Index i)
    {
        if (i < 0)
            return 0.0f; // fewer than two presets: no second axis
        const float l = L(i);
        return std::isfinite(l) && l > tolerance ? std::sqrt(l) : 0.0f;
    };
    const float sx = spread(n - 1);
    const float sy = spread(n - 2);
    for (Eigen::Index i = 0; i < n; ++i)
    {
        MapPoint p;
        p.x = sx * E(i, n - 1);
        p.y = n >= 2 ? sy * E(i, n - 2) : 0.0f;
        points.push_back(p);
    }
}

void CDuplicateScalerEngine::findDuplicates(std::vector<int>& out, const FeatureList& features)
{
    const size_t n = features.size();
    const PackedFeatures packed(features);
    for (size_t a = 0; a < n; ++a)
    {
        int found = -1;
        for (size_t b = a + 1; b < n && found < 0; ++b)
            if (distance(packed.row(a), packed.row(b), packed.used) < kDuplicateDistance)
                found = (int)b;
        out.push_back(found);
    }
}
