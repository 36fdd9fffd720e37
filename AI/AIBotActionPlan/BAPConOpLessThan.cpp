/*
 * Compiles the float and int comparisons the header declares extern.
 */
#include "AI/AIBotActionPlan/BAPConOpLessThan.h"

namespace kesk::vd::ai {

template class BAPConOpLessThan<float>;
template class BAPConOpLessThan<int32_t>;

}  // namespace kesk::vd::ai
