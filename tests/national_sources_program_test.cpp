// The live-price summary and a German projection through the real program over the loopback
// transport, with keys saved in the Secret Service, real curl and the TLS fakes; no key canary
// reaches a reply, the program's output, its arguments or its environment.
#include "tests/fakes/live_sources.h"
#include "tests/support/key_canary.h"
#include "tests/support/keyring_test_session.h"
#include "tests/support/running_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
namespace session = ampora::keychain::testing;

namespace {

using ampora::testing::canary;
using ampora::testing::read_if_present;

// Deletes the keyring item that holds the program's saved keys. Output and exit status are
// ignored, so it does not matter here whether there was an item to delete.
void clear_program_items()
{
    std::system("secret-tool clear service com.tarnell.ampora.api-keys account 'Ampora grouped provider keys v1' "
                ">/dev/null 2>&1");
}

}

TEST(NationalSourcesProgram, LivePricesAndAProjectionWithSavedKeys)
{
    if (auto reason = session::skip_without_throwaway_keyring()) {
        GTEST_SKIP() << *reason;
    }
    // Taken before the first clear and held to the end of the test: the item has one fixed name,
    // so another test saving or clearing it meanwhile would change the keys this one relies on.
    session::KeyringTestLock lock(session::KeyringTestLock::Mode::Exclusive);
    // Also needed at the start, because a failed ASSERT returns at once and skips the clear at the
    // end.
    clear_program_items();

    const std::string zenthal_key = canary();
    const std::string client_id = canary();
    // Ends in the two characters that delimit the fields of a form body, so sent unencoded the
    // secret would not arrive whole.
    const std::string client_secret = canary() + "&=";
    const std::string token = canary();
    ampora::fakes::LivePriceService zenthal("2025-03-30");
    ampora::fakes::NetzServices netz("2025-03-30", token);
    fs::path bundle = fs::path(::testing::TempDir()) / ("national-ca-" + canary().substr(7) + ".pem");
    // curl takes its trusted certificates from the file named in CURL_CA_BUNDLE, so one bundle has
    // to cover all three fakes.
    ampora::fakes::write_ca_bundle(bundle.string(), { &zenthal.http(), &netz.identity, &netz.data });
    // Declared outside the block so that what is gathered while the program runs can be searched
    // after it has ended.
    std::string seen;
    {
        ampora::testing::RunningProgram program(
            { { "AMPORA_ZENTHAL_BASE", zenthal.base() }, { "AMPORA_NETZ_IDENTITY_BASE", netz.identity.url("") },
                { "AMPORA_NETZ_DATA_BASE", netz.data.url("") }, { "CURL_CA_BUNDLE", bundle.string() } });
        auto save = [&](std::string_view provider, const std::string& value) {
            ampora::json::Value arguments { { "provider", provider }, { "value", value } };
            return program.invoke("save_data_credential", arguments).body;
        };
        ASSERT_EQ(save("zenthal", zenthal_key), "null");
        ASSERT_EQ(save("netzClientId", client_id), "null");
        ASSERT_EQ(save("netzClientSecret", client_secret), "null");

        auto prices = program.invoke("zenthal_latest_prices");
        ASSERT_EQ(prices.status, 200) << prices.body;
        EXPECT_TRUE(prices.body.starts_with(R"({"day":"2025-03-30","retrievedAt":")")) << prices.body;
        // The retrieval time varies, so only the text around it is compared. Zones come in byte
        // order, IT-SOUTH before IT-Sardinia because a capital O sorts before a small a, and a
        // zone without a price stays in as null.
        EXPECT_TRUE(prices.body.ends_with(
            R"(+00:00","zones":{"AT":88.75,"DE-LU":79.5,"DK1":80.25,"IT-SOUTH":95.0,"IT-Sardinia":null,"NO5":41.2}})"))
            << prices.body;
        ASSERT_EQ(zenthal.http().seen().size(), 1u);
        EXPECT_EQ(zenthal.http().seen()[0].headers["authorization"], "Bearer " + zenthal_key);

        auto projection = program.invoke(
            "request_netz_projection", { { "day", "2025-03-30" }, { "fuel", "solar" }, { "product", "betrieblich" } });
        ASSERT_EQ(projection.status, 200) << projection.body << program.printed();
        auto value = ampora::json::read(projection.body);
        ASSERT_TRUE(value) << projection.body;
        EXPECT_EQ((*value)["interval"], 60);
        ASSERT_EQ((*value)["areas"].size(), 4u);
        EXPECT_EQ((*value)["areas"][2]["operator"], "TenneT TSO");
        EXPECT_EQ((*value)["areas"][0]["values"][0], 1234.5);
        EXPECT_TRUE((*value)["areas"][2]["values"][0].is_null());
        // With an interval of 60 minutes a UTC day has 24 values, even on this date, when German
        // clocks go forward and the local day has 23 hours.
        EXPECT_EQ((*value)["areas"][3]["values"].size(), 24u);
        ASSERT_EQ(netz.identity.seen().size(), 1u);
        EXPECT_EQ(netz.identity.seen()[0].method, "POST");
        EXPECT_NE(netz.identity.seen()[0].body.find("client_id=" + client_id.substr(0, 6)), std::string::npos);
        ASSERT_EQ(netz.data.seen().size(), 1u);
        EXPECT_EQ(netz.data.seen()[0].headers["authorization"], "Bearer " + token);

        // Differs from the accepted request in the capital S alone: fuel names are matched in
        // their exact case.
        auto refused = program.invoke(
            "request_netz_projection", { { "day", "2025-03-30" }, { "fuel", "Solar" }, { "product", "betrieblich" } });
        EXPECT_EQ(refused.status, 400);
        auto future = program.invoke(
            "request_netz_projection", { { "day", "2999-01-01" }, { "fuel", "solar" }, { "product", "betrieblich" } });
        EXPECT_EQ(future.body, "The snapshot day must be a valid UTC date through today.");
        auto malformed = program.invoke("request_netz_projection",
            { { "day", "2025-3-30" }, { "fuel", "wind_offshore" }, { "product", "qualitaetsgesichert" } });
        EXPECT_EQ(malformed.body, "The snapshot day must be a valid UTC date through today.");
        // Still the one token request of the accepted projection, so the three refused ones ended
        // before the identity service was asked.
        EXPECT_EQ(netz.identity.seen().size(), 1u);

        seen = prices.body + projection.body + refused.body + program.printed();
        // Read before the stop, since a process loses its /proc entry once it has ended and been
        // reaped. The printed output is taken again after the stop to include what shutdown
        // writes.
        seen += read_if_present(fs::path("/proc") / std::to_string(program.pid()) / "environ");
        seen += read_if_present(fs::path("/proc") / std::to_string(program.pid()) / "cmdline");
        EXPECT_EQ(program.stop(), 0);
        seen += program.printed();
    }
    for (const std::string& secret : { zenthal_key, client_id, client_secret, token })
        EXPECT_EQ(seen.find(secret), std::string::npos) << secret;
    fs::remove(bundle);
    clear_program_items();
}
