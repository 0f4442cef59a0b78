/*
 * Checks which installed plugins add skill roots for a project, and under which names their skills
 * appear. The fixture lays out a project, a configuration folder and a managed folder in a
 * temporary place, so the machine's own settings play no part. Most tests write settings, install
 * records or manifests there, run extend and then discover, and compare the resulting
 * "plugin:skill" names. The version choice is checked on plain strings, without files.
 */
#include "agent/project/local_skills/plugins.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace quillon_lib::library::local_skills::plugins {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

class PluginRoots : public ::testing::Test {
protected:
    fs::path project() const { return m_temp.path() / "Project"; }
    fs::path config() const { return m_temp.path() / "config"; }
    fs::path managed() const { return m_temp.path() / "managed"; }
    fs::path cache(std::string_view version = "1.0.0") const
    {
        return config() / "plugins" / "cache" / "market" / "plug" / std::string(version);
    }

    // A Claude Code plugin "plug@market" installed for the user, with one skill folder.
    void install_claude(std::string_view records = "")
    {
        // Custom records replace the default one, but the draw skill is still written to the 1.0.0
        // folder whatever they say.
        std::string listed = records.empty()
            ? R"([{"scope":"user","version":"1.0.0","installPath":")" + cache().string() + R"("}])"
            : std::string(records);
        write_file(config() / "plugins" / "installed_plugins.json",
            R"({"version":2,"plugins":{"plug@market":)" + listed + "}}");
        write_file(cache() / "skills" / "draw" / "SKILL.md", "body");
    }

    std::vector<std::string> listed(Provider provider)
    {
        std::vector<Root> found;
        extend(found, provider, project(), config(), managed());
        std::vector<std::string> names;
        for (const auto& skill : discover(found))
            names.push_back(skill.name);
        return names;
    }

    testing::TempFolder m_temp;
};

TEST_F(PluginRoots, ClaudeSettingsLayerInOrder)
{
    install_claude();
    const std::vector<std::string> shown = { "plug:draw" };
    struct Case {
        const char* user;
        const char* local;
        const char* managed_file;
        std::vector<std::string> expected;
    };
    // Local settings override the user's, and managed ones override a user's false. The string
    // "true" does not enable a plugin. A local file that is not JSON, or whose enabledPlugins is
    // not an object, removes the plugin even though the user enabled it; a local file whose top
    // level is an array is passed over, and the user's choice stands.
    const Case cases[] = {
        { R"({"enabledPlugins":{"plug@market":true}})", nullptr, nullptr, shown },
        { R"({"enabledPlugins":{"plug@market":true}})", R"({"enabledPlugins":{"plug@market":false}})", nullptr, {} },
        { R"({"enabledPlugins":{"plug@market":false}})", nullptr, R"({"enabledPlugins":{"plug@market":true}})", shown },
        { R"({"enabledPlugins":{"plug@market":"true"}})", nullptr, nullptr, {} },
        { R"({"enabledPlugins":{"plug@market":true}})", "not json", nullptr, {} },
        { R"({"enabledPlugins":{"plug@market":true}})", R"({"enabledPlugins":[]})", nullptr, {} },
        { R"({"enabledPlugins":{"plug@market":true}})", R"([1])", nullptr, shown },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            std::string(c.user) + " | " + (c.local ? c.local : "-") + " | " + (c.managed_file ? c.managed_file : "-"));
        // The project and managed files of the previous case would otherwise still apply. The
        // installed plugin lies under the configuration folder and survives.
        fs::remove_all(project());
        fs::remove_all(managed());
        write_file(config() / "settings.json", c.user);
        if (c.local)
            write_file(project() / ".claude" / "settings.local.json", c.local);
        if (c.managed_file)
            write_file(managed() / "managed-settings.d" / "10-plugins.json", c.managed_file);
        fs::create_directories(project());
        EXPECT_EQ(listed(Provider::Claude), c.expected);
    }
}

