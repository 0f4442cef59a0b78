/*
 * Pins down the rules for pop-ups, navigation, closing and the workspace menu, mostly through
 * tables of inputs with the expected answer. The rule functions are pure, so these tests need no
 * window system; only the record lock test creates a Desktop. The label tests cover the names that
 * pop-up requests produce and that the shell later uses to recognise its windows. The menu tests
 * run the builder on the default menu and on a bare one.
 */
#include "app/panel_windows/window_rules.h"

#include "app/panel_windows/desktop.h"
#include "app/panel_windows/window_setup.h"

#include <gtest/gtest.h>

using namespace quillon_lib::panel_windows;

namespace {

// The address every custom-scheme request below is compared with. It has no port, and its scheme
// has no default one.
constexpr const char* main_url = "ampora://localhost/index.html";

}

TEST(PopupTarget, PaneAndReaderRequestsOfTheMainPagesOrigin)
{
    struct Case {
        const char* url;
        const char* label;
        const char* title;
    };
    // The accepted forms also cover a fragment, which is ignored, and a host in capitals. The
    // three reader rows spell one UUID in braces, as a URN and as bare digits, and expect the same
    // lower-case hyphenated label.
    for (auto c : { Case { "ampora://localhost/panel.html?canvas", "pane-canvas", "Data Canvas" },
             Case { "ampora://localhost/panel.html?item", "pane-item", "Preview" },
             Case { "ampora://localhost/panel.html?chat#top", "pane-chat", "Agent" },
             Case { "ampora://localhost/panel.html?reader={0F8FAD5B-D9CB-469F-A165-70867728950E}",
                 "reader-0f8fad5b-d9cb-469f-a165-70867728950e", "Preview" },
             Case { "ampora://localhost/panel.html?reader=urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e",
                 "reader-0f8fad5b-d9cb-469f-a165-70867728950e", "Preview" },
             Case { "ampora://LOCALHOST/panel.html?reader=0F8FAD5BD9CB469FA16570867728950E",
                 "reader-0f8fad5b-d9cb-469f-a165-70867728950e", "Preview" } }) {
        auto target = popup_target(c.url, main_url);
        ASSERT_TRUE(target) << c.url;
        EXPECT_EQ(target->label, c.label);
        EXPECT_EQ(target->title, c.title);
    }
}

TEST(PopupTarget, EverythingElseIsDenied)
{
    // Each address misses one condition or more: an extra parameter, a word in the wrong case,
    // another path, no query, a bad or empty UUID, another host, port or scheme, or no absolute
    // address with a host.
    for (auto url : { "ampora://localhost/panel.html?canvas&x=1", "ampora://localhost/panel.html?Canvas",
             "ampora://localhost/index.html?canvas", "ampora://localhost/panel.html",
             "ampora://localhost/panel.html?reader=abc", "ampora://localhost/panel.html?reader=",
             "ampora://elsewhere/panel.html?chat", "ampora://localhost:8080/panel.html?chat",
             "https://localhost/panel.html?chat", "about:blank", "panel.html?chat" })
        EXPECT_FALSE(popup_target(url, main_url)) << url;
    // Ports compare with the scheme's default filled in.
    EXPECT_TRUE(popup_target("http://127.0.0.1:80/panel.html?chat", "http://127.0.0.1/index.html"));
    // The main address has no port and counts as 80, so 81 is another origin although host and
    // scheme agree.
    EXPECT_FALSE(popup_target("http://127.0.0.1:81/panel.html?chat", "http://127.0.0.1/index.html"));
}

// Navigation is tied to the exact address a pop-up was opened with. A page of the same origin is
// refused like a foreign one.
TEST(NavigationGuard, OnlyTheOpeningAddressBlankAndPaneSourceDocuments)
{
    const char* opened = "ampora://localhost/panel.html?chat";
    EXPECT_TRUE(navigation_allowed(PopupKind::Pane, opened, opened));
    EXPECT_TRUE(navigation_allowed(PopupKind::Pane, opened, "about:blank"));
    EXPECT_TRUE(navigation_allowed(PopupKind::Pane, opened, "about:srcdoc"));
    // Embedded source documents are allowed in panes only; the reader differs from the pane in
    // this one address.
    EXPECT_FALSE(navigation_allowed(PopupKind::Reader, opened, "about:srcdoc"));
    EXPECT_TRUE(navigation_allowed(PopupKind::Reader, opened, "about:blank"));
    EXPECT_FALSE(navigation_allowed(PopupKind::Pane, opened, "ampora://localhost/index.html"));
    EXPECT_FALSE(navigation_allowed(PopupKind::Pane, opened, "https://example.com/"));
}

