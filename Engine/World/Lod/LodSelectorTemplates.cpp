/*
 * Implements the four kinds of selector template: their creation, the selectors they make and the
 * script text they save. Shared helpers do the common work, and each kind supplies its class, its
 * selector type and its command names. A saved script starts with the create line, which makes the
 * new template active, so the value lines after it apply to that template.
 */
#include "Engine/World/Lod/LodSelectorTemplates.h"

#include <ostream>
#include <sstream>

#include "Engine/Core/IStream.h"
#include "Engine/World/Lod/LodSelectors.h"

namespace kesk::orn2::world {

namespace lodselectortemplates {
namespace {

// The object starts with one reference, which goes to the caller on success. If the interface is
// not supported, that reference is released and the object deletes itself.
template <typename T>
IBase* make(uint32_t interfaceId, uint32_t outer) {
    if (outer != 0) return nullptr;
    T* made = new T();
    IBase* answer = made->queryInterface(interfaceId);
    if (!answer) made->release();
    return answer;
}

// The stream's default form of a double: six significant digits, no trailing zeros.
std::ostream& number(std::ostream& text, float value) {
    // For example, 0.25 is written as 0.25 and 1234567 as 1.23457e+06. Returning the stream lets
    // callers append the line ending.
    text << static_cast<double>(value);
    return text;
}

bool writeAll(io::IStream* out, const std::string& text) {
    // A short write counts as a failure, and a null stream fails before anything is written.
    const auto size = static_cast<uint32_t>(text.size());
    return out && out->write(text.data(), size) == size;
}

template <typename Selector, typename Template>
ILodSelector* makeSelector(Template* selectorTemplate) {
    auto* selector = new Selector();
    // The selectors' operator new is noexcept and can return null when the pool is full, so this
    // test is needed before init.
    if (!selector) return nullptr;
    selector->init(selectorTemplate);
    return selector;
}

// The two kinds whose lines end in CR LF throughout.
std::string plainScript(const char* kind, const std::string& name, const char* add, const std::vector<float>& values) {
    std::ostringstream text;
    // With the name Tank and distances 50 and 100 this gives a create line followed by two
    // addLodDistance lines, 50 first. The kind must be the registered kind name, or the create
    // line finds no class on loading.
    text << "LodSelectorTemplate.create " << kind << ' ' << name << "\r\n";
    for (const float v : values) number(text << "LodSelectorTemplate." << add << ' ', v) << "\r\n";
    return text.str();
}

}  // namespace
}  // namespace lodselectortemplates

using lodselectortemplates::make;
using lodselectortemplates::makeSelector;
using lodselectortemplates::number;
using lodselectortemplates::writeAll;

IBase* DistLodSelectorTemplate::create(uint32_t interfaceId, uint32_t outer) {
    return make<DistLodSelectorTemplate>(interfaceId, outer);
}

IBase* CompareLodSelectorTemplate::create(uint32_t interfaceId, uint32_t outer) {
    return make<CompareLodSelectorTemplate>(interfaceId, outer);
}

IBase* DistCompareLodSelectorTemplate::create(uint32_t interfaceId, uint32_t outer) {
    return make<DistCompareLodSelectorTemplate>(interfaceId, outer);
}

IBase* DistCompareLodSelectorTemplate2::create(uint32_t interfaceId, uint32_t outer) {
    return make<DistCompareLodSelectorTemplate2>(interfaceId, outer);
}

ILodSelector* DistLodSelectorTemplate::createSelector() { return makeSelector<DistLodSelector>(this); }
ILodSelector* CompareLodSelectorTemplate::createSelector() { return makeSelector<CompareLodSelector>(this); }
// This selector's init takes the concrete template class, because the distance limit has no getter
// on the interface.
ILodSelector* DistCompareLodSelectorTemplate::createSelector() { return makeSelector<DistCompareLodSelector>(this); }
ILodSelector* DistCompareLodSelectorTemplate2::createSelector() { return makeSelector<DistCompareLodSelector2>(this); }

bool DistLodSelectorTemplate::saveAsScript(io::IStream* out) {
    return writeAll(out, lodselectortemplates::plainScript("DistanceSelector", m_name, "addLodDistance", m_values));
}

bool CompareLodSelectorTemplate::saveAsScript(io::IStream* out) {
    return writeAll(out, lodselectortemplates::plainScript("CompareSelector", m_name, "addLodComparison", m_values));
}

// The two distance-compare kinds write a comment header and end their create line with a bare LF.
bool DistCompareLodSelectorTemplate::saveAsScript(io::IStream* out) {
    std::ostringstream text;
    text << "\n\nrem *** " << m_name << " ***\n";
    text << "LodSelectorTemplate.create DistCompareSelector " << m_name << '\n';
    // Zero is the default limit, so leaving the line out loads back the same value.
    if (m_distanceLimit != 0.0f) number(text << "LodSelectorTemplate.addLodDistance ", m_distanceLimit) << "\r\n";
    for (const float v : m_values) number(text << "LodSelectorTemplate.addLodComparison ", v) << "\r\n";
    return writeAll(out, text.str());
}

// The text is built in full and then written in one call, so a single size check covers it.
bool DistCompareLodSelectorTemplate2::saveAsScript(io::IStream* out) {
    std::ostringstream text;
    text << "\n\nrem *** " << m_name << " ***\n";
    text << "LodSelectorTemplate.create DistCompareSelector2 " << m_name << '\n';
    // The flag is false in a new template, so it is written just when set.
    if (m_hasDestroyedLod) text << "LodSelectorTemplate.hasDestroyedLod 1\n";
    for (const float v : m_values) number(text << "LodSelectorTemplate.addLodDistance ", v) << "\r\n";
    // As with the limit above, a zero comparison is the default and needs no line.
    if (m_comparison != 0.0f) number(text << "LodSelectorTemplate.addLodComparison ", m_comparison) << '\n';
    return writeAll(out, text.str());
}

}  // namespace kesk::orn2::world
