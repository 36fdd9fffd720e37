#pragma once
#include <cstdint>

#include "Engine/World/AnimatedBundle.h"
#include "Engine/World/IControlPoint.h"
#include "Engine/World/IControlPointReplication.h"

namespace kesk::orn2::world {

class ControlPointTemplate;
class IPlayer;

// The last capture step a point took; not replicated.
enum ControlPointState : int32_t {
    CPSIdle = 1,
    CPSLosing = 2,
    CPSTaking = 3,
    CPSHeld = 4,
};

// A placed point that a team owns or that stands neutral, and that changes hands when players of another team stay
// within its radius long enough. While a team holds it, it hands that team its spawn group and switches its object
// spawners to the team and on. On the server it runs the capture rules once a frame while a round is played; a
// client shows the owner the networkable delivers. Its first part shows the owner's geometry.
//
// Players count at a point only as the game's players that are alive and control an object; any other player of
// the player manager is passed over.
class ControlPoint final : public AnimatedBundle, public IControlPoint, public IControlPointReplication {
public:
    explicit ControlPoint(ControlPointTemplate* objectTemplate);

    uint32_t addRef() override { return AnimatedBundle::addRef(); }
    uint32_t release() override { return AnimatedBundle::release(); }
    IBase* queryInterface(uint32_t iid) override;

    // Joins the object manager's control points; a point owned from the start holds its spawns from here on.
    void init() override;
    void frameUpdate(float dt) override { updateCapture(dt); }
    // A networkable that cannot be made is warned of: a template's networkable info may come from the console.
    bool createNetworkable() override;

    void updateCapture(float dt);
    // Back to the template's owner, timers and spawn handover, at a map restart.
    void reset();
    // Ignored while the template keeps the owner.
    void changeTeam(int32_t team);

    int32_t getTeam() override { return m_team; }
    bool isHeld() override { return m_spawnsActive; }
    // The template's values while the owner has the point's spawns, else 0.
    uint32_t getAreaValueTeam1() override;
    uint32_t getAreaValueTeam2() override;
    int32_t getSpawnGroupId() override;
    float getControlRadius() const;

    ControlPointTemplate* getPointTemplate() const { return m_pointTemplate; }
    ControlPointState getState() const { return m_state; }
    float getLoseControlTimer() const { return m_loseControlTimer; }
    float getGetControlTimer() const { return m_getControlTimer; }
    int32_t getAttackingTeam() const { return m_attackingTeam; }
    int32_t getIndex() const { return m_index; }
    // The networkable reads the flag to send it and a client's sets it as received.
    bool getSpawnsActive() const { return m_spawnsActive; }
    void setSpawnsActive(bool active) { m_spawnsActive = active; }
    // What its networkable hands a client's point: the owner, unless the template keeps it, and the held flag.
    void setTeam(int32_t team) override { changeTeam(team); }
    void setHeld(bool held) override { setSpawnsActive(held); }

protected:
    // Leaves the object manager's list: a point destroyed during a level must not stay in it.
    ~ControlPoint() override;

private:
    // The team of a player within the radius of the centre; false for one that does not count or is outside.
    static bool isInside(IPlayer* player, const Vec3& centre, float radius, int32_t& team);

    void resetTimers();
    void restartTimers();
    void tickGetControl(int32_t team, float dt);
    // False when the template refuses the team.
    bool takeControl(int32_t team);
    void keepControl(int32_t enemyTeam);
    void tickLoseControl(int32_t team, float dt);
    void loseControl(int32_t team);
    void activateSpawns();
    void deactivateSpawns();
    void updateTeamGeometry();
    // Each capturing player of the team inside gets its score event.
    void scoreCapture(int32_t team);

    ControlPointTemplate* m_pointTemplate;
    float m_loseControlTimer = 0.0f;
    float m_getControlTimer = 0.0f;
    int32_t m_attackingTeam = 0;
    int32_t m_team = 0;
    bool m_spawnsActive = false;
    ControlPointState m_state = CPSIdle;
    int32_t m_index = -1;
};

static_assert(sizeof(ControlPoint) <= c_objectPoolElementSize, "ControlPoint does not fit objectPool");

}  // namespace kesk::orn2::world
