// The update facility: manifest rules, signed download and install.
#include "platform/shell/update/updater.h"

#include "platform/json/json.h"
#include "platform/shell/update/minisign.h"
#include "platform/shell/update/version_order.h"
#include "platform/text/base64.h"
#include "platform/time/utc.h"

namespace ampora::update {

namespace {

// One download as the manifest describes it. The signature is kept in its base64 text, since
// verify() does the decoding; a malformed one therefore passes check() and is refused only at
// download.
struct Package {
    std::string url;
    std::string signature;
};

// read_manifest() fills exactly one of `platforms` and `package`. A non-null `platforms` field
// wins, and a top-level `url` and `signature` beside it are then not read. check() relies on this
// when it dereferences `package` without testing it.
struct Manifest {
    SemanticVersion version;
    std::optional<std::string> notes;
    std::optional<std::map<std::string, Package>> platforms;
    std::optional<Package> package;
};

// An explicit JSON null counts as absent, so a null `notes` is accepted while a null `url` gives
// the missing-field error.
bool present(const json::Value& object, const char* key) { return object.contains(key) && !object[key].is_null(); }

// Callers test present() first, so what remains to refuse here is a value of another type, such as
// a number.
Result<std::string> text_field(const json::Value& object, const char* key)
{
    auto& value = object[key];
    if (!value.is_string())
        return fail(json::invalid_type(value, "a string") + " for the `" + key + "` field");
    return value.get<std::string>();
}

// The scheme match is case-sensitive, and plain http passes as well as https. An error from
// text_field() is handed on unchanged.
Result<std::string> package_url(const json::Value& object)
{
    auto url = text_field(object, "url");
    if (url && !url->starts_with("https://") && !url->starts_with("http://"))
        return fail("the `url` field " + *url + " is not an absolute http or https address");
    return url;
}

Result<Package> read_platform(const json::Value& entry)
{
    if (!entry.is_object())
        return fail(json::invalid_type(entry, "a platform object"));
    if (!present(entry, "url"))
        return fail("missing field `url`");
    if (!present(entry, "signature"))
        return fail("missing field `signature`");
    return Package { TRY(package_url(entry)), TRY(text_field(entry, "signature")) };
}

Result<Manifest> read_manifest(const json::Value& value)
{
    if (!value.is_object())
        return fail(json::invalid_type(value, "the update manifest object"));
    Manifest manifest;
    // `version` wins when both keys are set; `name` is an alias that steps in when `version` is
    // absent or null.
    const char* version_key = present(value, "version") ? "version" : "name";
    if (!present(value, version_key))
        return fail("missing field `version`");
    manifest.version = TRY(parse_version(TRY(text_field(value, version_key))));
    if (present(value, "notes"))
        manifest.notes = TRY(text_field(value, "notes"));
    // The date is parsed only so that a malformed one fails the manifest; its value is not kept.
    if (present(value, "pub_date"))
        TRY(utc::parse_rfc3339(TRY(text_field(value, "pub_date"))));
    if (present(value, "platforms")) {
        auto& platforms = value["platforms"];
        if (!platforms.is_object())
            return fail(json::invalid_type(platforms, "a map of platforms"));
        manifest.platforms.emplace();
        // One malformed entry fails the whole manifest, even when it belongs to a platform other
        // than the running one.
        for (auto& [key, entry] : platforms.items())
            (*manifest.platforms)[key] = TRY(read_platform(entry));
        return manifest;
    }
    if (!present(value, "url"))
        return fail("the `url` field was not set on the updater response");
    if (!present(value, "signature"))
        return fail("the `signature` field was not set on the updater response");
    manifest.package = Package { TRY(package_url(value)), TRY(text_field(value, "signature")) };
    return manifest;
}

std::string user_agent(const Settings& settings) { return "ampora-updater/" + settings.current_version; }

}

Settings settings_from(const config::AppConfig& config, const Facility& facility)
{
    Settings settings;
    settings.endpoints = config.updater.endpoints;
    settings.pubkey = config.updater.pubkey;
    settings.require_signed_version = config.updater.require_signed_version;
    settings.current_version = config.version_text;
    settings.platform = facility.platform;
    settings.limits = facility.limits;
    return settings;
}

Result<Updater> Updater::create(Settings settings)
{
    if (settings.endpoints.empty())
        return fail("The updater has no endpoint to check for releases.");
    // The result is dropped: parsing here makes an unreadable running version fail before any
    // request is sent, instead of in check() after the manifest has been fetched.
    TRY(parse_version(settings.current_version));
    return Updater(std::move(settings));
}

// Takes the first endpoint that gives a valid manifest, then compares versions, then picks the
// package. A failed request or a manifest that breaks the rules is remembered in `last_error` and
// the next endpoint is tried.
Result<std::optional<Offer>> Updater::check() const
{
    std::optional<Error> last_error;
    std::optional<Manifest> found;
    for (auto& endpoint : m_settings.endpoints) {
        auto response = http_get({ endpoint, "application/json", user_agent(m_settings), m_settings.limits.manifest });
        if (!response) {
            last_error = response.error();
            continue;
        }
        // 204 is a complete answer, "no update", so the endpoints after this one are not asked.
        if (response->status == 204)
            return std::nullopt;
        // Such a status leaves `last_error` as it was. If every endpoint answers 500, the generic
        // message below is returned.
        if (response->status < 200 || response->status > 299)
            continue;
        // Unlike a manifest that breaks the rules, a body that is not JSON leaves check() at once
        // through TRY.
        auto value = TRY(json::read(response->body));
        auto manifest = read_manifest(value);
        if (!manifest) {
            last_error = manifest.error();
            continue;
        }
        found = std::move(*manifest);
        break;
    }
    if (!found)
        return fail(last_error ? *last_error : Error { "Could not fetch a valid release JSON from the remote" });

    auto running = TRY(parse_version(m_settings.current_version));
    // This comes before the platform lookup, so a release that is not newer gives "no update" even
    // if it has no package for this platform.
    if (compare(found->version, running) <= 0)
        return std::nullopt;

    Package package;
    if (found->platforms) {
        auto entry = found->platforms->find(m_settings.platform);
        if (entry == found->platforms->end())
            return fail("None of the fallback platforms `[\"" + m_settings.platform
                + "\"]` were found in the response `platforms` object");
        package = entry->second;
    } else {
        package = *found->package;
    }
    // to_text() writes the parsed version back, so an announced "v0.3.0" is offered as "0.3.0".
    return Offer { to_text(found->version), m_settings.current_version, found->notes, package.url, package.signature };
}

// Works in two stages: the signature must match the package bytes under the configured key, then
// the version named in the trusted comment must match the offer. The second stage stops a
// correctly signed package of one release from being offered as another.
Result<void> Updater::verify(const Offer& offer, std::string_view package) const
{
    auto key_file = text::decode_base64(m_settings.pubkey);
    if (!key_file)
        return fail("The update key of this build is not valid base64.");
    auto key = TRY(minisign::read_public_key(*key_file));
    auto signature_file = text::decode_base64(offer.signature);
    if (!signature_file)
        return fail("The update signature `" + offer.signature + "` is not valid base64.");
    auto signature = TRY(minisign::read_signature(*signature_file));
    TRY(minisign::verify(key, signature, package));

    std::string_view comment = signature.trusted_comment;
    // Walks the tab-separated fields; the first one starting with "version:" decides. With
    // "timestamp:1\tversion:0.3.1" the first pass drops 12 characters, the second finds the
    // prefix, and substr(8) leaves "0.3.1".
    while (true) {
        size_t tab = comment.find('\t');
        std::string_view field = comment.substr(0, tab);
        if (field.size() >= 8 && field.starts_with("version:")) {
            std::string_view signed_for = field.substr(8);
            auto signed_version = parse_version(signed_for);
            auto offered = parse_version(offer.version);
            // Parsed versions are compared when both sides parse, so "v0.3.0" matches "0.3.0";
            // otherwise the texts must be identical.
            bool same
                = signed_version && offered ? same_version(*signed_version, *offered) : signed_for == offer.version;
            if (!same)
                return fail("The update was signed for version " + std::string(signed_for)
                    + " but the update endpoint announced version " + offer.version
                    + ". The endpoint response may have been tampered with to force installing a different release.");
            return {};
        }
        if (tab == std::string_view::npos)
            break;
        comment.remove_prefix(tab + 1);
    }
    // Reached when no field names a version. With the setting off, the matching signature alone is
    // enough.
    if (m_settings.require_signed_version)
        return fail("The update signature does not specify the version it was signed for, which `requireSignedVersion` "
                    "requires. "
                    "Re-sign and re-publish this release, or disable `requireSignedVersion`.");
    return {};
}

Result<std::string> Updater::download(const Offer& offer) const
{
    auto response
        = TRY(http_get({ offer.url, "application/octet-stream", user_agent(m_settings), m_settings.limits.package }));
    if (response.status < 200 || response.status > 299)
        return fail("Download request failed with status: " + status_text(response.status));
    // Must stay ahead of the return: callers count on receiving only bytes that passed verify().
    TRY(verify(offer, response.body));
    return std::move(response.body);
}

// Does not call verify(); `package` is expected to be what download() returned.
Result<void> Updater::install(std::string_view package, const InstallTarget& target) const
{
    return install_package(package, target, m_settings.limits.unpack);
}

}
