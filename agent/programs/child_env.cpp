// Which variables an agent child keeps, and the key hand-over through a socket pair.
#include "agent/programs/child_env.h"

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>

namespace pellam_agent::process {

const std::array<std::string_view, 20> base_variables = {
    "TZ",
    "HOME",
    "USER",
    "LANG",
    "SHELL",
    "TMPDIR",
    "LC_ALL",
    "LOGNAME",
    "LC_CTYPE",
    "NO_PROXY",
    "no_proxy",
    "ALL_PROXY",
    "all_proxy",
    "HTTP_PROXY",
    "http_proxy",
    "HTTPS_PROXY",
    "https_proxy",
    "SSL_CERT_DIR",
    "SSL_CERT_FILE",
    "NODE_EXTRA_CA_CERTS",
};

const std::array<std::string_view, 111> provider_variables = {
    "CLAUDE_CONFIG_DIR",
    "CLAUDE_SECURESTORAGE_CONFIG_DIR",
    "ANTHROPIC_API_KEY",
    "ANTHROPIC_AUTH_TOKEN",
    "ANTHROPIC_BASE_URL",
    "ANTHROPIC_API_HOST",
    "ANTHROPIC_CUSTOM_HEADERS",
    "ANTHROPIC_BETAS",
    "ANTHROPIC_PROFILE",
    "ANTHROPIC_CONFIG_DIR",
    "ANTHROPIC_ORGANIZATION_ID",
    "ANTHROPIC_WORKSPACE_ID",
    "ANTHROPIC_IDENTITY_TOKEN",
    "ANTHROPIC_IDENTITY_TOKEN_FILE",
    "ANTHROPIC_FEDERATION_RULE_ID",
    "ANTHROPIC_SERVICE_ACCOUNT_ID",
    "ANTHROPIC_SCOPE",
    "CLAUDE_CODE_OAUTH_TOKEN",
    "CLAUDE_CODE_OAUTH_REFRESH_TOKEN",
    "CLAUDE_CODE_OAUTH_SCOPES",
    "CLAUDE_CODE_ORGANIZATION_UUID",
    "CLAUDE_CODE_ACCOUNT_UUID",
    "CLAUDE_CODE_USER_EMAIL",
    "CLAUDE_CODE_API_KEY_HELPER_TTL_MS",
    "CLAUDE_CODE_CLIENT_CERT",
    "CLAUDE_CODE_CLIENT_KEY",
    "CLAUDE_CODE_CLIENT_KEY_PASSPHRASE",
    "CLAUDE_CODE_CERT_STORE",
    "CLAUDE_CODE_PROXY_AUTH_HELPER_TTL_MS",
    "ANTHROPIC_MODEL",
    "ANTHROPIC_DEFAULT_MODEL",
    "ANTHROPIC_SMALL_FAST_MODEL",
    "ANTHROPIC_SMALL_FAST_MODEL_AWS_REGION",
    "ANTHROPIC_DEFAULT_OPUS_MODEL",
    "ANTHROPIC_DEFAULT_SONNET_MODEL",
    "ANTHROPIC_DEFAULT_HAIKU_MODEL",
    "ANTHROPIC_DEFAULT_FABLE_MODEL",
    "ANTHROPIC_CUSTOM_MODEL_OPTION",
    "CLAUDE_CODE_USE_BEDROCK",
    "CLAUDE_CODE_USE_MANTLE",
    "CLAUDE_CODE_USE_ANTHROPIC_AWS",
    "CLAUDE_CODE_SKIP_BEDROCK_AUTH",
    "CLAUDE_CODE_SKIP_MANTLE_AUTH",
    "CLAUDE_CODE_SKIP_ANTHROPIC_AWS_AUTH",
    "ANTHROPIC_BEDROCK_BASE_URL",
    "ANTHROPIC_BEDROCK_MANTLE_BASE_URL",
    "ANTHROPIC_BEDROCK_REGION_PREFIX",
    "ANTHROPIC_BEDROCK_SERVICE_TIER",
    "ANTHROPIC_AWS_BASE_URL",
    "ANTHROPIC_AWS_API_KEY",
    "ANTHROPIC_AWS_WORKSPACE_ID",
    "AWS_ACCESS_KEY_ID",
    "AWS_SECRET_ACCESS_KEY",
    "AWS_SESSION_TOKEN",
    "AWS_PROFILE",
    "AWS_REGION",
    "AWS_DEFAULT_REGION",
    "AWS_CONFIG_FILE",
    "AWS_SHARED_CREDENTIALS_FILE",
    "AWS_BEARER_TOKEN_BEDROCK",
    "AWS_ROLE_ARN",
    "AWS_ROLE_SESSION_NAME",
    "AWS_WEB_IDENTITY_TOKEN_FILE",
    "AWS_CONTAINER_CREDENTIALS_RELATIVE_URI",
    "AWS_CONTAINER_CREDENTIALS_FULL_URI",
    "AWS_CONTAINER_AUTHORIZATION_TOKEN",
    "AWS_CONTAINER_AUTHORIZATION_TOKEN_FILE",
    "AWS_ENDPOINT_URL",
    "AWS_ENDPOINT_URL_BEDROCK",
    "AWS_ENDPOINT_URL_BEDROCK_RUNTIME",
    "AWS_ENDPOINT_URL_STS",
    "AWS_ENDPOINT_URL_SSO",
    "AWS_ENDPOINT_URL_SSO_OIDC",
    "AWS_CA_BUNDLE",
    "AWS_USE_FIPS_ENDPOINT",
    "AWS_USE_DUALSTACK_ENDPOINT",
    "CLAUDE_CODE_USE_VERTEX",
    "CLAUDE_CODE_USE_ANTHROPIC_GOOGLE_CLOUD",
    "CLAUDE_CODE_SKIP_VERTEX_AUTH",
    "CLAUDE_CODE_SKIP_ANTHROPIC_GOOGLE_CLOUD_AUTH",
    "ANTHROPIC_VERTEX_BASE_URL",
    "ANTHROPIC_VERTEX_PROJECT_ID",
    "ANTHROPIC_GOOGLE_CLOUD_PROJECT",
    "ANTHROPIC_GOOGLE_CLOUD_BASE_URL",
    "ANTHROPIC_GOOGLE_CLOUD_LOCATION",
    "ANTHROPIC_GOOGLE_CLOUD_WORKSPACE_ID",
    "CLOUD_ML_REGION",
    "GOOGLE_APPLICATION_CREDENTIALS",
    "GOOGLE_CLOUD_PROJECT",
    "GOOGLE_CLOUD_QUOTA_PROJECT",
    "GOOGLE_OAUTH_ACCESS_TOKEN",
    "GOOGLE_EXTERNAL_ACCOUNT_ALLOW_EXECUTABLES",
    "CLOUDSDK_CONFIG",
    "CLAUDE_CODE_USE_FOUNDRY",
    "CLAUDE_CODE_SKIP_FOUNDRY_AUTH",
    "ANTHROPIC_FOUNDRY_RESOURCE",
    "ANTHROPIC_FOUNDRY_BASE_URL",
    "ANTHROPIC_FOUNDRY_API_KEY",
    "ANTHROPIC_FOUNDRY_AUTH_TOKEN",
    "AZURE_CLIENT_ID",
    "AZURE_TENANT_ID",
    "AZURE_CLIENT_SECRET",
    "AZURE_CLIENT_CERTIFICATE_PATH",
    "AZURE_CLIENT_CERTIFICATE_PASSWORD",
    "AZURE_FEDERATED_TOKEN_FILE",
    "AZURE_AUTHORITY_HOST",
    "AZURE_CONFIG_DIR",
    "AZURE_USERNAME",
    "AZURE_PASSWORD",
    "CLAUDE_CODE_USE_GATEWAY",
    "CLAUDE_CODE_GATEWAY_TOKEN",
};

const std::array<std::string_view, 6> codex_pass_through = {
    "CODEX_HOME",
    "CODEX_API_KEY",
    "OPENAI_API_KEY",
    "OPENAI_BASE_URL",
    "OPENAI_ORG_ID",
    "OPENAI_PROJECT",
};

namespace {

// Set for every Claude Code child: no self-update, tool calls that may wait for the person for a
// week, and none of the person's memories, instruction files or checkpoints.
const std::pair<std::string_view, std::string_view> fixed_claude_settings[] = {
    { "DISABLE_AUTOUPDATER", "1" },
    { "MCP_TOOL_TIMEOUT", "604800000" },
    { "CLAUDE_CODE_DISABLE_AUTO_MEMORY", "1" },
    { "CLAUDE_CODE_DISABLE_ORG_MEMORY", "1" },
    { "CLAUDE_CODE_DISABLE_CLAUDE_MDS", "1" },
    { "CLAUDE_CODE_DISABLE_FILE_CHECKPOINTING", "1" },
    { "CLAUDE_CODE_DISABLE_FILE_MENTIONS", "1" },
};

constexpr std::string_view vertex_region_prefix = "VERTEX_REGION_";

ampora::Result<void> send_key_bytes(int socket, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t written = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return ampora::fail_os();
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return {};
}

template<size_t N>
bool listed_name(const std::array<std::string_view, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

}

bool is_base_variable(std::string_view name) { return listed_name(base_variables, name); }

bool is_provider_variable(std::string_view name)
{
    return listed_name(provider_variables, name)
        || (name.starts_with(vertex_region_prefix) && name.size() > vertex_region_prefix.size());
}

EnvList child_env(Harness program, std::string_view path, const EnvList& host)
{
    EnvList list;
    for (auto& [name, value] : host) {
        if (is_base_variable(name) || (program == Harness::Claude && is_provider_variable(name)))
            list.emplace_back(name, value);
    }
    list.emplace_back("PATH", path);
    if (program == Harness::Claude) {
        for (auto [name, value] : fixed_claude_settings)
            list.emplace_back(name, value);
    }
    return list;
}

void configure_text_cli(Command& command, Harness program, const EnvList& host)
{
    std::string path = env_value(host, "PATH").value_or("");
    command.clear_env();
    command.apply_env(child_env(program, path, host));
    if (program != Harness::Codex)
        return;
    for (std::string_view name : codex_pass_through) {
        if (auto value = env_value(host, name))
            command.set_env(name, *value);
    }
}

ampora::Result<void> use_anthropic_key(Command& command, std::string_view key, KeyOrigin origin)
{
    int pair[2];
    // Close-on-exec on both ends: only the child that names the socket in its launch gets a copy.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return ampora::fail_os();
    ampora::fs::UniqueFd kept(pair[0]);
    ampora::fs::UniqueFd sending(pair[1]);

    // One line, far smaller than a socket buffer, written before the child exists.
    if (auto sent = send_key_bytes(sending.get(), key); !sent)
        return sent;
    if (auto sent = send_key_bytes(sending.get(), "\n"); !sent)
        return sent;
    sending.reset();

    if (origin == KeyOrigin::Saved) {
        for (std::string_view name : provider_variables)
            command.remove_env(name);
        command.set_env("CLAUDE_CODE_PROVIDER_MANAGED_BY_HOST", "1");
    } else {
        command.remove_env("ANTHROPIC_API_KEY");
    }
    command.set_env("CLAUDE_CODE_API_KEY_FILE_DESCRIPTOR", std::to_string(anthropic_key_descriptor));
    command.inherit(std::move(kept), anthropic_key_descriptor);
    return {};
}

std::map<std::string, std::string> settings_env_selection(const ampora::json::Value& object)
{
    std::map<std::string, std::string> selected;
    if (!object.is_object())
        return selected;
    for (auto& [name, value] : object.items()) {
        if (value.is_string() && is_provider_variable(name))
            selected.emplace(name, value.get<std::string>());
    }
    return selected;
}

}
