// The scaler engines: classical MDS reproduces the distances of a planar set, the map spans
// 0..1023, and libraries that leave an axis without spread (one or two presets, duplicates,
// presets on a line) still get finite places. Eigenvector signs depend on the machine, so only
// distances and invariants are compared, never raw coordinates.
#include "CScalerEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
float pointDistance(const MapPoint& a, const MapPoint& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

FeatureList planar(const std::vector<std::pair<float, float>>& corners)
{
    FeatureList features;
    for (const auto& [x, y] : corners)
        features.push_back({x, y});
    return features;
}

// The MDS steps up to the unnormalised places.
std::vector<MapPoint> mdsPlaces(const FeatureList& features)
{
    CMDSScalerEngine engine;
    const auto n = (Eigen::Index)features.size();
    ScalerMatrix D(n, n), B(n, n), E;
    ScalerVector L;
    engine.computeDistances(D, features);
    engine.normalizeDistances(B, D);
    engine.computeEigenSystem(E, L, B);
    std::vector<MapPoint> points;
    engine.extractResult(points, E, L);
    return points;
}

void expectOnMap(const std::vector<MapPoint>& points)
{
    for (const auto& p : points)
    {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << p.x << ", " << p.y;
        EXPECT_GE(p.x, 0.0f);
        EXPECT_LE(p.x, 1023.0f);
        EXPECT_GE(p.y, 0.0f);
        EXPECT_LE(p.y, 1023.0f);
    }
}

// Smallest and largest coordinate on each axis.
struct Extent
{
    float minx = 1e9f, maxx = -1e9f, miny = 1e9f, maxy = -1e9f;
    explicit Extent(const std::vector<MapPoint>& points)
    {
        for (const auto& p : points)
        {
            minx = std::min(minx, p.x);
            maxx = std::max(maxx, p.x);
            miny = std::min(miny, p.y);
            maxy = std::max(maxy, p.y);
        }
    }
};
} // namespace

TEST(MDSScaler, RightTriangleKeepsItsSidesAndSpansTheMap)
{
    const auto features = planar({{0, 0}, {3, 0}, {0, 4}});
    CMDSScalerEngine engine;
    ScalerMatrix D(3, 3);
    engine.computeDistances(D, features);
    EXPECT_FLOAT_EQ(D(0, 1), 3.0f);
    EXPECT_FLOAT_EQ(D(0, 2), 4.0f);
    EXPECT_FLOAT_EQ(D(1, 2), 5.0f);
    EXPECT_EQ(D(2, 1), D(1, 2));
    EXPECT_EQ(D(1, 1), 0.0f);

    const auto places = mdsPlaces(features);
    ASSERT_EQ(places.size(), 3u);
    EXPECT_NEAR(pointDistance(places[0], places[1]), 3.0f, 1e-3f);
    EXPECT_NEAR(pointDistance(places[0], places[2]), 4.0f, 1e-3f);
    EXPECT_NEAR(pointDistance(places[1], places[2]), 5.0f, 1e-3f);

    std::vector<MapPoint> points;
    engine.scale(points, features);
    ASSERT_EQ(points.size(), 3u);
    expectOnMap(points);
    const Extent extent(points);
    EXPECT_NEAR(extent.minx, 0.0f, 1e-3f);
    EXPECT_NEAR(extent.maxx, 1023.0f, 1e-3f);
    EXPECT_NEAR(extent.miny, 0.0f, 1e-3f);
    EXPECT_NEAR(extent.maxy, 1023.0f, 1e-3f);
}

