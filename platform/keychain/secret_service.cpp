// The Secret Service backend: silent searches, whole-item writes with the session's encryption,
// and a message filter on the bus connection that turns the service's signals into stamp changes.
#include "platform/keychain/secret_service.h"

#include "platform/keychain/group_write_seam.h"

#define SECRET_API_SUBJECT_TO_CHANGE 1
#include <libsecret/secret.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <mutex>
#include <vector>

namespace ampora::keychain {

namespace {

constexpr const char* bus_name = "org.freedesktop.secrets";
constexpr const char* collection_interface = "org.freedesktop.Secret.Collection";
constexpr const char* item_interface = "org.freedesktop.Secret.Item";
constexpr const char* service_interface = "org.freedesktop.Secret.Service";
constexpr const char* prompt_interface = "org.freedesktop.Secret.Prompt";
constexpr const char* properties_interface = "org.freedesktop.DBus.Properties";
constexpr const char* group_label = "Ampora provider keys";
// The item attributes that stand for the item's service, account and provider mask.
constexpr const char* service_attribute = "service";
constexpr const char* account_attribute = "account";
constexpr const char* mask_attribute = "mask";
// Counts the grouped item's writes: each write creates the next generation whole, then removes the
// one it supersedes, so a write cut short between the two leaves both and the newer one counts.
constexpr const char* generation_attribute = "generation";

struct VariantFree {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
struct GFree {
    void operator()(gchar* p) const { g_free(p); }
};
struct ValueFree {
    void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantFree>;
using TextPtr = std::unique_ptr<gchar, GFree>;
using ValuePtr = std::unique_ptr<SecretValue, ValueFree>;

// A GError slot that frees what it holds.
class ErrorSlot {
public:
    ~ErrorSlot() { reset(); }
    GError** out()
    {
        reset();
        return &m_error;
    }
    const GError* get() const { return m_error; }
    explicit operator bool() const { return m_error != nullptr; }

private:
    void reset()
    {
        if (m_error)
            g_error_free(m_error);
        m_error = nullptr;
    }
    GError* m_error = nullptr;
};

// The D-Bus name of an error the service or the bus answered, or empty.
std::string remote_error_name(const GError* error)
{
    if (!error)
        return {};
    TextPtr name(g_dbus_error_get_remote_error(error));
    return name ? std::string(name.get()) : std::string();
}

Status status_of(const GError* error)
{
    std::string name = remote_error_name(error);
    if (name == "org.freedesktop.Secret.Error.IsLocked")
        return status::interaction_not_allowed;
    if (name == "org.freedesktop.Secret.Error.NoSuchObject" || name == "org.freedesktop.DBus.Error.UnknownObject"
        || name == "org.freedesktop.DBus.Error.UnknownMethod")
        return status::item_not_found;
    if (name == "org.freedesktop.DBus.Error.AccessDenied")
        return status::auth_failed;
    if (name == "org.freedesktop.DBus.Error.ServiceUnknown" || name == "org.freedesktop.DBus.Error.NameHasNoOwner"
        || name == "org.freedesktop.DBus.Error.NoReply" || name == "org.freedesktop.DBus.Error.Disconnected"
        || name == "org.freedesktop.DBus.Error.Spawn.ChildExited" || name == "org.freedesktop.DBus.Error.NoServer")
        return status::not_available;
    if (error && error->domain == G_IO_ERROR)
        return status::not_available;
    if (error && error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
        return status::interaction_not_allowed;
    if (error && error->domain == SECRET_ERROR && error->code == SECRET_ERROR_NO_SUCH_OBJECT)
        return status::item_not_found;
    return status::internal;
}

bool valid_text(std::string_view text)
{
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)
        && text.find('\0') == std::string_view::npos;
}

std::string hex_mask(uint16_t mask)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (int shift = 12; shift >= 0; shift -= 4)
        text.push_back(digits[(mask >> shift) & 0xF]);
    return text;
}

// The mask attribute read back as raw bytes: pairs of hex digits. Anything else has no bytes.
std::optional<std::string> mask_bytes(std::string_view text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = g_ascii_xdigit_value(text[i]);
        int low = g_ascii_xdigit_value(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return bytes;
}

// The generation an item's attributes carry; an item without one (or written by hand) counts as 0.
uint64_t generation_of(GVariant* attributes)
{
    const gchar* text = nullptr;
    if (!attributes || !g_variant_lookup(attributes, generation_attribute, "&s", &text))
        return 0;
    std::string_view digits(text);
    uint64_t generation = 0;
    auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), generation);
    return failure == std::errc() && end == digits.data() + digits.size() ? generation : 0;
}

GVariant* lookup_attributes(std::string_view service, std::string_view account)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&builder, "{ss}", service_attribute, std::string(service).c_str());
    g_variant_builder_add(&builder, "{ss}", account_attribute, std::string(account).c_str());
    return g_variant_builder_end(&builder);
}

