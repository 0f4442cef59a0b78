/*
 * Runs the update checker against a loopback HTTP server, fake dialogs and menus, and a real
 * folder under the temporary directory. Each test sets the server's answers and the buttons to
 * press, runs a check to its end and then reads alerts, menu states, standard error and the
 * installed file. The fixture signs its packages with its own test key and hands the matching
 * public key to the application. The last two tests drive the update loop with a wait function of
 * their own, so no real time passes between checks.
 */
#include "app/updates.h"
#include "ui/app_config.h"

#include "platform/json/json.h"
#include "platform/runtime/block_on.h"
#include "tests/fakes/fake_dialogs.h"
#include "tests/fakes/loopback_http.h"
#include "tests/fakes/minisign_keys.h"
#include "tests/fakes/tar_gz.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>

using namespace quillon_lib::updates;
using namespace ampora;
namespace asio = boost::asio;
using ampora::fakes::TarEntry;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

namespace {

// The closing sentence of each offer message, kept apart so the tests can put it after different
// notes.
constexpr const char* restart_sentence
    = "Ampora restarts after the update installs. Running captures and agent turns stop.";

class UpdateCheckerTest : public ::testing::Test {
protected:
    // Declared before the application, so it is destroyed after it and the configured endpoint
    // stays up for as long as the application exists.
    ampora::fakes::LoopbackHttp server;
    ampora::fakes::TestKey key = ampora::fakes::TestKey::make();
    std::shared_ptr<ampora::fakes::FakeDialogs> dialogs = std::make_shared<ampora::fakes::FakeDialogs>();
    std::shared_ptr<ampora::fakes::FakeMenus> menus = std::make_shared<ampora::fakes::FakeMenus>();
    std::shared_ptr<update::Facility> facility = std::make_shared<update::Facility>();
    // The process id keeps test processes that run at the same time out of each other's folders.
    std::filesystem::path root
        = std::filesystem::temp_directory_path() / ("ampora-updates-" + std::to_string(::getpid()));
    // Stays empty until the restart callback runs, so it also shows that no restart was asked for.
    std::optional<update::InstallTarget> restarted;
    // Holds one program file whose text differs from the installed one, so reading the file back
    // tells which version is in place.
    std::string package
        = ampora::fakes::make_tar_gz({ { "Ampora-0.3.0/ampora", "new program", TarEntry::Kind::File, 0755 } });
    std::unique_ptr<shell::Application> app;

    void SetUp() override
    {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "Ampora");
        std::ofstream(root / "Ampora" / "ampora") << "old program";
        // Short limits let the silent-server test reach its time-out quickly.
        facility->limits.manifest = { std::chrono::seconds(2), std::chrono::seconds(2), 64 * 1024 };
        // Points the install at the folder made above, so the test program itself is never
        // replaced.
        facility->install_target = [this] {
            return Result<update::InstallTarget>(update::InstallTarget { root / "Ampora", "ampora" });
        };
        facility->request_restart = [this](const update::InstallTarget& target) { restarted = target; };
        make_app(key.pubkey_setting());
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    // Builds a fresh application around the shared fakes. The new Updates object starts with no
    // declined version and a clear busy flag, while the alerts gathered by the dialogs carry over.
    void make_app(std::string pubkey)
    {
        auto config = *config::build_app_config();
        config.updater.endpoints = { server.url("/latest.json") };
        config.updater.pubkey = std::move(pubkey);
        // Runs posted work at once on the calling thread, so menu changes are visible without a UI
        // loop.
        app = std::make_unique<shell::Application>(config, nullptr, [](std::function<void()> work) { work(); });
        app->state().manage<shell::Dialogs>(dialogs);
        app->state().manage<shell::Menus>(menus);
        app->state().manage(facility);
        app->state().manage(std::make_shared<Updates>());
        // Creates the item, which puts the idle label first in its recorded states.
        ASSERT_TRUE(menu_item(*app));
    }

