#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../Soldier/SoldierFixture.h"
#include "Engine/World/Kits/ActiveKitPart.h"
#include "Engine/World/Kits/Item.h"
#include "Engine/World/Kits/ItemTemplate.h"
#include "Engine/World/Kits/Kit.h"
#include "Engine/World/Kits/KitPart.h"
#include "Engine/World/Kits/KitTemplate.h"
#include "support/RecordingSimpleObjectGame.h"

namespace worldtest {

// A soldier that records the items its container is given and the kits it is handed, and holds the items in its
// slots as a container does.
class CarryingSoldier final : public VDSoldier {
public:
    using VDSoldier::VDSoldier;
    void addItem(IObject* item, int32_t slot) override {
        added.push_back(slot);
        if (slot > 0 && slot < 12) held[slot] = item;
    }
    IObject* getItem(int32_t slot) override { return slot > 0 && slot < 12 ? held[slot] : nullptr; }
    IObject* removeItemByObject(IObject* item) override {
        for (IObject*& h : held)
            if (h == item) {
                h = nullptr;
                return item;
            }
        return nullptr;
    }
    bool addKit(IObject* kit) override {
        kits.push_back(kit);
        return true;
    }

    std::vector<int32_t> added;
    std::vector<IObject*> kits;
    IObject* held[12] = {};
};

// Item, kit and kit-part templates made through the console, a soldier template to carry them, and the game as
// the world sees it, networked unless a test says otherwise.
class KitFixture : public SoldierFixture {
protected:
    ItemTemplate* item(const std::string& name, int32_t itemIndex, const std::vector<std::string>& lines = {}) {
        auto* t = dynamic_cast<ItemTemplate*>(plain("Item", name, lines));
        EXPECT_NE(t, nullptr) << name;
        if (t) t->setItemIndex(itemIndex);
        return t;
    }
    // The kit's children are the named templates, in order.
    KitTemplate* kit(const std::string& name, const std::vector<std::string>& children,
                     const std::vector<std::string>& lines = {}) {
        EXPECT_EQ(run("ObjectTemplate.create Kit " + name), name);
        for (const std::string& child : children) EXPECT_EQ(run("ObjectTemplate.addTemplate " + child), "");
        runAll(lines);
        auto* t = dynamic_cast<KitTemplate*>(manager->getTemplate(name));
        EXPECT_NE(t, nullptr) << name;
        return t;
    }
    template <typename O, typename T>
    O* make(T* t) {
        return adopt(dynamic_cast<O*>(t->createObject()));
    }
    CarryingSoldier* carrier() {
        if (!soldierTemplate_) soldierTemplate_ = soldierTemplate("carrier");
        return adopt(new CarryingSoldier(soldierTemplate_));
    }

    testsupport::RecordingSimpleObjectGame game;
    VDSoldierTemplate* soldierTemplate_ = nullptr;
};

}  // namespace worldtest
