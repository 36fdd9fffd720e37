#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kesk::vd::ai {

class BAPStatement;
class Bot;

// An outline of a bot's plan for debugging: one line per statement with its kind, its depth and whether it lies
// on the path the plan is executing now. Triggers show their pressed state and whether their start condition
// holds for the bot at this moment (that condition is evaluated once more for it). Nothing in a plan's step
// depends on it.
class PlanTreePrinter {
public:
    struct Node {
        const BAPStatement* statement = nullptr;  // none for the If's else marker
        std::string text;
        int32_t depth = 0;
        int32_t active = 0;
        std::vector<std::unique_ptr<Node>> children;
    };

    // Builds the outline at once.
    PlanTreePrinter(BAPStatement* root, Bot* bot);

    // The outline again from the root, as the plan stands now.
    void rebuild();

    // Each depth first: a node, then its children in order.
    std::vector<std::string> getTexts() const;
    std::vector<int32_t> getDepths() const;
    std::vector<int32_t> getActiveFlags() const;

private:
    void printNode(Node& node);

    BAPStatement* m_root;
    Bot* m_bot;
    std::unique_ptr<Node> m_tree;
};

}  // namespace kesk::vd::ai
