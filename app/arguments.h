// Decoding of a command's page arguments into the kinds the command table names, with the
// dispatcher's exact failure texts.
#pragma once

#include "platform/error.h"
#include "platform/json/json.h"
#include "platform/shell/channel.h"
#include "platform/shell/invoke.h"
#include "platform/uuid/uuid.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon_lib::commands {

using ampora::Result;
using ampora::Uuid;
namespace json = ampora::json;

// One allowed value of an enumeration argument.
template<typename E>
struct Variant {
    std::string_view text;
    E value;
};

class Arguments {
public:
    Arguments(std::string command, const ampora::shell::InvokeBody& payload,
        std::shared_ptr<ampora::shell::PageLink> link = nullptr, std::string page = {})
        : m_command(std::move(command))
        , m_payload(payload)
        , m_link(std::move(link))
        , m_page(std::move(page))
    {
    }

    [[nodiscard]] Result<std::string> text(std::string_view key) const;
    [[nodiscard]] Result<std::optional<std::string>> optional_text(std::string_view key) const;
    [[nodiscard]] Result<Uuid> uuid(std::string_view key) const;
    [[nodiscard]] Result<bool> flag(std::string_view key) const;
    [[nodiscard]] Result<std::optional<bool>> optional_flag(std::string_view key) const;
    // An integer from 0 to 4,294,967,295; missing or null is absent.
    [[nodiscard]] Result<std::optional<uint32_t>> optional_whole_number(std::string_view key) const;
    [[nodiscard]] Result<std::array<double, 2>> number_pair(std::string_view key) const;
    [[nodiscard]] Result<std::optional<std::array<double, 2>>> optional_number_pair(std::string_view key) const;
    // Any JSON value, null included.
    [[nodiscard]] Result<json::Value> value(std::string_view key) const;
    [[nodiscard]] Result<std::optional<json::Value>> optional_value(std::string_view key) const;
    [[nodiscard]] Result<std::vector<std::string>> texts(std::string_view key) const;
    [[nodiscard]] Result<std::vector<Uuid>> uuids(std::string_view key) const;
    [[nodiscard]] Result<std::optional<std::vector<Uuid>>> optional_uuids(std::string_view key) const;
    [[nodiscard]] Result<std::map<std::string, std::string>> text_object(std::string_view key) const;
    [[nodiscard]] Result<ampora::shell::Channel> channel(std::string_view key) const;

    template<typename E>
    [[nodiscard]] Result<E> choice(std::string_view key, std::span<const Variant<E>> variants) const
    {
        const json::Value& found = *TRY(required(key));
        if (found.is_string()) {
            for (auto& variant : variants) {
                if (found.get_ref<const std::string&>() == variant.text)
                    return variant.value;
            }
            std::vector<std::string_view> names;
            for (auto& variant : variants)
                names.push_back(variant.text);
            return fail(key, unknown_variant(found.get_ref<const std::string&>(), names));
        }
        return fail(key, json::invalid_type(found, "a string"));
    }

    // A record read by `reader`, which answers the reason text when the value does not fit.
    template<typename T>
    [[nodiscard]] Result<T> record(
        std::string_view key, const std::function<Result<T>(const json::Value&)>& reader) const
    {
        const json::Value& found = *TRY(required(key));
        auto decoded = reader(found);
        if (!decoded)
            return fail(key, decoded.error().message);
        return decoded;
    }

    // "unknown variant `x`, expected `a` or `b`" and its longer forms.
    static std::string unknown_variant(std::string_view found, std::span<const std::string_view> names);

    const std::string& command() const { return m_command; }

private:
    // The value under `key` (null when the key is missing), or the bytes-payload failure.
    Result<const json::Value*> lookup(std::string_view key) const;
    // The value under `key`, which must be present (it may be JSON null).
    Result<const json::Value*> required(std::string_view key) const;
    std::unexpected<ampora::Error> fail(std::string_view key, std::string reason) const;

    std::string m_command;
    const ampora::shell::InvokeBody& m_payload;
    std::shared_ptr<ampora::shell::PageLink> m_link;
    std::string m_page;
};

}
