// The animated-bundle family of the game template commands: every template that answers the animated-bundle
// class id (fire arms and control points among them).

#include "Engine/Io/Console/ConsoleBinding.h"
#include "Engine/Io/ConsoleVectors.h"
#include "Engine/World/AnimatedBundleTemplate.h"
#include "Engine/World/GameTemplateCommands.h"

namespace kesk::orn2::world {
namespace animatedbundletemplatecommands {
namespace {

using T = AnimatedBundleTemplate;

// The bindings below are all given the address of this one accessor, so they agree on which
// template a command acts on, and the class id decides whether the active template qualifies.
constexpr auto& animated = activeTemplateOf<T, CID_AnimatedBundleTemplate>;

// Gives a command its place in the animated-bundle family by row. The rows below run from 1 to 11
// and none is used twice.
ConsoleObjectList& at(int32_t row) { return gameTemplateCommand(GTFAnimatedBundle, row); }

// Has to come before bindToSkeletonPart in a script: that command ignores a bone it does not find,
// so a binding asked for before there is a skeleton is lost.
ConsoleMethod<&T::createSkeleton> s_createSkeleton(at(1), "createSkeleton", &animated);
ConsoleMethod<&T::bindToSkeletonPart> s_bindToSkeletonPart(at(2), "bindToSkeletonPart", &animated);
ConsoleMethod<&T::useSkeletonPartAsMain> s_useSkeletonPartAsMain(at(3), "useSkeletonPartAsMain", &animated);
ConsoleMethod<&T::buildSkin> s_buildSkin(at(4), "buildSkin", &animated);
ConsoleMethod<&T::buildSkeleton> s_buildSkeleton(at(5), "buildSkeleton", &animated);
ConsoleMethod<&T::useAsBone> s_useAsBone(at(6), "useAsBone", &animated);
ConsoleMethod<&T::setCheckBoneDistance> s_setCheckBoneDistance(at(7), "setCheckBoneDistance", &animated);
ConsoleMethod<&T::setBoneOriginOffset> s_setBoneOriginOffset(at(8), "setBoneOriginOffset", &animated);
ConsoleMethod<&T::setAnimatedTextureSpeed> s_setAnimatedTextureSpeed(at(9), "setAnimatedTextureSpeed", &animated);
ConsoleMethod<&T::addSkeletonIK> s_addSkeletonIK(at(10), "addSkeletonIK", &animated);
ConsoleMethod<&T::setAnimationState> s_setAnimationState(at(11), "setAnimationState", &animated);

}  // namespace
}  // namespace animatedbundletemplatecommands
}  // namespace kesk::orn2::world
