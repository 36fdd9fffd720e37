#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Engine/World/GameTemplateFixture.h"

namespace worldtest {

// A stream that refuses the writes holding the given text, and takes the others whole.
class RefusingStream : public RecordingStream {
public:
    explicit RefusingStream(std::string refused) : m_refused(std::move(refused)) {}
    uint32_t write(const void* buffer, uint32_t length) override {
        RecordingStream::write(buffer, length);
        return writes.back().find(m_refused) == std::string::npos ? length : 0;
    }

private:
    std::string m_refused;
};

// A property command and what it answers.
struct PropertyReading {
    const char* command;
    const char* answer;
};

// The weapon and projectile templates through the console: made by type name, written as script and run back.
class WeaponTemplateTest : public GameTemplatesTest {
protected:
    template <class T>
    T* make(const char* type, const std::string& name) {
        EXPECT_EQ(run(std::string("ObjectTemplate.create ") + type + " " + name), name);
        return dynamic_cast<T*>(manager->getActiveTemplate());
    }

    static std::string joined(const RecordingStream& out) {
        std::string text;
        for (const std::string& w : out.writes) text += w;
        return text;
    }
    template <class T>
    static std::string saved(T* t) {
        RecordingStream out;
        EXPECT_TRUE(t->saveAsScript(&out));
        return joined(out);
    }
    // The lines the template writes after those of its base class.
    template <class Base, class T>
    static std::string linesAfter(T* t) {
        RecordingStream base;
        EXPECT_TRUE(t->Base::saveAsScript(&base));
        const std::string whole = saved(t);
        const std::string prefix = joined(base);
        EXPECT_EQ(whole.compare(0, prefix.size(), prefix), 0) << whole;
        return whole.substr(prefix.size());
    }

    // Runs a saved script but its create line, which is to be the one given, on the active template.
    void runBack(const std::string& script, const std::string& createLine) {
        std::istringstream lines(script);
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line, createLine);
        while (std::getline(lines, line)) EXPECT_EQ(run(line), "") << line;
    }

    // Each property reads the same on both templates.
    void expectSameReadings(IObjectTemplate* original, IObjectTemplate* copy,
                            const std::vector<PropertyReading>& readings) {
        for (const PropertyReading& r : readings) {
            manager->setActiveTemplate(original);
            const std::string before = run(std::string("ObjectTemplate.") + r.command);
            manager->setActiveTemplate(copy);
            EXPECT_EQ(run(std::string("ObjectTemplate.") + r.command), before) << r.command;
        }
    }
};

}  // namespace worldtest