TEST_F(PluginRoots, ClaudeInstallRecordsChooseTheFolder)
{
    write_file(config() / "settings.json", R"({"enabledPlugins":{"plug@market":true}})");
    fs::create_directories(project());
    // Version 2.0.0 holds local-only while 1.0.0 holds draw, so the listed name shows which folder
    // was chosen.
    write_file(cache("2.0.0") / "skills" / "local-only" / "SKILL.md", "body");
    fs::create_symlink(cache("2.0.0"), m_temp.path() / "link-to-cache");
    write_file(m_temp.path() / "elsewhere" / "skills" / "stray" / "SKILL.md", "body");
    auto record = [](std::string scope, std::string version, fs::path path, std::string project_path = "") {
        std::string text
            = R"({"scope":")" + scope + R"(","version":")" + version + R"(","installPath":")" + path.string() + "\"";
        if (!project_path.empty())
            text += R"(,"projectPath":")" + project_path + "\"";
        return text + "}";
    };
    struct Case {
        std::string records;
        std::vector<std::string> expected;
    };
    // A local record for this project beats the user's, but one for /other is ignored. A link from
    // outside is accepted when it resolves into the plugin cache; a real folder elsewhere is not.
    // A version containing "../" adds nothing, even with a good installPath.
    const Case cases[] = {
        { "[" + record("user", "1.0.0", cache()) + "," + record("local", "2.0.0", cache("2.0.0"), project().string())
                + "]",
            { "plug:local-only" } },
        { "[" + record("user", "1.0.0", cache()) + "," + record("local", "2.0.0", cache("2.0.0"), "/other") + "]",
            { "plug:draw" } },
        { "[" + record("user", "2.0.0", m_temp.path() / "link-to-cache") + "]", { "plug:local-only" } },
        { "[" + record("user", "1.0.0", m_temp.path() / "elsewhere") + "]", {} },
        { "[" + record("user", "../1.0.0", cache()) + "]", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        install_claude(c.records);
        EXPECT_EQ(listed(Provider::Claude), c.expected);
    }
    // The record itself is good; the file's version number 1 in place of 2 is enough to drop it.
    write_file(config() / "plugins" / "installed_plugins.json",
        R"({"version":1,"plugins":{"plug@market":[)" + record("user", "1.0.0", cache()) + "]}}");
    EXPECT_TRUE(listed(Provider::Claude).empty());
}

TEST_F(PluginRoots, ClaudePluginFolderThatIsItselfOneSkill)
{
    write_file(config() / "settings.json", R"({"enabledPlugins":{"plug@market":true}})");
    fs::create_directories(project());
    install_claude();
    fs::remove_all(cache() / "skills");
    write_file(cache() / "SKILL.md", "---\nname: whole\n---\nbody");
    std::vector<Root> found;
    extend(found, Provider::Claude, project(), config(), managed());
    ASSERT_EQ(found.size(), 1u);
    // The root carries the plugin's name, while the listing below takes "whole" from the front
    // matter and puts the plugin's name before it.
    EXPECT_EQ(found[0].single_skill, "plug");
    EXPECT_EQ(found[0].id.size(), std::string("Claude-plugin-").size() + 43);
    EXPECT_EQ(found[0].label, "Claude plugin \u00B7 plug@market 1.0.0 \u00B7 ");
    EXPECT_EQ(listed(Provider::Claude), std::vector<std::string> { "plug:whole" });
}

TEST_F(PluginRoots, ManifestSkillEntriesStayInsideThePlugin)
{
    write_file(config() / "settings.json", R"({"enabledPlugins":{"plug@market":true}})");
    fs::create_directories(project());
    install_claude();
    write_file(cache() / "extra" / "more" / "SKILL.md", "body");
    write_file(m_temp.path() / "config" / "plugins" / "cache" / "market" / "escape" / "SKILL.md", "body");
    // From the 1.0.0 folder, "../../escape" leads to market/escape, which exists, so it is left
    // out for leaving the plugin and not for being missing. The absolute path and the number are
    // dropped without spoiling "./extra". The default skills folder still counts, after the
    // manifest's entries, and the manifest's name replaces "plug" as the prefix.
    write_file(cache() / ".claude-plugin" / "plugin.json",
        R"({"name":"renamed","skills":["./extra","../../escape","/etc",7]})");
    EXPECT_EQ(listed(Provider::Claude), (std::vector<std::string> { "renamed:more", "renamed:draw" }));
}