TEST(CloseRequest, Decisions)
{
    struct Case {
        const char* label;
        Workspace workspace;
        bool pane_open;
        CloseDecision decision;
    };
    // The rows follow the order of the decision: a pop-up docks in either state, a broken
    // workspace is combined first, and an open pane window holds back only the main window. That
    // is why "other" closes in the last row although a pane is open.
    for (auto c : { Case { "pane-chat", Workspace::Combined, false, CloseDecision::DockPopup },
             Case { "reader-anything", Workspace::Broken, true, CloseDecision::DockPopup },
             Case { "main", Workspace::Broken, false, CloseDecision::CombinePanels },
             Case { "main", Workspace::Combined, true, CloseDecision::CombinePanels },
             Case { "main", Workspace::Combined, false, CloseDecision::Close },
             Case { "other", Workspace::Combined, true, CloseDecision::Close } })
        EXPECT_EQ(decide_close(c.label, c.workspace, c.pane_open), c.decision) << c.label;
}

TEST(CloseRequest, ABusyRecordLockCountsAsCombined)
{
    Desktop desktop;
    {
        // The inner scope gives the lock back before the first question, because the workspace is
        // reported as broken only if the lock could be taken.
        std::lock_guard lock(desktop.record_mutex());
        // An empty frame is enough, since the presence of the record is what counts and not its
        // contents.
        desktop.record() = Frame {};
    }
    EXPECT_TRUE(desktop.try_is_broken());
    std::lock_guard held(desktop.record_mutex());
    EXPECT_FALSE(desktop.try_is_broken());
}

// Reader labels are judged by parsing what follows the prefix, so they may be written in forms
// that popup_target() itself does not produce.
TEST(ReaderLabels, AcceptEveryStandardUuidForm)
{
    EXPECT_TRUE(is_reader_label("reader-0f8fad5b-d9cb-469f-a165-70867728950e"));
    EXPECT_TRUE(is_reader_label("reader-{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    EXPECT_TRUE(is_reader_label("reader-0F8FAD5BD9CB469FA16570867728950E"));
    EXPECT_TRUE(is_reader_label("reader-urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e"));
    // The prefix alone is no reader label: the empty rest is not a UUID.
    EXPECT_FALSE(is_reader_label("reader-"));
    EXPECT_FALSE(is_reader_label("reader-abc"));
    EXPECT_FALSE(is_reader_label("pane-chat"));
    EXPECT_TRUE(is_panel_label("pane-visualization"));
    // Pane labels are matched with their case, unlike the hexadecimal digits of a UUID.
    EXPECT_FALSE(is_panel_label("pane-Chat"));
}

TEST(WorkspaceMenu, ZoomItemsInViewAndSettingsAndUpdatesInTheApplicationMenu)
{
    using ampora::shell::MenuEntry;
    auto menu = workspace_menu(ampora::shell::default_menu("Ampora"));
    std::vector<std::string> first;
    // Separators are written as "-", so one list comparison checks the texts, their order and the
    // position of the line.
    for (auto& entry : menu.front().children)
        first.push_back(entry.kind == MenuEntry::Kind::Separator ? "-" : entry.text);
    EXPECT_EQ(
        first, (std::vector<std::string> { "About Ampora", "Check for Updates…", "-", "Settings…", "Quit Ampora" }));
    // The positions follow from the list above: Settings is the fourth entry and the update check
    // the second. The ids matter because menu_chosen() acts on them and not on the visible text.
    EXPECT_EQ(menu.front().children[3].id, "energy-settings");
    EXPECT_EQ(menu.front().children[3].accelerator, "CmdOrCtrl+,");
    EXPECT_EQ(menu.front().children[1].id, "check-for-updates");

    auto view = std::ranges::find_if(menu, [](auto& entry) { return entry.text == "View"; });
    ASSERT_NE(view, menu.end());
    auto& items = view->children;
    // The size is checked before counting back from the end, as the index would wrap around on a
    // shorter list.
    ASSERT_GE(items.size(), 3u);
    // The zoom items are appended, so they are looked up from the end and the test does not depend
    // on what the default View menu already holds.
    EXPECT_EQ(items[items.size() - 3].id, "ui-larger");
    EXPECT_EQ(items[items.size() - 3].accelerator, "CmdOrCtrl+=");
    EXPECT_EQ(items[items.size() - 2].text, "Zoom Out");
    EXPECT_EQ(items.back().accelerator, "CmdOrCtrl+0");

    // A menu bar that starts with a plain item gets a View menu but no application-menu items.
    auto plain = workspace_menu({ MenuEntry::item("x", "X") });
    // The bar grows from one entry to two, and the new View menu holds just the three zoom items.
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[1].text, "View");
    EXPECT_EQ(plain[1].children.size(), 3u);
}