// The properties of a new generation of the grouped item: the label and any other attributes of
// the current generation (when there is one), with this write's service, account, mask and number.
GVariant* group_properties(
    GVariant* current, std::string_view service, std::string_view account, uint16_t mask, uint64_t generation)
{
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&attributes, "{ss}", service_attribute, std::string(service).c_str());
    g_variant_builder_add(&attributes, "{ss}", account_attribute, std::string(account).c_str());
    const gchar* label = group_label;
    VariantPtr kept(current ? g_variant_lookup_value(current, "Attributes", G_VARIANT_TYPE("a{ss}")) : nullptr);
    if (current)
        g_variant_lookup(current, "Label", "&s", &label);
    if (kept) {
        GVariantIter iter;
        g_variant_iter_init(&iter, kept.get());
        const gchar* name = nullptr;
        const gchar* value = nullptr;
        while (g_variant_iter_next(&iter, "{&s&s}", &name, &value)) {
            std::string_view key(name);
            if (key != service_attribute && key != account_attribute && key != mask_attribute
                && key != generation_attribute)
                g_variant_builder_add(&attributes, "{ss}", name, value);
        }
    }
    g_variant_builder_add(&attributes, "{ss}", mask_attribute, hex_mask(mask).c_str());
    g_variant_builder_add(&attributes, "{ss}", generation_attribute, std::to_string(generation).c_str());

    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Item.Label", g_variant_new_string(label));
    g_variant_builder_add(
        &properties, "{sv}", "org.freedesktop.Secret.Item.Attributes", g_variant_builder_end(&attributes));
    return g_variant_builder_end(&properties);
}

struct Signal {
    std::string_view interface;
    std::string_view member;
};

}

struct SecretServiceKeychain::Impl {
    std::mutex lock;
    SecretService* service = nullptr;
    // Set when the service's owner changed: its session and object paths are gone.
    std::atomic<bool> stale { false };
    bool observing = false;

