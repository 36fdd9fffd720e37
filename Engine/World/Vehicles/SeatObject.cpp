/*
 * Seats a player's controlled object in a vehicle seat, lets it out again, and describes such
 * seats through a template that scripts can set and save. A template creates its seats and hands
 * itself to them, so a seat reads its flags and animation names from the template whenever it
 * needs them. Entering attaches the occupant as a child and, for a soldier, starts the seat's
 * animations; leaving undoes the attachment. The console bindings at the end write the same
 * template members that the script writer and the seat read.
 */
#include "Engine/World/Vehicles/SeatObject.h"

#include <sstream>

#include "Engine/Core/Mat4.h"
#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/World/GameTemplateCommands.h"
#include "Engine/World/IPlayer.h"
#include "Engine/World/Soldier/VDSoldier.h"

namespace kesk::orn2::world {

SeatObject::SeatObject(SeatObjectTemplate* objectTemplate) : Bundle(objectTemplate) {}

// Only these four ids are answered, and the base class is not asked. IID_IBase and IID_IObject
// give the same pointer, so callers can compare objects by it.
IBase* SeatObject::queryInterface(uint32_t iid) {
    switch (iid) {
        case IID_IBase:
        case IID_IObject: return interfaceOf<IObject>(this);
        case IID_IConsoleSaveable: return interfaceOf<IConsoleSaveable>(this);
        case IID_ISeatObject: return interfaceOf<ISeatObject>(this);
        default: return nullptr;
    }
}

SeatObjectTemplate* SeatObject::getSeatTemplate() const {
    // The constructor takes nothing else.
    return static_cast<SeatObjectTemplate*>(getSimpleTemplate());
}

int32_t SeatObject::getSeatFlags() { return getSeatTemplate()->getSeatFlags(); }

// The occupant is whatever object the player controls, not the player. exitSeat works on
// m_occupant alone, so an earlier occupant has to leave before this replaces him.
void SeatObject::enterSeat(IPlayer* player) {
    m_occupant = player ? player->getVehicle() : nullptr;
    if (!m_occupant) return;
    static const Mat4 identity = Mat4::identity();
    addChild(m_occupant);
    // Set after addChild, so that the identity is taken relative to this seat and not to an
    // earlier parent.
    m_occupant->setRelativeTransform(identity);
    // An occupant of another class stays attached as a child but gets no animations.
    if (!m_occupant->m_template || m_occupant->m_template->getClassId() != CID_VDSoldierTemplate) return;
    auto* soldier = dynamic_cast<VDSoldier*>(m_occupant);
    if (!soldier) return;
    SeatObjectTemplate* t = getSeatTemplate();
    // If one showing bit is set, the whole mask is passed on, otherwise 0. In the bit order of
    // seatScript, flags 8 (outside alone) become 0, while 10 (outside and full body) stay 10.
    const int32_t flags = (t->getSeatFlags() & SeatObjectTemplate::c_showingFlags) ? t->getSeatFlags() : 0;
    // Lower body goes before upper body. Both are strings, so swapping them would still compile.
    soldier->resetAnimationStates(static_cast<uint32_t>(flags), t->m_seatAnimationLowerBody,
                                  t->m_seatAnimationUpperBody);
}

// m_occupant is not cleared, so getOccupant still answers the one who left.
void SeatObject::exitSeat() {
    if (!m_occupant) return;
    removeChild(m_occupant);
    m_occupant->setFlags(0, disabled);
}

// An outer object is refused, so a template is created only on its own.
IBase* SeatObjectTemplate::create(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    return answerOrRelease(new SeatObjectTemplate(), interfaceId);
}

IBase* SeatObjectTemplate::queryInterface(uint32_t iid) {
    if (iid == IID_ISeatObjectTemplate) return interfaceOf<ISeatObjectTemplate>(this);
    return BundleTemplate::queryInterface(iid);
}

IObjectTemplate* SeatObjectTemplate::queryClass(uint32_t classId) {
    if (classId == CID_SeatObjectTemplate) return this;
    return BundleTemplate::queryClass(classId);
}

IObject* SeatObjectTemplate::createObject() { return new SeatObject(this); }

// The base lines come first, and if writing them fails no seat line follows.
bool SeatObjectTemplate::saveAsScript(io::IStream* out) {
    if (!BundleTemplate::saveAsScript(out)) return false;
    return writeScript(out, seatScript());
}

std::string SeatObjectTemplate::seatScript() const {
    // Bit 32 has no constant: its line holds the command alone.
    static constexpr const char* c_flagNames[] = {"c_SeatShowHalfBodySoldier", "c_SeatShowFullBodySoldier",
                                                  "c_SeatShowHeadOfSoldier",   "c_SeatIsOutside",
                                                  "c_SeatShowStandingSoldier", ""};
    std::ostringstream text;
    // One line is written for each set bit. Because the seatFlags command only adds bits,
    // replaying the lines builds up the full mask: flags 10 give a full body line and an outside
    // line.
    for (int32_t bit = 0; bit < 6; ++bit)
        if (m_seatFlags & (int32_t{1} << bit)) text << "ObjectTemplate.seatFlags " << c_flagNames[bit] << '\n';
    if (!m_seatAnimationUpperBody.empty())
        text << "ObjectTemplate.seatAnimationUpperBody " << m_seatAnimationUpperBody << '\n';
    if (!m_seatAnimationLowerBody.empty())
        text << "ObjectTemplate.seatAnimationLowerBody " << m_seatAnimationLowerBody << '\n';
    return text.str();
}

namespace seatobject {
namespace {

using T = SeatObjectTemplate;

constexpr auto c_target = &activeTemplateOf<SeatObjectTemplate, CID_SeatObjectTemplate>;

ConsoleObjectList& at(int32_t row) { return gameTemplateCommand(GTFSeat, row); }

// A set only adds bits.
ConsoleProperty<&T::getSeatFlags, &T::addSeatFlags> s_seatFlags(at(1), "seatFlags", c_target);
ConsoleField<&T::m_seatAnimationUpperBody> s_seatAnimationUpperBody(at(2), "seatAnimationUpperBody", c_target);
ConsoleField<&T::m_seatAnimationLowerBody> s_seatAnimationLowerBody(at(3), "seatAnimationLowerBody", c_target);
// The five multipliers start at 0.6 for left, right and head and 0.4 for up and down, so a script
// sets only those that differ.
ConsoleProperty<&T::getLeftAngleMultiplier, &T::setLeftAngleMultiplier> s_leftAngleMultiplier(
    at(4), "leftAngleMultiplier", c_target);
ConsoleProperty<&T::getRightAngleMultiplier, &T::setRightAngleMultiplier> s_rightAngleMultiplier(
    at(5), "rightAngleMultiplier", c_target);
ConsoleProperty<&T::getHeadMaxAngleMultiplier, &T::setHeadMaxAngleMultiplier> s_headMaxAngleMultiplier(
    at(6), "headMaxAngleMultiplier", c_target);
ConsoleProperty<&T::getUpAngleMultiplier, &T::setUpAngleMultiplier> s_upAngleMultiplier(at(7), "upAngleMultiplier",
                                                                                        c_target);
ConsoleProperty<&T::getDownAngleMultiplier, &T::setDownAngleMultiplier> s_downAngleMultiplier(
    at(8), "downAngleMultiplier", c_target);

}  // namespace
}  // namespace seatobject

}  // namespace kesk::orn2::world
