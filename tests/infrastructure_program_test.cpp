// End to end: proposals made through the inventory's tool entry, listed and reviewed through the
// real program's loopback transport, with the page's event seen on its event socket.
#include "support/running_program.h"

#include "energy/catalogue/infrastructure/edition.h"
#include "energy/catalogue/infrastructure/jobs.h"
#include "library/library_state.h"
#include "tests/support/app_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;
namespace infrastructure = quillon_lib::library::infrastructure;
using ampora::json::Value;
using ampora::testing::RunningProgram;

// Lets two processes work on one library: the test process makes proposals through the tool's
// function, and the real program lists and reviews them over HTTP. The constructor points the
// in-process application at the program's data folder, makes a project folder named Wind by hand
// and learns its id from the program. From then on proposals pass between the two through the
// files of that project. The tests follow a proposal from pending to accepted and found, and check
// that an unreadable revisions file is reported by both sides and left as it was.
class InfrastructureProgram : public ::testing::Test {
protected:
    InfrastructureProgram()
        : m_app(ampora::testing::make_test_application())
    {
        // The tool entry runs in this process on the same library, as the tool server would.
        m_app.set_folders({ fs::canonical(m_program.app_data()), fs::canonical(m_program.app_data()) });
        // This state belongs to the test process alone; the program has its own, and they meet on
        // disk.
        m_app.state().manage(std::make_shared<quillon_lib::library::LibraryState>());
        Value info = m_program.invoke("library_info").json();
        for (const char* sub : { "Sources", "Sessions", "Deliverables", ".pellam" })
            fs::create_directories(fs::path(info["root"].get<std::string>()) / "Wind" / sub);
        // Asked a second time because the Wind folder did not exist at the first call. It is the
        // sole project in a fresh library, so the first place is the right one.
        m_project = m_program.invoke("library_info").json()["projects"][0]["id"];
    }

    std::string propose(infrastructure::Asset asset, uint32_t expected)
    {
        // An Asset as third argument makes a proposal, while the SourceSwitches overload used
        // further down searches.
        auto id = infrastructure::call(m_app, m_project, asset, expected, "Seen in the operator's register.", "s-1");
        EXPECT_TRUE(id) << id.error().message;
        // A failed proposal is recorded above without ending the test, and the empty id returned
        // then fails the caller's comparisons.
        return id ? *id : std::string();
    }

    Value changes() { return m_program.invoke("infrastructure_revisions", { { "project", m_project } }).json(); }

    // Declared before the application, so the program starts first and is stopped last.
    RunningProgram m_program;
    ampora::shell::Application m_app;
    std::string m_project;
};

}

TEST_F(InfrastructureProgram, ProposalsAreListedReviewedAndFound)
{
    // A known asset serves as a template for the fields this test doesn't set; the new id makes it
    // an addition.
    infrastructure::Asset added = *infrastructure::original("jrc-hydro:H1");
    added.id = "wri-gppd:AMPORA-NEW";
    added.name = "Newplant";
    added.kind = "generation";
    infrastructure::Asset repd = added;
    repd.id = "repd:AMPORA-NEW";
    repd.kind = "planning";
    repd.country = "GB";
    std::string first = propose(added, 0);
    propose(repd, 0);
    // Proposing the same thing again gives back the id of the waiting proposal, which is why the
    // list below holds one change and not two.
    EXPECT_EQ(propose(added, 0), first);

    // REPD is off by default, so its proposal stays out of the list.
    Value listed = changes();
    ASSERT_EQ(listed["changes"].size(), 1u) << listed.dump();
    EXPECT_EQ(listed["changes"][0]["id"], first);
    EXPECT_EQ(listed["changes"][0]["state"], "pending");

    // The socket is opened before the review, so the event that the review sends can't be missed.
    ampora::testing::EventSocketClient events(
        m_program.port(), "/events?token=" + m_program.token() + "&window=main&page=p1");
    ASSERT_EQ(events.status(), 101);
    // The 101 answer tells no more than that the handshake is done, so the program gets a moment
    // before the event is triggered.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    auto review = [&](std::string id) {
        return m_program.invoke(
            "review_infrastructure_change", { { "project", m_project }, { "id", id }, { "accept", true } });
    };
    auto accepted = review(first);
    ASSERT_EQ(accepted.status, 200) << accepted.body;
    EXPECT_TRUE(accepted.json().is_null());
    auto event = *ampora::json::read(events.next());
    EXPECT_EQ(event["event"], "energy-infrastructure-changed");
    // The default makes a missing payload count the same as a null one.
    EXPECT_TRUE(event.value("payload", Value()).is_null());

    auto again = review(first);
    EXPECT_EQ(again.status, 400);
    EXPECT_EQ(again.body, "This proposal has already been reviewed.");

    const infrastructure::SourceSwitches off { infrastructure::SourceState::Off, infrastructure::SourceState::Off };
    // The accepted asset is found with both sources switched off, and by a lower-case word
    // although its name is written "Newplant".
    auto found = infrastructure::call(m_app, m_project, off, { "newplant" }, 0);
    ASSERT_TRUE(found) << found.error().message;
    ASSERT_EQ((*found)["total"], 1);
    // Proposed against revision 0, so accepting it made revision 1.
    EXPECT_EQ((*found)["records"][0]["revision"], 1);
    EXPECT_EQ((*found)["records"][0]["locallyEdited"], true);
    // The id was made up in this test, so there is no original to show.
    EXPECT_TRUE((*found)["records"][0]["originalAsset"].is_null());
}

TEST_F(InfrastructureProgram, ACorruptFileIsReportedAndKept)
{
    fs::path root = m_program.invoke("library_info").json()["root"].get<std::string>();
    fs::path file = root / "Wind" / ".pellam" / "nightly" / "infrastructure-revisions.json";
    // The text ends inside an array, so the parser fails at a position that it can report.
    quillon_lib::library::testing::write_file(file, "{\"changes\":[");
    auto listed = m_program.invoke("infrastructure_revisions", { { "project", m_project } });
    EXPECT_EQ(listed.status, 400);
    EXPECT_NE(listed.body.find("line 1 column"), std::string::npos) << listed.body;
    // No proposal has the id x, yet the answer is the file's error: the file has to be read before
    // the id can be looked up.
    auto reviewed = m_program.invoke(
        "review_infrastructure_change", { { "project", m_project }, { "id", "x" }, { "accept", false } });
    EXPECT_EQ(reviewed.body, listed.body);
    infrastructure::Asset asset = *infrastructure::original("jrc-hydro:H1");
    asset.status = "Closed";
    // The tool's side must refuse too, since writing a fresh file here would lose the damaged one.
    EXPECT_FALSE(infrastructure::call(m_app, m_project, asset, 0, "reason", "s"));
    EXPECT_EQ(quillon_lib::library::testing::read_file(file), "{\"changes\":[");

    auto unknown = m_program.invoke("infrastructure_revisions", { { "project", "no-such-project" } });
    EXPECT_EQ(unknown.status, 400);
    EXPECT_EQ(unknown.body, "Unknown project");
}
