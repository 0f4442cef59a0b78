// The small rules plugin lookups share: bounded file reads, plugin keys, path segments and the
// choice among installed versions.
#include "agent/project/local_skills/plugins.h"

#include "platform/config/app_config.h"
#include "platform/fs/real_path.h"
#include "platform/shell/update/version_order.h"

#include <cerrno>
#include <sys/stat.h>

namespace quillon_lib::library::local_skills::plugins {

namespace {

constexpr uint64_t file_limit = 2'097'152;

// Semantic versions by precedence when both are versions, otherwise by bytes.
bool greater(const std::string& a, const std::string& b)
{
    auto left = ampora::config::parse_semantic_version(a);
    auto right = ampora::config::parse_semantic_version(b);
    if (left && right)
        return ampora::update::compare(*left, *right) > 0;
    return a > b;
}

}

Bytes bytes(const std::filesystem::path& path)
{
    struct stat status { };
    if (::lstat(path.c_str(), &status) != 0)
        return { errno == ENOENT ? Bytes::Outcome::Absent : Bytes::Outcome::Failed, {} };
    if (!S_ISREG(status.st_mode) || static_cast<uint64_t>(status.st_size) > file_limit)
        return { Bytes::Outcome::Failed, {} };
    // The folders on the way were followed by the look-up above; the file itself is read through
    // its folder's handle, never through a link.
    auto parent = ampora::fs::real_path(path.parent_path());
    if (!parent)
        return { Bytes::Outcome::Failed, {} };
    auto folder = files::Dir::root(*parent, files::Create::No);
    if (!folder || !*folder)
        return { Bytes::Outcome::Failed, {} };
    auto read = (*folder)->bytes(path.filename().native(), file_limit);
    if (!read)
        return { Bytes::Outcome::Failed, {} };
    return { Bytes::Outcome::Read, std::move(*read) };
}

bool path_segment(std::string_view text)
{
    if (text.empty() || text.size() > 100 || text.front() == '.')
        return false;
    for (char c : text) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '+' && c != '-' && c != '.' && c != '_')
            return false;
    }
    return true;
}

std::optional<std::pair<std::string, std::string>> plugin_id(std::string_view key)
{
    size_t at = key.find('@');
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view name = key.substr(0, at);
    std::string_view marketplace = key.substr(at + 1);
    if (!path_segment(name) || !path_segment(marketplace))
        return std::nullopt;
    return std::pair { std::string(name), std::string(marketplace) };
}

std::string chosen_version(const std::vector<std::string>& candidates)
{
    if (candidates.empty())
        return {};
    for (const auto& candidate : candidates) {
        if (candidate == "local")
            return candidate;
    }
    // Mixed versions and other names have no total order, so the fold runs in the listing's byte
    // order: the same folders always give the same choice.
    std::string best = candidates.front();
    for (size_t i = 1; i < candidates.size(); ++i) {
        if (greater(candidates[i], best))
            best = candidates[i];
    }
    return best;
}

}
