#pragma once
#include <string>

namespace kesk::vd {

// "a.b.c.d:port" as "d.c.b.a:port", the order the clients' reports use; empty for a text of another form.
std::string reverseAddressText(const std::string& address);

}  // namespace kesk::vd
