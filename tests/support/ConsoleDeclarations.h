#pragma once
// The console commands the product's sources declare, read from the sources themselves.
#include <string>
#include <vector>

namespace vdtest {

struct ConsoleDeclaration {
    std::string method;
    std::string file;  // relative to the source root
};

// The commands one source declares, by their method names: each static binding (of the binding templates or of
// an alias the source makes of one) and each binding class constructed with a literal name. Commands named from
// a table at run time are not seen. `mentions` says whether the source names a binding at all.
std::vector<ConsoleDeclaration> consoleDeclarationsOf(const std::string& file, const std::string& text,
                                                      bool& mentions);

// Every declaration of the product's sources under `root`; `unread` gets the sources that name a binding but
// declare nothing this reader sees, so that a new form of declaration cannot hide from it.
std::vector<ConsoleDeclaration> consoleDeclarationsUnder(const std::string& root, std::vector<std::string>& unread);

}  // namespace vdtest
