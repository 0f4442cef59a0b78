// The secret texts of one child command, kept out of everything a run records.
#pragma once

#include "platform/json/json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellam_agent::process {

class CredentialRedactor {
public:
    CredentialRedactor() = default;
    // The extra secrets (a handed-over key) and the values of the five credential variables
    // among the command's "NAME=value" entries. `hidden` texts (the run's bearer token) are
    // replaced and searched for like them but are not provider credentials.
    CredentialRedactor(const std::vector<std::string>& environment, const std::vector<std::string>& extras,
        const std::vector<std::string>& hidden = {});

    bool empty() const { return m_secrets.empty(); }
    // Whether a provider credential is known (hidden texts alone do not count).
    bool holds_credentials() const { return m_holds_credentials; }
    void clear()
    {
        m_secrets.clear();
        m_holds_credentials = false;
    }

    // A copy with every secret replaced by "[redacted]".
    [[nodiscard]] std::string text(std::string_view text) const;
    // Replaces in place, only when some secret occurs.
    void display_text(std::string& text) const;
    [[nodiscard]] bool contains(std::string_view text) const;
    // A secret anywhere in a string, an array element, an object key or member.
    [[nodiscard]] bool contains_value(const ampora::json::Value& value) const;

private:
    // Longer secrets first, so that none is left half replaced by a shorter one inside it.
    std::vector<std::string> m_secrets;
    bool m_holds_credentials = false;
};

}