    // Publishes a manifest and its package on the server. The signature's trusted text names
    // `signed_for`, or the announced version when that is empty; passing a different one makes a
    // signature whose version does not match the manifest.
    void offer(std::string version, std::optional<std::string> notes = std::nullopt, std::string signed_for = "")
    {
        json::Value manifest = { { "version", version } };
        if (notes)
            manifest["notes"] = *notes;
        std::string trusted = "timestamp:1767225600\tversion:" + (signed_for.empty() ? version : signed_for);
        manifest["platforms"]["linux-x86_64"]
            = { { "url", server.url("/ampora.tar.gz") }, { "signature", key.manifest_signature(package, trusted) } };
        server.answer("/latest.json", { 200, json::write(manifest) });
        server.answer("/ampora.tar.gz", { 200, package });
    }

    // Blocks until the check has ended, including its dialogs and any install, so the results can
    // be read straight away.
    void run(CheckKind kind) { runtime::block_on(check(*app, kind)); }

    void expect_alert(size_t index, std::string title, shell::DialogLevel level, std::string message)
    {
        auto alerts = dialogs->alerts();
        // Ends just this helper when the alert is missing, which keeps the lines below from
        // reading past the end.
        ASSERT_LT(index, alerts.size());
        EXPECT_EQ(alerts[index].title, title);
        EXPECT_EQ(alerts[index].level, level);
        EXPECT_EQ(alerts[index].message, message);
    }

    std::vector<std::string> titles()
    {
        std::vector<std::string> result;
        for (auto& alert : dialogs->alerts())
            result.push_back(alert.title);
        return result;
    }

