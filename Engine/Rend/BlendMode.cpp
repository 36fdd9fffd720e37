/*
 * Writes blend modes to text streams by name and reads them back, both through one table, so that
 * a written name reads back as the same mode.
 */
#include "Engine/Rend/BlendMode.h"

#include <istream>
#include <ostream>
#include <string>

#include "Engine/Core/StringUtils.h"

namespace kesk::orn2::rend {

namespace {

struct BlendModeName {
    BlendMode mode;
    const char* name;
};

// A mode without a row here can be neither written nor read by name.
constexpr BlendModeName c_blendModeNames[] = {
    {BMZero, "BMZero"},
    {BMOne, "BMOne"},
    {BMSourceColor, "BMSourceColor"},
    {BMInvSourceColor, "BMInvSourceColor"},
    {BMSourceAlpha, "BMSourceAlpha"},
    {BMInvSourceAlpha, "BMInvSourceAlpha"},
    {BMDestColor, "BMDestColor"},
    {BMInvDestColor, "BMInvDestColor"},
    {BMDestAlpha, "BMDestAlpha"},
    {BMInvDestAlpha, "BMInvDestAlpha"},
    {BMSourceAlphaSaturate, "BMSourceAlphaSaturate"},
};

}  // namespace

std::ostream& operator<<(std::ostream& out, BlendMode mode) {
    for (const BlendModeName& entry : c_blendModeNames)
        if (entry.mode == mode) return out << entry.name;
    // An unlisted value writes nothing and sets no error on the stream.
    return out;
}

std::istream& operator>>(std::istream& in, BlendMode& mode) {
    std::string word;
    if (!(in >> word)) return in;
    // Case is ignored, so "bmone" reads as BMOne.
    for (const BlendModeName& entry : c_blendModeNames)
        if (equalsNoCase(word, entry.name)) {
            mode = entry.mode;
            return in;
        }
    // The unknown word has been consumed and `mode` keeps its old value; the fail bit is how the
    // caller learns of it.
    in.setstate(std::ios::failbit);
    return in;
}

}  // namespace kesk::orn2::rend
