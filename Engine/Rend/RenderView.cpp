#include "Engine/Rend/RenderView.h"

namespace kesk::orn2 {

RenderView* renderView = nullptr;

}  // namespace kesk::orn2