    std::string installed_program()
    {
        std::ifstream in(root / "Ampora" / "ampora");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

}

// Status 204 stands for no newer version. The menu check reports that in one alert, and its item
// goes from idle to checking and back.
TEST_F(UpdateCheckerTest, AMenuCheckSaysUpToDateAndTheItemGoesThroughItsStates)
{
    server.answer("/latest.json", { 204, "", "No Content" });
    run(CheckKind::Menu);
    ASSERT_EQ(dialogs->alerts().size(), 1u);
    expect_alert(0, "Ampora is up to date", shell::DialogLevel::Info, "You have the newest version, 0.2.0.");
    EXPECT_TRUE(dialogs->alerts()[0].buttons.empty());
    EXPECT_EQ(menus->last_id, "check-for-updates");
    using State = std::pair<std::string, bool>;
    EXPECT_EQ(menus->item->states(),
        (std::vector<State> {
            { "Check for Updates…", true }, { "Checking for Updates…", false }, { "Check for Updates…", true } }));

    // The same answer in a loop check adds no alert, so the count stays at one.
    run(CheckKind::Loop);
    EXPECT_EQ(dialogs->alerts().size(), 1u);
}

// Both kinds of check write the same line to standard error; the alert count of one afterwards
// shows that the loop check stayed silent on screen.
TEST_F(UpdateCheckerTest, FailuresWriteOneLineAndOnlyAMenuCheckShowsThem)
{
    server.answer("/latest.json", { 500, "", "Internal Server Error" });
    const std::string fetch = "Could not fetch a valid release JSON from the remote";
    for (auto kind : { CheckKind::Loop, CheckKind::Menu }) {
        CaptureStderr();
        run(kind);
        EXPECT_EQ(GetCapturedStderr(), "Update check failed: " + fetch + "\n");
    }
    EXPECT_EQ(dialogs->alerts().size(), 1u);
    expect_alert(0, "Could not check for updates", shell::DialogLevel::Warning,
        fetch + "\n\nCheck your internet connection. Then choose Check for Updates again.");

    // An empty key and one of white space are refused alike, before any request is made.
    for (auto pubkey : { "", " \n\t " }) {
        make_app(pubkey);
        CaptureStderr();
        run(CheckKind::Menu);
        EXPECT_EQ(GetCapturedStderr(), "Update check failed: This build has no update key.\n");
        // The sentence is 29 characters long, so this compares the alert's opening and leaves out
        // the advice that follows.
        EXPECT_EQ(dialogs->alerts().back().message.substr(0, 29), "This build has no update key.");
    }
}

// Follows one application through several offers, so the declined version carries over from step
// to step.
TEST_F(UpdateCheckerTest, TheOfferItsMessageAndTheDeclinedVersion)
{
    // The leading "v" is dropped: the title and the remembered version both read 0.3.0.
    offer("v0.3.0");
    dialogs->answer_alerts({ "Later" });
    run(CheckKind::Loop);
    auto alerts = dialogs->alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Ampora 0.3.0 is available");
    EXPECT_EQ(alerts[0].message, std::string("You have version 0.2.0.\n\n") + restart_sentence);
    EXPECT_EQ(alerts[0].buttons, (std::vector<std::string> { "Install and Restart", "Later" }));
    EXPECT_EQ(app->find_state<Updates>()->declined(), "0.3.0");

    // A loop check stays quiet about the declined version; a menu check shows it again.
    run(CheckKind::Loop);
    EXPECT_EQ(dialogs->alerts().size(), 1u);
    // No answer is scripted for this alert; the test needs just the fact that it appears.
    run(CheckKind::Menu);
    EXPECT_EQ(titles().back(), "Ampora 0.3.0 is available");
    EXPECT_EQ(dialogs->alerts().size(), 2u);

    // A new version is shown although 0.3.0 was declined. Its notes are white space, so the
    // message has no notes paragraph.
    offer("0.3.1", " \n  \n");
    run(CheckKind::Loop);
    ASSERT_EQ(dialogs->alerts().size(), 3u);
    EXPECT_EQ(dialogs->alerts().back().message, std::string("You have version 0.2.0.\n\n") + restart_sentence);
    EXPECT_EQ(app->find_state<Updates>()->declined(), "0.3.1");

    // The notes lose their outer white space and stand between the version line and the restart
    // sentence.
    offer("0.3.2", "\n Faster captures. \n");
    run(CheckKind::Loop);
    EXPECT_EQ(dialogs->alerts().back().message,
        std::string("You have version 0.2.0.\n\nFaster captures.\n\n") + restart_sentence);
    // Three versions were declined by now, and none of them touched the program file or asked for
    // a restart.
    EXPECT_EQ(installed_program(), "old program");
    EXPECT_FALSE(restarted);
}

// Follows an accepted offer through download, signature check, install and restart request.
TEST_F(UpdateCheckerTest, AnAcceptedSignedOfferIsInstalledAndRestarts)
{
    offer("0.3.0");
    dialogs->answer_alerts({ "Install and Restart" });
    run(CheckKind::Loop);
    EXPECT_EQ(installed_program(), "new program");
    ASSERT_TRUE(restarted);
    EXPECT_EQ(restarted->folder, root / "Ampora");
    // The installing label must appear somewhere in the history, and the last state must be idle
    // again, because the guard is released after the install.
    auto states = menus->item->states();
    EXPECT_NE(std::find(states.begin(), states.end(), std::pair<std::string, bool> { "Installing Update…", false }),
        states.end());
    EXPECT_EQ(states.back(), (std::pair<std::string, bool> { "Check for Updates…", true }));
}

// Covers two mismatches: a signature made for another version, and a package changed after it was
// signed.
TEST_F(UpdateCheckerTest, ATamperedOfferIsRefusedAndTheRunningVersionStays)
{
    // The manifest announces 0.3.0 while the signature names 0.3.1.
    offer("0.3.0", std::nullopt, "0.3.1");
    dialogs->answer_alerts({ "Install and Restart" });
    CaptureStderr();
    run(CheckKind::Menu);
    std::string tampered
        = "The update was signed for version 0.3.1 but the update endpoint announced version 0.3.0. The endpoint "
          "response may have been tampered with to force installing a different release.";
    EXPECT_EQ(GetCapturedStderr(), "Update install failed: " + tampered + "\n");
    // The first alert is the offer and the second is the error, which is why index 1 is checked
    // next.
    EXPECT_EQ(dialogs->alerts().size(), 2u);
    expect_alert(1, "Could not install the update", shell::DialogLevel::Error,
        tampered + "\n\nAmpora 0.2.0 is still installed.");
    EXPECT_EQ(installed_program(), "old program");
    EXPECT_FALSE(restarted);
    // A failed install is not remembered as declined, so the loop check below shows 0.3.0 again.
    EXPECT_FALSE(app->find_state<Updates>()->declined());

    // A package changed after signing fails the same way, for a loop check too.
    offer("0.3.0");
    // One added byte is enough: the signature covers the original package, and the served one no
    // longer matches it.
    server.answer("/ampora.tar.gz", { 200, package + "x" });
    dialogs->answer_alerts({ "Install and Restart" });
    CaptureStderr();
    run(CheckKind::Loop);
    EXPECT_EQ(GetCapturedStderr(), "Update install failed: The update package does not match its signature.\n");
    EXPECT_EQ(dialogs->alerts().back().title, "Could not install the update");
    EXPECT_EQ(installed_program(), "old program");
}

// Runs two checks at once, the first held open by a server that never answers.
TEST_F(UpdateCheckerTest, ASilentServerHoldsTheBusyGuardOnlyUntilTheTimeOut)
{
    server.answer("/latest.json", { .silent = true });
    CaptureStderr();
    // Started on the runtime's context so this thread stays free to start the second check.
    auto first = asio::co_spawn(runtime::context(), check(*app, CheckKind::Menu), asio::use_future);
    // A request seen by the server proves that the first check already holds the busy guard;
    // starting the second sooner could let it win.
    while (server.seen().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The item is disabled meanwhile, and a second check ends at once without a word.
    EXPECT_EQ(menus->item->states().back(), (std::pair<std::string, bool> { "Checking for Updates…", false }));
    run(CheckKind::Menu);
    EXPECT_TRUE(dialogs->alerts().empty());
    // The guard is a local of the check, so by the time the future is ready the flag is clear and
    // the idle label is back.
    EXPECT_EQ(first.wait_for(std::chrono::seconds(15)), std::future_status::ready);
    // Ends the capture and drops the text; the alert below shows the failure.
    GetCapturedStderr();
    ASSERT_EQ(dialogs->alerts().size(), 1u);
    EXPECT_EQ(dialogs->alerts()[0].title, "Could not check for updates");
    EXPECT_NE(dialogs->alerts()[0].message.find("timed out"), std::string::npos);
    EXPECT_EQ(menus->item->states().back(), (std::pair<std::string, bool> { "Check for Updates…", true }));

    // A further check gets through, which shows that the time-out released the guard.
    server.answer("/latest.json", { 204, "", "No Content" });
    run(CheckKind::Menu);
    EXPECT_EQ(titles().back(), "Ampora is up to date");
}

// Records waits and alerts in one list, so their order can be compared as a whole.
TEST_F(UpdateCheckerTest, TheLoopWaitsFifteenSecondsThenADayAfterEachCheckHasEnded)
{
    // Not derived from std::exception, and thrown from the wait, which the loop does not guard, so
    // it gets out and ends the endless loop.
    struct Stop { };
    std::vector<std::string> events;
    dialogs->on_alert([&](const shell::MessageDialog& alert) { events.push_back(alert.title); });
    dialogs->answer_alerts({ "Later" });
    offer("0.3.0");
    Wait wait = [&](std::chrono::seconds duration) -> asio::awaitable<void> {
        events.push_back("wait " + std::to_string(duration.count()));
        // The fifth event stops the loop: the first wait, the offer and three daily waits, with
        // two quiet checks between those.
        if (events.size() > 4)
            throw Stop {};
        co_return;
    };
    EXPECT_THROW(runtime::block_on(update_loop(*app, wait)), Stop);
    // The declined offer is not shown again by the later loop checks.
    EXPECT_EQ(events,
        (std::vector<std::string> {
            "wait 15", "Ampora 0.3.0 is available", "wait 86400", "wait 86400", "wait 86400" }));
}

TEST_F(UpdateCheckerTest, TheLoopOfABuildWithoutAnUpdateKeyEndsAtOnceAndSaysNothing)
{
    // Replaces the fixture's application with one whose key is empty.
    make_app("");
    int waits = 0;
    Wait wait = [&](std::chrono::seconds) -> asio::awaitable<void> {
        ++waits;
        co_return;
    };
    CaptureStderr();
    runtime::block_on(update_loop(*app, wait));
    EXPECT_EQ(GetCapturedStderr(), "");
    // Zero waits means the loop ended at its key test, before the first 15 seconds.
    EXPECT_EQ(waits, 0);
    EXPECT_TRUE(dialogs->alerts().empty());
}