    // The service with an open session, reconnecting after the owner changed. Call with `lock` held.
    SecretService* connect(ErrorSlot& error)
    {
        if (stale.exchange(false) && service) {
            g_object_unref(service);
            service = nullptr;
            secret_service_disconnect();
        }
        if (!service)
            service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error.out());
        return service;
    }

    GDBusConnection* connection() { return g_dbus_proxy_get_connection(G_DBUS_PROXY(service)); }

    VariantPtr call(const std::string& path, const char* interface, const char* method, GVariant* parameters,
        const char* reply_type, ErrorSlot& error)
    {
        VariantPtr reply(g_dbus_connection_call_sync(connection(), bus_name, path.c_str(), interface, method,
            parameters, G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, error.out()));
        if (!reply && status_of(error.get()) == status::not_available)
            stale = true;
        return reply;
    }

    struct DefaultCollection {
        DefaultState state = DefaultState::Unreachable;
        std::string path;
    };

    // The default collection and whether it is unlocked. Call with `lock` held.
    DefaultCollection default_collection()
    {
        ErrorSlot error;
        if (!connect(error))
            return { DefaultState::Unreachable };
        TextPtr path(secret_service_read_alias_dbus_path_sync(service, "default", nullptr, error.out()));
        if (error)
            return { status_of(error.get()) == status::not_available ? DefaultState::Unreachable
                                                                     : DefaultState::Unreadable };
        if (!path)
            return { DefaultState::Missing };
        DefaultCollection found { DefaultState::Unreadable, path.get() };
        auto reply = call(found.path, properties_interface, "Get",
            g_variant_new("(ss)", collection_interface, "Locked"), "(v)", error);
        if (!reply) {
            Status status = status_of(error.get());
            found.state = status == status::item_not_found ? DefaultState::Missing
                : status == status::not_available          ? DefaultState::Unreachable
                                                           : DefaultState::Unreadable;
            return found;
        }
        GVariant* boxed = nullptr;
        g_variant_get(reply.get(), "(v)", &boxed);
        VariantPtr value(boxed);
        if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN))
            return found;
        found.state = g_variant_get_boolean(value.get()) ? DefaultState::Locked : DefaultState::Unlocked;
        return found;
    }

    // Every item of the collection with this service and account, in path order. Call with `lock` held.
    std::expected<std::vector<std::string>, Status> search(
        const std::string& collection, std::string_view service_name, std::string_view account)
    {
        if (!valid_text(service_name) || !valid_text(account))
            return std::unexpected(status::bad_parameter);
        ErrorSlot error;
        auto reply = call(collection, collection_interface, "SearchItems",
            g_variant_new("(@a{ss})", lookup_attributes(service_name, account)), "(ao)", error);
        if (!reply)
            return std::unexpected(status_of(error.get()));
        std::vector<std::string> paths;
        GVariantIter* iter = nullptr;
        g_variant_get(reply.get(), "(ao)", &iter);
        const gchar* path = nullptr;
        while (g_variant_iter_next(iter, "&o", &path))
            paths.emplace_back(path);
        g_variant_iter_free(iter);
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    struct Matches {
        std::string collection;
        std::vector<std::string> items;
    };

    // The matching items of the default collection when it may be changed, else the status the
    // change fails with. Call with `lock` held.
    std::expected<Matches, Status> matches_for_change(std::string_view service_name, std::string_view account)
    {
        auto collection = default_collection();
        if (Status refused = change_status(collection.state); refused != status::success)
            return std::unexpected(refused);
        auto items = search(collection.path, service_name, account);
        if (!items)
            return std::unexpected(items.error());
        return Matches { std::move(collection.path), std::move(*items) };
    }

    // The item's properties on the item interface, or none when they cannot be read.
    VariantPtr properties(const std::string& item, ErrorSlot& error)
    {
        auto reply = call(item, properties_interface, "GetAll", g_variant_new("(s)", item_interface), "(a{sv})", error);
        if (!reply)
            return nullptr;
        return VariantPtr(g_variant_get_child_value(reply.get(), 0));
    }

    struct Newest {
        std::string item;
        uint64_t generation = 0;
        // None when every match was gone by the time it was asked.
        VariantPtr properties;
        // Another item holds the same generation: nothing tells which one is meant.
        bool tied = false;
    };

    // The match of the latest generation. Items removed since the search are passed over.
    std::expected<Newest, Status> newest(const std::vector<std::string>& items)
    {
        Newest newest;
        for (const std::string& item : items) {
            ErrorSlot error;
            auto found = properties(item, error);
            if (!found) {
                Status status = error ? status_of(error.get()) : status::internal;
                if (status == status::item_not_found)
                    continue;
                return std::unexpected(status);
            }
            VariantPtr attributes(g_variant_lookup_value(found.get(), "Attributes", G_VARIANT_TYPE("a{ss}")));
            uint64_t generation = generation_of(attributes.get());
            if (newest.properties && generation == newest.generation) {
                newest.tied = true;
            } else if (!newest.properties || generation > newest.generation) {
                newest = Newest { item, generation, std::move(found), false };
            }
        }
        return newest;
    }

    // The secret as the session carries it (encrypted when the service agreed to).
    GVariant* encode(std::string_view data)
    {
        ValuePtr value(secret_value_new(data.data(), static_cast<gssize>(data.size()), "text/plain"));
        return secret_service_encode_dbus_secret(service, value.get());
    }

    // The service answered with a prompt; we never show one, so it is dismissed.
    Status refuse_prompt(const char* prompt)
    {
        if (std::string_view(prompt) == "/")
            return status::success;
        ErrorSlot ignored;
        call(prompt, prompt_interface, "Dismiss", nullptr, "()", ignored);
        return status::interaction_not_allowed;
    }

    // Deletes one item, never through a prompt.
    Status remove(const std::string& item)
    {
        ErrorSlot error;
        auto reply = call(item, item_interface, "Delete", nullptr, "(o)", error);
        if (!reply)
            return status_of(error.get());
        const gchar* prompt = nullptr;
        g_variant_get(reply.get(), "(&o)", &prompt);
        return refuse_prompt(prompt);
    }

    // Writes mask and data in one call, as a new generation of the item carrying its label and
    // any other attributes over, then removes the items it supersedes. Cut short anywhere, the
    // newest item holds either the old or the new mask and data, never one of each.
    Status write_group(const Matches& matches, std::string_view service_name, std::string_view account, uint16_t mask,
        std::string_view data)
    {
        VariantPtr current_properties;
        uint64_t generation = 1;
        if (!matches.items.empty()) {
            auto current = newest(matches.items);
            if (!current)
                return current.error();
            if (current->properties) {
                generation = current->generation + 1;
                current_properties = std::move(current->properties);
            }
        }
        GVariant* parameters = g_variant_new("(@a{sv}@(oayays)b)",
            group_properties(current_properties.get(), service_name, account, mask, generation), encode(data), TRUE);

        if (group_write_crashes_before(GroupWriteStep::Create)) {
            g_variant_unref(g_variant_ref_sink(parameters));
            return status::internal;
        }
        ErrorSlot error;
        auto reply = call(matches.collection, collection_interface, "CreateItem", parameters, "(oo)", error);
        if (!reply)
            return status_of(error.get());
        const gchar* created = nullptr;
        const gchar* prompt = nullptr;
        g_variant_get(reply.get(), "(&o&o)", &created, &prompt);
        if (Status refused = refuse_prompt(prompt); refused != status::success)
            return refused;

        if (group_write_crashes_before(GroupWriteStep::RemoveSuperseded))
            return status::internal;
        // The change is made once the new item exists: a superseded item left behind is passed
        // over by every read and removed by the next write.
        for (const std::string& item : matches.items) {
            if (item != created)
                (void)remove(item);
        }
        return status::success;
    }

    void on_signal(StampBook& stamps, Signal signal, GVariant* body)
    {
        auto object_argument = [&]() -> std::optional<std::string_view> {
            if (!body || !g_variant_is_of_type(body, G_VARIANT_TYPE("(o)")))
                return std::nullopt;
            const gchar* path = nullptr;
            g_variant_get(body, "(&o)", &path);
            return std::string_view(path);
        };

        if (signal.interface == collection_interface) {
            if (signal.member == "ItemCreated" || signal.member == "ItemChanged")
                stamps.changed_keychain(KeychainEvent::ItemUpdated, object_argument());
            else if (signal.member == "ItemDeleted")
                stamps.changed_keychain(KeychainEvent::ItemDeleted, object_argument());
        } else if (signal.interface == properties_interface && signal.member == "PropertiesChanged") {
            if (!body || !g_variant_is_of_type(body, G_VARIANT_TYPE("(sa{sv}as)")))
                return;
            const gchar* interface = nullptr;
            GVariant* changed = nullptr;
            const gchar** invalidated = nullptr;
            g_variant_get(body, "(&s@a{sv}^a&s)", &interface, &changed, &invalidated);
            VariantPtr changed_holder(changed);
            VariantPtr locked_value(g_variant_lookup_value(changed, "Locked", nullptr));
            bool locked = locked_value != nullptr;
            for (const gchar** name = invalidated; name && *name; ++name)
                locked = locked || std::string_view(*name) == "Locked";
            g_free(invalidated);
            if (std::string_view(interface) == collection_interface && locked)
                stamps.changed_keychain(KeychainEvent::Locked, std::nullopt);
        } else if (signal.interface == service_interface) {
            if (signal.member == "CollectionCreated" || signal.member == "CollectionDeleted"
                || signal.member == "CollectionChanged")
                stamps.changed_keychain(KeychainEvent::DefaultChanged, std::nullopt);
        } else if (signal.interface == "org.freedesktop.DBus" && signal.member == "NameOwnerChanged") {
            if (!body || !g_variant_is_of_type(body, G_VARIANT_TYPE("(sss)")))
                return;
            const gchar* name = nullptr;
            g_variant_get(body, "(&sss)", &name, nullptr, nullptr);
            if (std::string_view(name) == bus_name) {
                stale = true;
                stamps.changed_keychain(KeychainEvent::DefaultChanged, std::nullopt);
            }
        }
    }
};

