// For tests against the real Secret Service: whether one is reachable, whether it is the
// throwaway keyring of scripts/run-tests (the only one tests may lock or fill under the program's
// own service name), a cross-process lock so parallel test processes do not trip over a locked
// keyring, and locking and unlocking through the bus as scripts/run-tests set it up.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace ampora::keychain::testing {

// The password scripts/run-tests unlocks its throwaway keyring with.
inline constexpr const char* throwaway_password = "ampora-test-keyring";

// One method call on the session bus (never starting a service); the reply, or null.
inline GVariant* call_session_bus(const char* destination, const char* path, const char* interface, const char* method,
    GVariant* parameters, const char* reply_type)
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_variant_unref(g_variant_ref_sink(parameters));
        g_error_free(error);
        return nullptr;
    }
    GVariant* reply = g_dbus_connection_call_sync(bus, destination, path, interface, method, parameters,
        G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, &error);
    g_object_unref(bus);
    if (!reply)
        g_error_free(error);
    return reply;
}

// Whether a Secret Service owns its bus name on the session bus.
inline bool secret_service_running()
{
    GVariant* reply = call_session_bus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"), "(b)");
    if (!reply)
        return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

// Why a test that needs the Secret Service cannot run here, or nothing.
inline std::optional<std::string> skip_without_secret_service()
{
    if (!secret_service_running())
        return "no Secret Service is reachable on the session bus (scripts/run-tests starts one)";
    return std::nullopt;
}

// Why a test that locks the keyring or writes under the program's own service name cannot run
// here: only the throwaway keyring that scripts/run-tests marks may be used that way.
inline std::optional<std::string> skip_without_throwaway_keyring()
{
    if (auto reason = skip_without_secret_service())
        return reason;
    if (const char* marker = std::getenv("AMPORA_THROWAWAY_KEYRING"); !marker || std::string(marker) != "1")
        return "the Secret Service here is not the throwaway keyring of scripts/run-tests";
    return std::nullopt;
}

// Held for a test's whole run: shared by tests that use the keyring, exclusive for tests that
// lock it or use the program's own service name.
class KeyringTestLock {
public:
    enum class Mode { Shared, Exclusive };

    explicit KeyringTestLock(Mode mode)
    {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        std::string path = std::string(runtime && *runtime ? runtime : "/tmp") + "/ampora-keyring-tests.lock";
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            while (::flock(m_fd, mode == Mode::Shared ? LOCK_SH : LOCK_EX) != 0 && errno == EINTR) { }
        }
    }
    ~KeyringTestLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    KeyringTestLock(const KeyringTestLock&) = delete;
    KeyringTestLock& operator=(const KeyringTestLock&) = delete;

private:
    int m_fd = -1;
};

// The default collection's object path, or empty.
inline std::string default_collection_path()
{
    GVariant* reply = call_session_bus("org.freedesktop.secrets", "/org/freedesktop/secrets",
        "org.freedesktop.Secret.Service", "ReadAlias", g_variant_new("(s)", "default"), "(o)");
    if (!reply)
        return {};
    const gchar* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    std::string found = path;
    g_variant_unref(reply);
    return found == "/" ? std::string() : found;
}

// Whether the default collection is locked; none when that cannot be asked.
inline std::optional<bool> default_collection_locked()
{
    std::string path = default_collection_path();
    if (path.empty())
        return std::nullopt;
    GVariant* reply = call_session_bus("org.freedesktop.secrets", path.c_str(), "org.freedesktop.DBus.Properties",
        "Get", g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), "(v)");
    if (!reply)
        return std::nullopt;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    std::optional<bool> locked;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN))
        locked = g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return locked;
}

// Locks the default collection through the service's Lock method (`secret-tool lock` can hang).
inline bool lock_default_collection()
{
    std::string path = default_collection_path();
    if (path.empty())
        return false;
    std::string command = "gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets "
                          "--method org.freedesktop.Secret.Service.Lock \"['"
        + path + "']\" >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 && default_collection_locked() == std::optional<bool>(true);
}

// Unlocks it with the throwaway password through the keyring's own password interface, without
// a prompt: a plain session to carry the password, then the unlock. The secret session belongs to
// the connection that opened it, so the shared session bus connection is held across both calls.
inline bool unlock_with_password()
{
    std::string collection = default_collection_path();
    if (collection.empty())
        return false;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return false;
    bool unlocked = false;
    GVariant* opened
        = call_session_bus("org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
            "OpenSession", g_variant_new("(sv)", "plain", g_variant_new_string("")), "(vo)");
    if (opened) {
        GVariant* output = nullptr;
        const gchar* session = nullptr;
        g_variant_get(opened, "(v&o)", &output, &session);
        auto bytes = [](const char* text) {
            return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, text, std::char_traits<char>::length(text), 1);
        };
        GVariant* secret = g_variant_new("(o@ay@ays)", session, bytes(""), bytes(throwaway_password), "text/plain");
        GVariant* reply = call_session_bus("org.freedesktop.secrets", "/org/freedesktop/secrets",
            "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
            g_variant_new("(o@(oayays))", collection.c_str(), secret), "()");
        if (reply) {
            g_variant_unref(reply);
            unlocked = default_collection_locked() == std::optional<bool>(false);
        }
        g_variant_unref(output);
        g_variant_unref(opened);
    }
    g_object_unref(bus);
    return unlocked;
}

// Unlocks it again: with the password through the bus, else by replacing the daemon with one
// unlocked from the throwaway password (read from standard input) and waiting until the collection
// answers as unlocked. Replacing a daemon can fail while the old one is still letting go of the bus
// name, so that is tried a few times.
inline bool unlock_default_collection()
{
    if (unlock_with_password())
        return true;
    for (int replacement = 0; replacement < 4; ++replacement) {
        if (replacement > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        FILE* daemon
            = ::popen("gnome-keyring-daemon --unlock --components=secrets --replace --daemonize >/dev/null 2>&1", "w");
        if (!daemon)
            continue;
        std::fputs(throwaway_password, daemon);
        if (::pclose(daemon) != 0)
            continue;
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (default_collection_locked() == std::optional<bool>(false))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    return false;
}

}
