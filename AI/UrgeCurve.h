#pragma once

namespace kesk::vd::ai {

// Maps the game time since a bot's previous decision to the factor by which its running behaviour holds on.
// The AI scripts create the curves by name; the behaviour manager owns them.
class UrgeCurve {
public:
    virtual ~UrgeCurve() = default;
    virtual float value(float x) const = 0;
};

// c, negative or not.
class UCConstant final : public UrgeCurve {
public:
    explicit UCConstant(float c) : m_c(c) {}
    float value(float x) const override;

private:
    float m_c;
};

// a·x + b, held at 0 from below.
class UCLinear final : public UrgeCurve {
public:
    UCLinear(float a, float b) : m_a(a), m_b(b) {}
    float value(float x) const override;

private:
    float m_a;
    float m_b;
};

// a / (c·x + b) + d, held at 0 from below; only a value below 0 changes, so a division by zero answers as
// computed.
class UCXInverse final : public UrgeCurve {
public:
    UCXInverse(float a, float b, float c, float d) : m_a(a), m_b(b), m_c(c), m_d(d) {}
    float value(float x) const override;

private:
    float m_a;
    float m_b;
    float m_c;
    float m_d;
};

}  // namespace kesk::vd::ai
