#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/World/GameTemplateClassIds.h"
#include "Engine/World/SimpleObjectTemplate.h"

namespace kesk::orn2::world {

// The message keys an objective kind shows its pursuing team 1 or 2 when it is accomplished; one table a kind, for
// the whole process, filled with the kind's defaults by its first template.
class CompletionTexts {
public:
    CompletionTexts(const char* team1, const char* team2) : m_defaults{team1, team2} {}
    void fillOnce();
    // Teams other than 1 and 2 are ignored; their text is empty.
    void set(int32_t team, const std::string& text);
    const std::string& get(int32_t team) const;

private:
    std::array<const char*, 2> m_defaults;
    std::array<std::string, 2> m_texts;
    bool m_filled = false;
};

// What an objective is made from: the delay before an accomplished objective pays out, the team that pursues it
// and a name the rules do not read. Written back as a simple object template, without these settings.
class ObjectiveTemplate : public SimpleObjectTemplate {
public:
    IObjectTemplate* queryClass(uint32_t classId) override;
    virtual const std::string& getCompletionString(int32_t team) = 0;

    float m_objectiveDelay = 0.0f;
    int32_t m_team = 1;
    std::string m_objectiveName;

protected:
    ObjectiveTemplate() = default;
    ~ObjectiveTemplate() override = default;
};

// An objective whose children are the objectives the named object spawners spawned, looked up at every use.
class CompositeObjectiveTemplate : public ObjectiveTemplate {
public:
    IObjectTemplate* queryClass(uint32_t classId) override;
    // Appended even when listed already: a name listed twice is walked twice.
    void addObjectiveSpawner(const std::string& name) { m_spawnerNames.push_back(name); }
    const std::vector<std::string>& getSpawnerNames() const { return m_spawnerNames; }

protected:
    CompositeObjectiveTemplate() = default;
    ~CompositeObjectiveTemplate() override = default;

private:
    std::vector<std::string> m_spawnerNames;
};

class ANDCompositeObjectiveTemplate final : public CompositeObjectiveTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);
    uint32_t getClassId() override { return CID_ANDCompositeObjectiveTemplate; }
    // Its own class and the objectives', not the composites' base class.
    IObjectTemplate* queryClass(uint32_t classId) override;
    IObject* createObject() override;
    const std::string& getCompletionString(int32_t team) override;

private:
    ANDCompositeObjectiveTemplate();
    ~ANDCompositeObjectiveTemplate() override = default;
};

class DestroyTargetObjectiveTemplate final : public ObjectiveTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);
    uint32_t getClassId() override { return CID_DestroyTargetObjectiveTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    IObject* createObject() override;
    const std::string& getCompletionString(int32_t team) override;

    // The object spawner whose object is to be destroyed.
    std::string m_targetName;

private:
    DestroyTargetObjectiveTemplate();
    ~DestroyTargetObjectiveTemplate() override = default;
};

class TimerObjectiveTemplate final : public ObjectiveTemplate {
public:
    static IBase* create(uint32_t interfaceId, uint32_t outer);
    uint32_t getClassId() override { return CID_TimerObjectiveTemplate; }
    IObjectTemplate* queryClass(uint32_t classId) override;
    IObject* createObject() override;
    const std::string& getCompletionString(int32_t team) override;
    // "ObjectTemplate.setObjectiveCompletetionString1": the timer kind's table, whatever template is active.
    static void setCompletionString(const std::string& text, int32_t team);

    // A share, in percent, of "game.objectiveAttackerTicketsMod" seconds.
    float m_timeLimit = 0.0f;

private:
    TimerObjectiveTemplate();
    ~TimerObjectiveTemplate() override = default;
};

}  // namespace kesk::orn2::world