TEST(CodexVersionChoice, PrefersLocalThenTheGreatestVersion)
{
    struct Case {
        std::vector<std::string> candidates;
        std::string chosen;
    };
    // Candidates are in byte order, as chosen_version expects. 1.10.0 beats 1.2.0 because 10 is
    // greater than 2 as a number. "nightly" is no version, so it is compared by bytes and wins, as
    // "n" sorts after "1". "local" is returned before any comparison. 1.0.0 beats its own rc.1,
    // which bytes alone would have put higher.
    const Case cases[] = {
        { { "1.10.0", "1.2.0" }, "1.10.0" },
        { { "1.10.0", "1.2.0", "nightly" }, "nightly" },
        { { "1.10.0", "local", "nightly" }, "local" },
        { { "0.9.0" }, "0.9.0" },
        { { "1.0.0", "1.0.0-rc.1" }, "1.0.0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(chosen_version(c.candidates), c.chosen);
}

class CodexPlugins : public PluginRoots {
protected:
    void SetUp() override
    {
        fs::create_directories(project());
        write_file(cache() / ".codex-plugin" / "plugin.json", R"({"name":"plug"})");
        write_file(cache() / "skills" / "draw" / "SKILL.md", "body");
    }
    // The extra text follows the plugin's table, so a bare key in it belongs to that plugin until
    // a new table header begins.
    void user_config(std::string extra = "")
    {
        write_file(config() / "config.toml", "[plugins.\"plug@market\"]\nenabled = true\n" + extra);
    }
};

TEST_F(CodexPlugins, ConfigurationDecidesWhichPluginsCount)
{
    struct Case {
        std::string user;
        const char* project_file;
        std::vector<std::string> expected;
    };
    std::string trusted = "[projects.\"" + project().string() + "\"]\ntrust_level = \"trusted\"\n";
    // A plugins feature that is off, or of the wrong type, removes the plugin, and so does a
    // remote_plugin_id. The project's file can switch the plugin off only when the user's file
    // trusts that project; once trusted, a file that does not parse also leaves no plugins.
    const Case cases[] = {
        { "", nullptr, { "plug:draw" } },
        { "[features]\nplugins = false\n", nullptr, {} },
        { "[features]\nplugins = \"no\"\n", nullptr, {} },
        { "remote_plugin_id = \"r1\"\n", nullptr, {} },
        { "", "[plugins.\"plug@market\"]\nenabled = false\n", { "plug:draw" } },
        { trusted, "[plugins.\"plug@market\"]\nenabled = false\n", {} },
        { trusted, "not toml = = =", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        fs::remove_all(project() / ".codex");
        user_config(c.user);
        if (c.project_file)
            write_file(project() / ".codex" / "config.toml", c.project_file);
        EXPECT_EQ(listed(Provider::Codex), c.expected);
    }
}

TEST_F(CodexPlugins, ManifestAndRemoteInstallRules)
{
    user_config();
    // For Codex a manifest name that differs from the key's drops the plugin, whereas a Claude
    // Code plugin is merely listed under the new name.
    write_file(cache() / ".codex-plugin" / "plugin.json", R"({"name":"other"})");
    EXPECT_TRUE(listed(Provider::Codex).empty());

    fs::remove(cache() / ".codex-plugin" / "plugin.json");
    write_file(cache() / "plugin.json",
        R"({"$schema":"https://agent-plugins.org/schemas/1.0.0/plugin.schema.json","name":"plug"})");
    EXPECT_EQ(listed(Provider::Codex), std::vector<std::string> { "plug:draw" });

    // An empty object is enough: with this file present, the plugin listed a moment ago
    // disappears.
    write_file(cache() / ".codex-remote-plugin-install.json", "{}");
    EXPECT_TRUE(listed(Provider::Codex).empty());
}

}
}
