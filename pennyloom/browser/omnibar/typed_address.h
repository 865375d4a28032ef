// Typed text without a scheme that names a host and a port, and the scheme
// a typed address is loaded with. The omnibar page keeps the same rules in
// its own script (resources/Colossix.bundle/omnibar.html).

#ifndef PENNYLOOM_BROWSER_OMNIBAR_TYPED_ADDRESS_H_
#define PENNYLOOM_BROWSER_OMNIBAR_TYPED_ADDRESS_H_

#include <string>
#include <string_view>

namespace client::typed_address {

// Whether |text| begins with a host and a port from 1 to 65535, followed by
// nothing or by "/", "?" or "#", where the host is "localhost", an IP
// address ("127.0.0.1", "[::1]") or a name with a dot inside it
// ("shop.example:8443").
bool StartsWithHostAndPort(std::string_view text);

// |text|, an address typed without a scheme, with one in front: "http://"
// where its host is "localhost" or an IP address (local servers and
// devices, which seldom have a certificate; browsers load them so),
// "https://" otherwise.
std::string WithScheme(std::string_view text);

}  // namespace client::typed_address

#endif  // PENNYLOOM_BROWSER_OMNIBAR_TYPED_ADDRESS_H_
