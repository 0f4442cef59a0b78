// Commands of the provider keys and the device settings.
#include "app/command.h"

#include "app/credentials/credential_store.h"
#include "app/device_settings/device_settings.h"

namespace quillon_lib::commands {

using credentials::credential_store;
using credentials::Provider;
using credentials::Secret;

namespace {

// The keyring work of a credential command: whatever escapes it unexpectedly is answered with
// the unlock text, never with a text that might carry key material.
Reply keyring_work(const std::function<Reply()>& work)
{
    // Only exceptions are replaced. An error that the work returns as a Reply passes through with
    // its own text, so expected failures stay distinguishable.
    try {
        return work();
    } catch (...) {
        return ampora::fail(std::string(credentials::unlock_store_text));
    }
}

Reply read_data_credentials(Invocation&)
{
    // The rows are built inside the guarded work, so an exception while one is converted is
    // covered too. With no rows the answer is an empty array.
    return keyring_work([] {
        json::Value rows = json::Value::array();
        for (auto& row : credential_store().read_data_credentials())
            rows.push_back(row.to_json());
        return Reply(std::move(rows));
    });
}

Reply save_data_credential(Invocation& invocation)
{
    // Arguments are read outside keyring_work, so a wrong provider is reported as such and not as
    // a locked store.
    auto provider = TRY(invocation.args().choice<Provider>("provider", credentials::provider_variants()));
    // The Result is kept as a named local so that its string can be moved straight into the Secret
    // below.
    auto text = invocation.args().text("value");
    if (!text)
        return std::unexpected(std::move(text).error());
    // The decoded copy is taken over and wiped at once.
    Secret value = Secret::adopt(std::move(*text));
    // Capturing by reference is sound because keyring_work runs the lambda before it returns.
    return keyring_work([&] { return to_reply(credential_store().save_data_credential(provider, value)); });
}

Reply remove_data_credential(Invocation& invocation)
{
    auto provider = TRY(invocation.args().choice<Provider>("provider", credentials::provider_variants()));
    return keyring_work([&] { return to_reply(credential_store().remove_data_credential(provider)); });
}

Reply group_data_credentials(Invocation&)
{
    return keyring_work([] { return to_reply(credential_store().group_data_credentials()); });
}

Reply unlock_data_credentials(Invocation&)
{
    return keyring_work([] { return to_reply(credential_store().unlock_data_credentials()); });
}

Reply forget_session_credentials(Invocation&)
{
    return keyring_work([] { return to_reply(credential_store().forget_session_credentials()); });
}

Reply read_device_settings(Invocation& invocation)
{
    // Device settings do not touch the keyring, so these two commands go without keyring_work and
    // its unlock text.
    auto folder = TRY(device_settings::settings_folder(invocation.app()));
    return to_reply(device_settings::read_settings(folder));
}

Reply save_device_setting(Invocation& invocation)
{
    auto key = TRY(invocation.args().text("key"));
    auto value = TRY(invocation.args().value("value"));
    // An absent "expected" is not an error; save receives the empty optional and decides what it
    // means.
    auto expected = TRY(invocation.args().optional_value("expected"));
    auto folder = TRY(device_settings::settings_folder(invocation.app()));
    return to_reply(device_settings::save(folder, key, value, expected));
}

}

// All of these bodies are synchronous store or settings work, so each is registered as blocking.
std::vector<Command> credential_commands()
{
    return {
        blocking("forget_session_credentials", forget_session_credentials),
        blocking("group_data_credentials", group_data_credentials),
        blocking("read_data_credentials", read_data_credentials),
        blocking("remove_data_credential", remove_data_credential),
        blocking("save_data_credential", save_data_credential),
        blocking("unlock_data_credentials", unlock_data_credentials),
        blocking("read_device_settings", read_device_settings),
        blocking("save_device_setting", save_device_setting),
    };
}

}
