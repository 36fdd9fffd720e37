#pragma once

namespace kesk::orn2::world {

// A world object with state of a round of its own that the same-map restart puts back to its start: a supply depot,
// an object spawner (its spawn timers and its record of the objects it made start again). An object without such
// state does not answer it, and the restart passes it by.
class IRoundReset {
public:
    virtual void resetForRestart() = 0;

protected:
    ~IRoundReset() = default;
};

// The object's restart reset; null for an object that has none.
template <typename Object>
IRoundReset* roundResetOf(Object* object) {
    return dynamic_cast<IRoundReset*>(object);
}

}  // namespace kesk::orn2::world
