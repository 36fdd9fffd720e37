#pragma once
#include <cstdlib>

namespace kesk::orn2 {

// The C library's generator as the game's rules draw from it (the soldier's speed factor, skeleton refresh and
// standing death, the bot names, the simulated datagram loss). A test sets a source of its own in the holder; with
// none the draws are rand()'s.
class ICLibraryRandom {
public:
    virtual int draw() = 0;

protected:
    ~ICLibraryRandom() = default;
};

inline ICLibraryRandom* cLibraryRandom = nullptr;

inline int drawCLibraryRandom() { return cLibraryRandom ? cLibraryRandom->draw() : std::rand(); }

}  // namespace kesk::orn2
