#include "Engine/Core/TextBank.h"

namespace kesk::orn2 {

TextBank textBank;

std::string getLanguageName(uint32_t index) {
    static const char* const names[c_languageCount] = {"English", "German",   "French", "Italian", "Spanish",
                                                       "Swedish", "Japanese", "Korean", "Chinese"};
    return index < c_languageCount ? names[index] : std::string();
}

}  // namespace kesk::orn2