// Libraries where the second axis (or both) has no spread.
TEST(MDSScaler, DegenerateLibrariesGetFinitePlaces)
{
    const struct
    {
        const char* what;
        FeatureList features;
        bool xSpread; // the first axis spans the map
    } cases[] = {
        {"no preset", {}, false},
        {"one preset", {{1, 2, 3}}, false},
        {"two presets", {{0, 0, 0}, {1, 2, 2}}, true},
        {"three duplicates", {{5, 5}, {5, 5}, {5, 5}}, false},
        {"collinear", {{0, 0}, {1, 2}, {2, 4}, {5, 10}, {-3, -6}}, true},
        {"two groups of duplicates", {{0, 0}, {0, 0}, {4, 3}, {4, 3}}, true},
        {"zero vectors", {{0, 0, 0}, {0, 0, 0}}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CMDSScalerEngine engine;
        std::vector<MapPoint> points;
        engine.scale(points, c.features);
        ASSERT_EQ(points.size(), c.features.size());
        expectOnMap(points);
        if (points.empty())
            continue;
        const Extent extent(points);
        if (c.xSpread)
        {
            EXPECT_NEAR(extent.minx, 0.0f, 1e-3f);
            EXPECT_NEAR(extent.maxx, 1023.0f, 1e-3f);
        }
        else
            EXPECT_EQ(extent.minx, extent.maxx);
        // No second dimension in any of these: one row of places, not spread noise.
        EXPECT_EQ(extent.miny, extent.maxy);
    }
}

TEST(MDSScaler, CollinearPresetsKeepTheirSpacing)
{
    // Along the line at 0, 1, 2, 5 and -3 units: the places keep those ratios.
    const auto features = planar({{0, 0}, {1, 2}, {2, 4}, {5, 10}, {-3, -6}});
    CMDSScalerEngine engine;
    std::vector<MapPoint> points;
    engine.scale(points, features);
    ASSERT_EQ(points.size(), 5u);
    const float unit = pointDistance(points[0], points[1]);
    ASSERT_GT(unit, 0.0f);
    EXPECT_NEAR(pointDistance(points[0], points[3]) / unit, 5.0f, 1e-3f);
    EXPECT_NEAR(pointDistance(points[3], points[4]) / unit, 8.0f, 1e-3f);
    EXPECT_NEAR(pointDistance(points[3], points[4]), 1023.0f, 1e-2f);
}

TEST(MDSScaler, ExtractResultNeedsTwoEigenpairsAndNoNegativeRoot)
{
    CMDSScalerEngine engine;
    const struct
    {
        const char* what;
        std::vector<float> eigenvalues; // increasing
        size_t points;
    } cases[] = {
        {"empty", {}, 0},
        {"one eigenpair", {7.0f}, 1},
        {"second slightly negative", {-3e-6f, -1e-6f, 9.0f}, 3},
        {"all slightly negative", {-2e-6f, -1e-6f}, 2},
        {"not a number", {0.0f, std::nanf(""), 4.0f}, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto n = (Eigen::Index)c.eigenvalues.size();
        const ScalerMatrix E = ScalerMatrix::Identity(n, n);
        ScalerVector L(n);
        for (Eigen::Index i = 0; i < n; ++i)
            L(i) = c.eigenvalues[(size_t)i];
        std::vector<MapPoint> points;
        engine.extractResult(points, E, L);
        ASSERT_EQ(points.size(), c.points);
        for (const auto& p : points)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        engine.postNormalize(points);
        expectOnMap(points);
    }
}

TEST(BasicScaler, PostNormalizeStretchesEachAxisOrCentresIt)
{
    CBasicScalerEngine engine;
    std::vector<MapPoint> points = {{-2, 7}, {2, 7}, {0, 7}};
    engine.postNormalize(points);
    EXPECT_FLOAT_EQ(points[0].x, 0.0f);
    EXPECT_FLOAT_EQ(points[1].x, 1023.0f);
    EXPECT_FLOAT_EQ(points[2].x, 511.5f);
    for (const auto& p : points)
        EXPECT_FLOAT_EQ(p.y, 511.5f);

    // Far outside the old seeds of +-100000.
    std::vector<MapPoint> far = {{-5e5f, -3e5f}, {-4e5f, -2e5f}};
    engine.postNormalize(far);
    EXPECT_FLOAT_EQ(far[0].x, 0.0f);
    EXPECT_FLOAT_EQ(far[1].x, 1023.0f);
    EXPECT_FLOAT_EQ(far[0].y, 0.0f);
    EXPECT_FLOAT_EQ(far[1].y, 1023.0f);
}

// Components equal in every vector are left out of the sums: the distances stay bit for bit
// those of the plain loop over the whole length.
TEST(BasicScaler, DistancesMatchThePlainLoopExactly)
{
    std::mt19937 random(29);
    std::uniform_real_distribution<float> value(0.0f, 16.0f);
    const size_t n = 40, length = 914;
    FeatureList features(n, std::vector<float>(length, 0.0f));
    for (auto& vector : features)
        for (size_t c = 0; c < length; ++c)
            if (c % 5 == 0 || c < 12)
                vector[c] = value(random);
            else if (c % 7 == 0)
                vector[c] = 3.25f; // the same everywhere, but not 0
    CBasicScalerEngine engine;
    ScalerMatrix D((Eigen::Index)n, (Eigen::Index)n);
    engine.computeDistances(D, features);
    for (size_t k = 0; k < n; ++k)
        for (size_t m = 0; m < n; ++m)
        {
            float sum = 0.0f;
            for (size_t c = 0; c < length; ++c)
            {
                const float d = features[k][c] - features[m][c];
                sum += d * d;
            }
            ASSERT_EQ(D((Eigen::Index)k, (Eigen::Index)m), std::sqrt(sum)) << k << ", " << m;
        }
}

TEST(DuplicateScaler, FindsTheFirstLaterTwin)
{
    const FeatureList features = {{1, 1}, {5, 5}, {1.005f, 1}, {9, 9}, {5, 5.002f}, {1, 1}};
    CDuplicateScalerEngine engine;
    std::vector<int> out;
    engine.findDuplicates(out, features);
    EXPECT_EQ(out, (std::vector<int>{2, 4, 5, -1, -1, -1}));
}
