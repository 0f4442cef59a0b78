// A command for an agent child before it starts: program, arguments, an environment built from
// nothing, and descriptors it inherits under fixed numbers.
#pragma once

#include "platform/fs/unique_fd.h"
#include "platform/process/child.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellam_agent::process {

// Ordered (name, value) pairs; applied to an emptied environment, a later value wins.
using EnvList = std::vector<std::pair<std::string, std::string>>;

// The host's own environment, in its order.
[[nodiscard]] EnvList host_environment();

// "NAME=value" entries as a list; no entries at all stand for the host's own environment.
[[nodiscard]] EnvList entries_or_host(const std::vector<std::string>& entries);

// The last value `name` has in `list`.
[[nodiscard]] std::optional<std::string> env_value(const EnvList& list, std::string_view name);

class Command {
public:
    explicit Command(std::filesystem::path program, std::vector<std::string> arguments = {})
        : m_program(std::move(program))
        , m_arguments(std::move(arguments))
    {
    }

    const std::filesystem::path& program() const { return m_program; }
    const std::vector<std::string>& arguments() const { return m_arguments; }

    // Nothing of the host's environment reaches the child unless it is set here.
    void clear_env() { m_environment.clear(); }
    void set_env(std::string_view name, std::string_view value);
    void apply_env(const EnvList& list);
    void remove_env(std::string_view name);
    [[nodiscard]] std::optional<std::string> env(std::string_view name) const;
    const EnvList& environment() const { return m_environment; }

    // The command keeps `descriptor` open until it is dropped; the child gets it as `number`.
    void inherit(ampora::fs::UniqueFd descriptor, int number);
    // The inherited descriptors handed over to whoever starts the child; the command keeps none.
    [[nodiscard]] std::vector<std::pair<ampora::fs::UniqueFd, int>> take_inherited() { return std::move(m_inherited); }

    // What spawn needs; valid while this command lives.
    [[nodiscard]] ampora::process::Launch launch(
        ampora::process::Output standard_output = ampora::process::Output::Discard,
        ampora::process::Output standard_error = ampora::process::Output::Discard) const;

private:
    std::filesystem::path m_program;
    std::vector<std::string> m_arguments;
    EnvList m_environment;
    std::vector<std::pair<ampora::fs::UniqueFd, int>> m_inherited;
};

}
