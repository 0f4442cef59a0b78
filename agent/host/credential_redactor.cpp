// CredentialRedactor: collection, replacement and search.
#include "agent/host/credential_redactor.h"

#include "platform/text/utf8.h"

#include <algorithm>
#include <array>

namespace pellam_agent::process {

namespace {

constexpr std::array<std::string_view, 5> credential_variables { "CODEX_API_KEY", "OPENAI_API_KEY", "ANTHROPIC_API_KEY",
    "ANTHROPIC_AUTH_TOKEN", "CLAUDE_CODE_OAUTH_TOKEN" };

}

CredentialRedactor::CredentialRedactor(const std::vector<std::string>& environment,
    const std::vector<std::string>& extras, const std::vector<std::string>& hidden)
{
    for (const auto& extra : extras) {
        if (!extra.empty())
            m_secrets.push_back(extra);
    }
    for (std::string_view entry : environment) {
        auto equals = entry.find('=');
        if (equals == std::string_view::npos)
            continue;
        auto name = entry.substr(0, equals);
        auto value = entry.substr(equals + 1);
        if (std::ranges::find(credential_variables, name) != credential_variables.end() && !value.empty()
            && ampora::utf8::valid(value))
            m_secrets.emplace_back(value);
    }
    m_holds_credentials = !m_secrets.empty();
    for (const auto& text : hidden) {
        if (!text.empty())
            m_secrets.push_back(text);
    }
    std::ranges::sort(m_secrets,
        [](const std::string& a, const std::string& b) { return a.size() != b.size() ? a.size() > b.size() : a < b; });
    m_secrets.erase(std::unique(m_secrets.begin(), m_secrets.end()), m_secrets.end());
}

bool CredentialRedactor::contains(std::string_view text) const
{
    return std::ranges::any_of(
        m_secrets, [&](const std::string& secret) { return text.find(secret) != std::string_view::npos; });
}

std::string CredentialRedactor::text(std::string_view text) const
{
    std::string out(text);
    for (const auto& secret : m_secrets) {
        size_t at = out.find(secret);
        if (at == std::string::npos)
            continue;
        std::string replaced;
        size_t from = 0;
        for (; at != std::string::npos; at = out.find(secret, from)) {
            replaced.append(out, from, at - from);
            replaced += "[redacted]";
            from = at + secret.size();
        }
        replaced.append(out, from);
        out = std::move(replaced);
    }
    return out;
}

void CredentialRedactor::display_text(std::string& text) const
{
    if (contains(text))
        text = this->text(text);
}

bool CredentialRedactor::contains_value(const ampora::json::Value& value) const
{
    if (m_secrets.empty())
        return false;
    if (value.is_string())
        return contains(value.get_ref<const std::string&>());
    if (value.is_array())
        return std::ranges::any_of(value, [&](const auto& element) { return contains_value(element); });
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (contains(it.key()) || contains_value(it.value()))
                return true;
        }
    }
    return false;
}

}
