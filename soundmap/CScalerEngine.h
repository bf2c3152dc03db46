// The scaler engines: from one feature vector per preset to one place per preset on the
// 1024 x 1024 map. CMDSScalerEngine is classical multidimensional scaling.
#pragma once

#include "CPresetCache.h"

#include <Eigen/Core>

#include <vector>

using ScalerMatrix = Eigen::MatrixXf; // n x n, column by column
using ScalerVector = Eigen::VectorXf;
using FeatureList = CPresetCache::FeatureList;

class CBasicScalerEngine
{
  public:
    virtual ~CBasicScalerEngine() = default;

    // D(k, m): Euclidean distance between features k and m, summed in single precision over the
    // length of vector 0.
    virtual void computeDistances(ScalerMatrix& D, const FeatureList& features);
    // The root copies D.
    virtual void normalizeDistances(ScalerMatrix& B, const ScalerMatrix& D);
    // Eigenvalues of the symmetric B in increasing order, unit eigenvectors as columns of E.
    virtual void computeEigenSystem(ScalerMatrix& E, ScalerVector& L, const ScalerMatrix& B);
    // The root appends nothing.
    virtual void extractResult(std::vector<MapPoint>& points, const ScalerMatrix& E, const ScalerVector& L);
    // Stretches the points over 0..1023 on both axes; an axis without spread puts every point
    // in the middle of it.
    virtual void postNormalize(std::vector<MapPoint>& points);

    // Appends one place per feature vector, in order, each within 0..1023.
    void scale(std::vector<MapPoint>& points, const FeatureList& features);

    static constexpr float kMapMax = 1023.0f;
};

class CMDSScalerEngine : public CBasicScalerEngine
{
  public:
    // Double centring of the squared distances.
    void normalizeDistances(ScalerMatrix& B, const ScalerMatrix& D) override;
    // The two largest eigenpairs as x and y.
    void extractResult(std::vector<MapPoint>& points, const ScalerMatrix& E, const ScalerVector& L) override;
};

class CDuplicateScalerEngine : public CBasicScalerEngine
{
  public:
    static constexpr float kDuplicateDistance = 0.01f;

    // For each preset, in order: the index of the first later one closer than 0.01, or -1.
    void findDuplicates(std::vector<int>& out, const FeatureList& features);
};
