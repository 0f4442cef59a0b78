// Building an agent child's command.
#include "agent/programs/child_command.h"

#include <algorithm>

extern char** environ;

namespace pellam_agent::process {

EnvList host_environment()
{
    EnvList list;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text = *entry;
        auto equals = text.find('=');
        if (equals == std::string_view::npos || equals == 0)
            continue;
        list.emplace_back(text.substr(0, equals), text.substr(equals + 1));
    }
    return list;
}

EnvList entries_or_host(const std::vector<std::string>& entries)
{
    if (entries.empty())
        return host_environment();
    EnvList list;
    for (const auto& entry : entries) {
        auto equals = entry.find('=');
        if (equals != std::string::npos)
            list.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
    }
    return list;
}

std::optional<std::string> env_value(const EnvList& list, std::string_view name)
{
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->first == name)
            return it->second;
    }
    return std::nullopt;
}

void Command::set_env(std::string_view name, std::string_view value)
{
    remove_env(name);
    m_environment.emplace_back(name, value);
}

void Command::apply_env(const EnvList& list)
{
    for (auto& [name, value] : list)
        set_env(name, value);
}

void Command::remove_env(std::string_view name)
{
    std::erase_if(m_environment, [name](const auto& pair) { return pair.first == name; });
}

std::optional<std::string> Command::env(std::string_view name) const { return env_value(m_environment, name); }

void Command::inherit(ampora::fs::UniqueFd descriptor, int number)
{
    std::erase_if(m_inherited, [number](const auto& pair) { return pair.second == number; });
    m_inherited.emplace_back(std::move(descriptor), number);
}

ampora::process::Launch Command::launch(
    ampora::process::Output standard_output, ampora::process::Output standard_error) const
{
    ampora::process::Launch launch;
    launch.program = m_program;
    launch.arguments = m_arguments;
    for (auto& [name, value] : m_environment)
        launch.environment.push_back(name + "=" + value);
    launch.standard_output = standard_output;
    launch.standard_error = standard_error;
    for (auto& [descriptor, number] : m_inherited)
        launch.inherited.push_back({ descriptor.get(), number });
    return launch;
}

}
