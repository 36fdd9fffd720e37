#pragma once
#include <list>
#include <set>
#include <string>

#include "Engine/Core/IFileSystem.h"

namespace kesk::vd {

// Whether a script path lies in a folder named "ai", with either separator; paths are lower-cased first.
bool isAiScriptPath(const std::string& lowerCasePath);

// The object scripts a level runs from a listing of `folder`, each once, in byte order of the lower-cased
// paths: entries of non-zero size whose name holds ".con"; scripts of "ai" folders only on AI levels.
std::set<std::string> selectObjectScripts(const std::string& folder, const std::list<orn2::io::FileInfo>& listing,
                                          bool aiLevel);

}  // namespace kesk::vd
