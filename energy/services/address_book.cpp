// Reading one service address from the environment.
#include "energy/services/address_book.h"

#include "energy/services/proxy_settings.h"

#include <cstdlib>
#include <string_view>

namespace quillon_lib::energy_snapshot {

void take_address_from_environment(const char* variable, std::string& address, std::optional<std::string>& refused)
{
    const char* given = std::getenv(variable);
    if (!given || !*given)
        return;
    if (auto checked = check_service_origin(given, LoopbackHttp::Allowed); !checked) {
        if (!refused)
            refused = std::string(variable) + " " + given + " cannot be used: " + checked.error().message + ".";
        return;
    }
    std::string_view text(given);
    if (text.ends_with('/')) {
        if (!refused)
            refused = std::string(variable) + " " + given + " cannot be used: the address must not end in a slash.";
        return;
    }
    address = given;
}

}
