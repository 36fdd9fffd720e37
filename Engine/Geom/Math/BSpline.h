#pragma once
#include <memory>
#include <vector>

#include "Engine/Core/Vec3.h"
#include "Engine/Geom/Math/Polynomial.h"

namespace kesk::orn2::geom {

// The last distance lookup along a curve, kept by whoever moves along it so that the next lookup starts nearby.
class SplineCoherence {
public:
    virtual ~SplineCoherence() = default;
};

class BSplineCoherenceInfo : public SplineCoherence {
public:
    float parameter = 0.0f;
    float length = 0.0f;
};

// A space curve of polynomial pieces with an arc-length table, so that points can be found by distance along it.
// The parameter t runs from 0 to the number of pieces; piece i covers i to i + 1 (the end belongs to the last piece).
// On a closed curve parameters and lengths wrap around; on an open one they are taken as given and the end pieces
// extrapolate. A curve that was never built (or whose build failed) answers the origin and length 0.
class IBSpline {
public:
    virtual float getMinParameter() const = 0;
    virtual float getLength() const = 0;
    virtual Vec3 getPositionAtLength(float length, const BSplineCoherenceInfo* info) const = 0;
    virtual Vec3 getTangentAtLength(float length, const BSplineCoherenceInfo* info) const = 0;
    virtual float getMinLength() const = 0;
    virtual float getMaxParameter() const = 0;
    virtual int getDegree() const = 0;
    virtual int getPieceCount() const = 0;
    virtual int getPieceOfParameter(float t) const = 0;
    // axis 0, 1, 2 for x, y, z; an empty polynomial for a piece or axis the curve does not have.
    virtual Polynomial getPiecePolynomial(int piece, int axis) const = 0;
    virtual Vec3 getPosition(float t) const = 0;
    virtual Vec3 getTangent(float t) const = 0;
    virtual std::unique_ptr<BSplineCoherenceInfo> createCoherenceInfo() const = 0;
    // At the start (0, 0), else at the end (maximum parameter, total length).
    virtual void resetCoherence(BSplineCoherenceInfo* info, bool atStart) const = 0;
    virtual void setCoherenceLength(BSplineCoherenceInfo* info, float length) const = 0;
    virtual void setCoherenceParameter(BSplineCoherenceInfo* info, float t) const = 0;
    virtual float getCoherenceLength(const BSplineCoherenceInfo* info) const = 0;
    virtual float getCoherenceParameter(const BSplineCoherenceInfo* info) const = 0;
    // With a record the search walks a few table intervals from the nearest of the start, the record and the end
    // before it falls back on a binary search; the record itself is left as it is.
    virtual float getParameterAtLength(float length, const BSplineCoherenceInfo* info) const = 0;
    virtual float getLengthAtParameter(float t) const = 0;
    // A clamped uniform B-spline of the points as control points: points - degree pieces.
    virtual bool build(int degree, const std::vector<Vec3>& points, int samplesPerPiece, bool closed) = 0;
    // A curve through the points, one piece between neighbours: straight for degree 1, cubic Hermite for degree 3.
    virtual bool buildThrough(int degree, const std::vector<Vec3>& points, int samplesPerPiece, bool closed) = 0;
    virtual ~IBSpline() = default;
};

class BSpline final : public IBSpline {
public:
    float getMinParameter() const override { return 0.0f; }
    float getLength() const override;
    Vec3 getPositionAtLength(float length, const BSplineCoherenceInfo* info) const override;
    Vec3 getTangentAtLength(float length, const BSplineCoherenceInfo* info) const override;
    float getMinLength() const override { return 0.0f; }
    float getMaxParameter() const override { return static_cast<float>(m_pieceCount); }
    int getDegree() const override { return m_degree; }
    int getPieceCount() const override { return m_pieceCount; }
    int getPieceOfParameter(float t) const override;
    Polynomial getPiecePolynomial(int piece, int axis) const override;
    Vec3 getPosition(float t) const override;
    Vec3 getTangent(float t) const override;
    std::unique_ptr<BSplineCoherenceInfo> createCoherenceInfo() const override;
    void resetCoherence(BSplineCoherenceInfo* info, bool atStart) const override;
    void setCoherenceLength(BSplineCoherenceInfo* info, float length) const override;
    void setCoherenceParameter(BSplineCoherenceInfo* info, float t) const override;
    float getCoherenceLength(const BSplineCoherenceInfo* info) const override;
    float getCoherenceParameter(const BSplineCoherenceInfo* info) const override;
    float getParameterAtLength(float length, const BSplineCoherenceInfo* info) const override;
    float getLengthAtParameter(float t) const override;
    bool build(int degree, const std::vector<Vec3>& points, int samplesPerPiece, bool closed) override;
    bool buildThrough(int degree, const std::vector<Vec3>& points, int samplesPerPiece, bool closed) override;

private:
    void clear();
    void buildLengthTable();
    float wrap(float value, float maximum) const;
    // The cumulative length before table interval k.
    float lengthBefore(size_t k) const { return k == 0 ? 0.0f : m_lengths[k - 1]; }
    float parameterInInterval(size_t k, float length) const;
    size_t searchInterval(float length) const;
    Vec3 evaluate(float t, bool derivative) const;

    int m_degree = 0;
    bool m_closed = false;
    int m_pieceCount = 0;
    // x, y and z of each piece in its local parameter u in 0 ... 1.
    std::vector<Polynomial> m_pieces;
    int m_samplesPerPiece = 0;
    // Entry k: the length from the start to the end of sample interval k.
    std::vector<float> m_lengths;
};

}  // namespace kesk::orn2::geom
