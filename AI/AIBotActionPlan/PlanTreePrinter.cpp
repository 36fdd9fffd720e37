/*
 * Builds an outline tree of a bot's plan and hands it out as parallel lists. The constructor calls
 * rebuild(), which makes the root node and lets printNode() descend through the statements, adding
 * child nodes and passing the active state down. The getters then walk the finished tree in one
 * shared order, so entry i of the texts, depths and flags belongs to the same node. They read only
 * what was copied into the nodes, so they show the plan as of the last rebuild().
 */
#include "AI/AIBotActionPlan/PlanTreePrinter.h"

#include <functional>

#include "AI/AIBotActionPlan/BAPATrigger.h"
#include "AI/AIBotActionPlan/BAPCombiner.h"
#include "AI/AIBotActionPlan/BAPCondition.h"
#include "AI/AIBotActionPlan/BAPFlowControl.h"
#include "AI/AIBotActionPlan/BAPInfoWrapper.h"
#include "AI/AIBotActionPlan/BAPStatement.h"

namespace kesk::vd::ai {

namespace plantreeprinter {
namespace {

using Node = PlanTreePrinter::Node;

// The returned reference stays good while siblings are added, because the vector holds pointers
// and only those move when it grows.
Node& addChild(Node& parent, const BAPStatement* statement, int32_t depth, bool active) {
    auto child = std::make_unique<Node>();
    child->statement = statement;
    child->depth = depth;
    child->active = active ? 1 : 0;
    parent.children.push_back(std::move(child));
    return *parent.children.back();
}

// Without a start condition the text says StrtF and nothing is evaluated. A pressed trigger whose
// condition holds adds " Trig StrtT " to its type name.
void triggerText(std::string& text, bool down, BAPCondition* start, Bot* bot) {
    text += ' ';
    text += down ? "Trig " : "NoTr ";
    text += start && start->evaluate(bot) ? "StrtT " : "StrtF ";
}

void walk(const Node& node, const std::function<void(const Node&)>& visit) {
    visit(node);
    for (const auto& child : node.children) walk(*child, visit);
}

}  // namespace
}  // namespace plantreeprinter

PlanTreePrinter::PlanTreePrinter(BAPStatement* root, Bot* bot) : m_root(root), m_bot(bot) { rebuild(); }

// Reads the plan through the borrowed root, so the root and the bot must still be alive here. A
// null root leaves one node with empty text, depth 0 and the active flag set.
void PlanTreePrinter::rebuild() {
    m_tree = std::make_unique<Node>();
    m_tree->statement = m_root;
    m_tree->active = 1;
    printNode(*m_tree);
}

void PlanTreePrinter::printNode(Node& node) {
    const BAPStatement* statement = node.statement;
    // A null child, such as an absent else branch, keeps its node with empty text, so it still
    // takes a line in the outline.
    if (!statement) return;
    node.text = getStatementTypeName(statement->getType());
    const bool active = node.active != 0;
    const int32_t below = node.depth + 1;
    switch (statement->getType()) {
        case BAPSTParallel: {
            const auto& parallel = static_cast<const BAPCombinerParallel&>(*statement);
            const auto& children = parallel.getChildren();
            // Several children can be active at once; each drops out when its own finished flag is
            // set.
            for (uint32_t i = 0; i < children.size(); ++i)
                printNode(plantreeprinter::addChild(node, children[i], below, active && !parallel.getFinishedFlag(i)));
            break;
        }
        case BAPSTSerial: {
            const auto& serial = static_cast<const BAPCombinerSerial&>(*statement);
            const auto& children = serial.getChildren();
            // At most one child is active: with current index 1 of three children the flags are 0,
            // 1, 0, or all 0 under an inactive parent.
            for (uint32_t i = 0; i < children.size(); ++i)
                printNode(plantreeprinter::addChild(node, children[i], below, active && i == serial.getCurrentIndex()));
            break;
        }
        case BAPSTIf: {
            const auto& flow = static_cast<const BAPFlowCIf&>(*statement);
            node.text += "(If)";
            const BAPStatement* current = flow.getCurrent();
            // The test for a null current matters: without it, an absent branch would compare
            // equal to "no current branch" and be flagged active.
            printNode(plantreeprinter::addChild(node, flow.getThen(), below,
                                                active && current && current == flow.getThen()));
            // The marker sits at the If's own depth, between the two branches. It skips
            // printNode(), which would do nothing for its null statement, and so its text is set
            // by hand.
            Node& marker = plantreeprinter::addChild(node, nullptr, node.depth, false);
            marker.text = "BAPSTIf(Else)";
            printNode(plantreeprinter::addChild(node, flow.getElse(), below,
                                                active && current && current == flow.getElse()));
            break;
        }
        case BAPSTWhile: {
            const auto& loop = static_cast<const BAPFlowCWhile&>(*statement);
            printNode(plantreeprinter::addChild(node, loop.getBody(), below, active));
            break;
        }
        case BAPSTTrigger: {
            const auto& trigger = static_cast<const BAPATrigger&>(*statement);
            plantreeprinter::triggerText(node.text, trigger.isPressed(), trigger.getStartCondition(), m_bot);
            break;
        }
        case BAPSTTriggerContinously: {
            const auto& trigger = static_cast<const BAPATriggerContinously&>(*statement);
            plantreeprinter::triggerText(node.text, trigger.isHeld(), trigger.getPressCondition(), m_bot);
            break;
        }
        // A label of what the bot does, not a step of its own: the wrapped statement stands in its place.
        case BAPSTInfoWrapper: {
            // Depth and active flag stay those of the wrapper, and the second pass overwrites its
            // type name. Only a wrapper around nothing keeps its own name, as that pass returns
            // before setting the text.
            node.statement = static_cast<const BAPInfoWrapper&>(*statement).getWrapped();
            printNode(node);
            break;
        }
        default:
            break;
    }
}

std::vector<std::string> PlanTreePrinter::getTexts() const {
    std::vector<std::string> out;
    if (m_tree) plantreeprinter::walk(*m_tree, [&](const Node& n) { out.push_back(n.text); });
    return out;
}

std::vector<int32_t> PlanTreePrinter::getDepths() const {
    std::vector<int32_t> out;
    if (m_tree) plantreeprinter::walk(*m_tree, [&](const Node& n) { out.push_back(n.depth); });
    return out;
}

std::vector<int32_t> PlanTreePrinter::getActiveFlags() const {
    std::vector<int32_t> out;
    if (m_tree) plantreeprinter::walk(*m_tree, [&](const Node& n) { out.push_back(n.active); });
    return out;
}

}  // namespace kesk::vd::ai