namespace {

// Runs on the connection's own thread for every message, in the order they arrive, so a change
// is counted before the reply to any later query of ours is handed over.
GDBusMessage* observe_message(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data)
{
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_SIGNAL)
        return message;
    const gchar* interface = g_dbus_message_get_interface(message);
    const gchar* member = g_dbus_message_get_member(message);
    if (!interface || !member)
        return message;
    auto* keychain = static_cast<SecretServiceKeychain*>(data);
    keychain->observe_signal(interface, member, g_dbus_message_get_body(message));
    return message;
}

}

SecretServiceKeychain::SecretServiceKeychain()
    : m_impl(std::make_unique<Impl>())
{
}

SecretServiceKeychain::~SecretServiceKeychain() = default;

void SecretServiceKeychain::observe_signal(std::string_view interface, std::string_view member, GVariant* body)
{
    m_impl->on_signal(stamps(), Signal { interface, member }, body);
}

Keychain::DefaultState SecretServiceKeychain::default_state()
{
    std::lock_guard lock(m_impl->lock);
    return m_impl->default_collection().state;
}

Keychain::Found SecretServiceKeychain::find_item(std::string_view service, std::string_view account, Detail detail)
{
    std::lock_guard lock(m_impl->lock);
    auto collection = m_impl->default_collection();
    if (collection.state != DefaultState::Unlocked)
        return { .answer = Found::Answer::Failed };
    auto items = m_impl->search(collection.path, service, account);
    if (!items)
        return { .answer = Found::Answer::Failed };
    if (items->empty())
        return { .answer = Found::Answer::Missing };
    Found found { .answer = Found::Answer::Present };
    if (detail == Detail::None)
        return found;

    auto item = m_impl->newest(*items);
    if (!item || !item->properties)
        return { .answer = Found::Answer::Failed };
    GVariant* properties = item->properties.get();
    gboolean locked = FALSE;
    if (g_variant_lookup(properties, "Locked", "b", &locked) && locked)
        return { .answer = Found::Answer::Failed };
    found.reference = item->item;
    guint64 modified = 0;
    if (g_variant_lookup(properties, "Modified", "t", &modified))
        found.modified = static_cast<double>(modified) - stamp_epoch_offset;
    VariantPtr attributes(g_variant_lookup_value(properties, "Attributes", G_VARIANT_TYPE("a{ss}")));
    const gchar* mask = nullptr;
    if (attributes && g_variant_lookup(attributes.get(), mask_attribute, "&s", &mask))
        found.generic = mask_bytes(mask);
    return found;
}

