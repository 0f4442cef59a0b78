// Zeroing secret values in the environment block the kernel keeps showing.
#include "platform/process/initial_environment.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace ampora::process {

namespace {

// env_start and env_end are the 50th and 51st fields; the first two are the pid and the command
// name in parentheses, which may itself hold spaces or parentheses.
constexpr int env_start_field = 50;

}

ampora::Result<void> wipe_secret_values(
    char** entries, ByteSpan block, const SecretName& is_secret, const KeepValue& keep)
{
    // Keeping may rewrite the array, so walk a copy of it.
    std::vector<char*> original;
    for (char** entry = entries; *entry; ++entry)
        original.push_back(*entry);
    std::set<std::string, std::less<>> kept;
    for (char* entry : original) {
        if (!block.holds(entry))
            continue;
        char* equals = std::strchr(entry, '=');
        if (!equals)
            continue;
        std::string_view name(entry, static_cast<size_t>(equals - entry));
        if (!is_secret(name))
            continue;
        char* value = equals + 1;
        size_t length = std::strlen(value);
        if (!kept.contains(name)) {
            TRY(keep(name, std::string_view(value, length)));
            kept.emplace(name);
        }
        ::explicit_bzero(value, length);
    }
    return {};
}

ampora::Result<ByteSpan> environment_block_of_stat(std::string_view stat)
{
    auto close = stat.rfind(')');
    if (close == std::string_view::npos)
        return ampora::fail("The process's stat line has no command name.");
    std::string_view rest = stat.substr(close + 1);
    uintptr_t bounds[2] = {};
    int field = 2;
    size_t at = 0;
    while (field < env_start_field + 1) {
        at = rest.find_first_not_of(' ', at);
        if (at == std::string_view::npos)
            return ampora::fail("The process's stat line ends before its environment's bounds.");
        size_t stop = std::min(rest.find(' ', at), rest.size());
        ++field;
        if (field >= env_start_field) {
            auto& bound = bounds[field - env_start_field];
            auto [ptr, problem] = std::from_chars(rest.data() + at, rest.data() + stop, bound);
            if (problem != std::errc() || ptr != rest.data() + stop)
                return ampora::fail("The process's stat line holds no environment bounds.");
        }
        at = stop;
    }
    if (bounds[0] == 0 || bounds[1] < bounds[0])
        return ampora::fail("The process's stat line holds no environment bounds.");
    return ByteSpan { reinterpret_cast<const char*>(bounds[0]), reinterpret_cast<const char*>(bounds[1]) };
}

ampora::Result<void> wipe_secrets_from_initial_environment(const SecretName& is_secret)
{
    std::ifstream in("/proc/self/stat");
    if (!in)
        return ampora::fail("/proc/self/stat cannot be read.");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ByteSpan block = TRY(environment_block_of_stat(stat));
    return wipe_secret_values(environ, block, is_secret, [](std::string_view name, std::string_view value) {
        // The copy must be taken before the original bytes are zeroed; setenv makes its own.
        if (::setenv(std::string(name).c_str(), std::string(value).c_str(), 1) != 0)
            return ampora::Result<void>(ampora::fail_os());
        return ampora::Result<void>();
    });
}

}
