#pragma once
#include <strings.h>

#include <string>

namespace kesk::vd {

// Orders texts without regard to letter case.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

}  // namespace kesk::vd