Status SecretServiceKeychain::am_write_group(
    std::string_view service, std::string_view account, uint16_t mask, std::string_view data)
{
    std::lock_guard lock(m_impl->lock);
    auto matches = m_impl->matches_for_change(service, account);
    if (!matches)
        return matches.error();
    return m_impl->write_group(*matches, service, account, mask, data);
}

Status SecretServiceKeychain::am_delete_credential(std::string_view service, std::string_view account)
{
    std::lock_guard lock(m_impl->lock);
    auto matches = m_impl->matches_for_change(service, account);
    if (!matches)
        return matches.error();
    if (matches->items.empty())
        return status::item_not_found;
    // Duplicates of the item go too: removing a key means no copy of it stays behind.
    for (const std::string& item : matches->items) {
        if (Status failed = m_impl->remove(item); failed != status::success)
            return failed;
    }
    return status::success;
}

ReadResult SecretServiceKeychain::read_item_data(std::string_view service, std::string_view account)
{
    auto failure = [](Status status) { return std::unexpected(ReadFailure { .status = status }); };
    std::lock_guard lock(m_impl->lock);
    auto collection = m_impl->default_collection();
    if (collection.state == DefaultState::Unreachable)
        return std::unexpected(ReadFailure { .kind = ReadFailure::Kind::NoStatus });
    if (Status refused = change_status(collection.state); refused != status::success)
        return failure(refused);
    auto items = m_impl->search(collection.path, service, account);
    if (!items)
        return failure(items.error());
    if (items->empty())
        return failure(status::item_not_found);
    std::string item = items->front();
    if (items->size() > 1) {
        auto newest = m_impl->newest(*items);
        if (!newest)
            return failure(newest.error());
        if (newest->tied)
            return std::unexpected(ReadFailure { .kind = ReadFailure::Kind::Ambiguous });
        if (!newest->properties)
            return failure(status::item_not_found);
        item = newest->item;
    }

    ErrorSlot error;
    ValuePtr value(secret_service_get_secret_for_dbus_path_sync(m_impl->service, item.c_str(), nullptr, error.out()));
    if (!value) {
        if (!error)
            return failure(status::item_not_found);
        if (remote_error_name(error.get()) == "org.freedesktop.DBus.Error.AccessDenied")
            return std::unexpected(ReadFailure { .kind = ReadFailure::Kind::AccessDenied });
        if (remote_error_name(error.get()) == "org.freedesktop.Secret.Error.NoSession")
            m_impl->stale = true;
        return failure(status_of(error.get()));
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    return Secret(std::string_view(bytes, length));
}

Status SecretServiceKeychain::am_observe_keychain()
{
    std::lock_guard lock(m_impl->lock);
    if (!m_impl->observing) {
        ErrorSlot error;
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out());
        if (!bus)
            return status::not_available;
        // The filter sees only what the bus routes to us, so ask for the service's signals.
        static constexpr const char* rules[] = {
            "type='signal',sender='org.freedesktop.secrets',interface='org.freedesktop.Secret.Collection'",
            "type='signal',sender='org.freedesktop.secrets',interface='org.freedesktop.Secret.Service'",
            "type='signal',sender='org.freedesktop.secrets',interface='org.freedesktop.DBus.Properties',"
            "member='PropertiesChanged',arg0='org.freedesktop.Secret.Collection'",
            "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',member='NameOwnerChanged',"
            "arg0='org.freedesktop.secrets'",
        };
        guint filter = g_dbus_connection_add_filter(bus, observe_message, this, nullptr);
        for (const char* rule : rules) {
            VariantPtr reply(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                "org.freedesktop.DBus", "AddMatch", g_variant_new("(s)", rule), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                nullptr, error.out()));
            if (!reply) {
                g_dbus_connection_remove_filter(bus, filter);
                g_object_unref(bus);
                return status::not_available;
            }
        }
        // The connection stays referenced for the life of the process, like the filter on it.
        m_impl->observing = true;
    }
    stamps().count_change();
    return status::success;
}

Keychain& system_keychain()
{
    // Never destroyed: the bus connection's thread may still call the observer at exit.
    static SecretServiceKeychain* keychain = new SecretServiceKeychain();
    return *keychain;
}

}
