// random_id and the id shape tests.
#include "agent/programs/random_id.h"

#include "agent/programs/agent_error.h"

#include <cctype>
#include <sys/random.h>
#include <unistd.h>

namespace pellam_agent {

// Makes random ids as hexadecimal text and checks the shape of ids that arrive as text; the checks
// look at length and characters only, not at whether an id is in use.
ampora::Result<std::string> random_id()
{
    unsigned char bytes[16] = {};
    if (::getentropy(bytes, sizeof bytes) != 0)
        return agent_fail(AgentErrorKind::Io, "no random source for an agent id: " + system_text(errno));
    static constexpr char digits[] = "0123456789abcdef";
    std::string id;
    id.reserve(32);
    for (unsigned char byte : bytes) {
        // The high half comes first and zeros are kept, so byte 0x0a gives "0a" and the length is
        // always 32.
        id += digits[byte >> 4];
        id += digits[byte & 15];
    }
    return id;
}

bool is_uuid(std::string_view text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
        // The cast matters: the character tests are undefined for negative values, which a plain
        // char can hold.
        if (hyphen_place ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

bool is_run_id(std::string_view text)
{
    if (text.empty() || text.size() > 80)
        return false;
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
            return false;
    }
    return true;
}

}
