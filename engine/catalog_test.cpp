/*
 * Holds the sample workspace to exact counts, ids, lengths and texts, so an edit to its JSON must
 * be matched here. One test follows the references between citations, deliverables and sources,
 * another writes the records back and compares them with the raw text, and the last checks that
 * threads share one object. The tests reach the records through CATALOG, so the first access in
 * the process does the parse and later ones reuse it.
 */
#include "engine/catalog.h"
#include "engine/record_writer.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace json = ampora::json;
using namespace quillon_engine;

TEST(EngineCatalog, HoldsTheSampleWorkspaceInOrder)
{
    const Catalog& catalog = *CATALOG;
    ASSERT_EQ(catalog.projects.size(), 4u);
    ASSERT_EQ(catalog.items.size(), 40u);
    ASSERT_EQ(catalog.citations.size(), 14u);

    const char* projects[] = { "estuary", "grid", "housing", "transit" };
    const char* suffixes[] = { "-s1", "-s2", "-s3", "-s4", "-s5", "-c1", "-c2", "-c3", "-d1", "-d2" };
    const char* kinds[]
        = { "source", "source", "source", "source", "source", "chat", "chat", "chat", "deliverable", "deliverable" };
    // Items lie in blocks of ten per project, in suffix order. With p = 2 and i = 5 the index is
    // 25, which must be "housing-c1", a chat.
    for (size_t p = 0; p < 4; ++p) {
        EXPECT_EQ(catalog.projects[p].id, projects[p]);
        for (size_t i = 0; i < 10; ++i) {
            const Item& item = catalog.items[p * 10 + i];
            EXPECT_EQ(item.id, std::string(projects[p]) + suffixes[i]);
            EXPECT_EQ(item.project, projects[p]);
            EXPECT_EQ(kind_text(item.detail), kinds[i]) << item.id;
        }
    }
    // Numbers are padded to two digits: i = 8 gives "citation-09" and i = 9 gives "citation-10".
    for (size_t i = 0; i < 14; ++i)
        EXPECT_EQ(catalog.citations[i].id, (i < 9 ? "citation-0" : "citation-") + std::to_string(i + 1));

    EXPECT_EQ(catalog.items[0].body,
        "Field survey of three tidal reaches. Salinity was highest at the eastern inlet; two upstream gauges showed a "
        "slower tidal response.");
    EXPECT_EQ(catalog.items[15].body, "Compare winter peaks on the two industrial feeders.");
    EXPECT_EQ(catalog.citations[0].excerpt,
        "At equal tide height, the two upstream gauges peaked later than the inlet gauge.");
}

TEST(EngineCatalog, ReferencesAndTextsHoldTogether)
{
    const Catalog& catalog = *CATALOG;
    std::map<std::string, const Item*> by_id;
    for (auto& item : catalog.items) {
        // emplace reports false for an id already present, so this line also proves that ids are
        // unique across projects.
        EXPECT_TRUE(by_id.emplace(item.id, &item).second) << item.id;
        EXPECT_GE(item.body.size(), 47u) << item.id;
        EXPECT_LE(item.body.size(), 131u) << item.id;
    }
    // The contains check must come first: operator[] on an unknown id would insert a null pointer,
    // which the kind lookup would then dereference.
    auto is_source
        = [&](const std::string& id) { return by_id.contains(id) && kind_text(by_id[id]->detail) == "source"; };
    for (auto& item : catalog.items) {
        if (auto* deliverable = std::get_if<Deliverable>(&item.detail)) {
            for (auto& source : deliverable->sources)
                EXPECT_TRUE(is_source(source)) << item.id << " draws on " << source;
        }
    }
    for (auto& citation : catalog.citations) {
        EXPECT_TRUE(is_source(citation.source)) << citation.id;
        // An assertion rather than an expectation, because the next check dereferences the pointer
        // found under this id.
        ASSERT_TRUE(by_id.contains(citation.used_in)) << citation.id;
        EXPECT_NE(kind_text(by_id[citation.used_in]->detail), "source") << citation.id;
        EXPECT_GE(citation.excerpt.size(), 45u) << citation.id;
        EXPECT_LE(citation.excerpt.size(), 102u) << citation.id;
    }
}

TEST(EngineCatalog, WritesBackWhatItsTextSays)
{
    std::string_view text = sample_workspace_text();
    EXPECT_EQ(text.size(), 17425u);
    EXPECT_TRUE(text.ends_with("}\n"));
    auto parsed = json::read(text);
    ASSERT_TRUE(parsed);
    // Two-space indentation, as the text is kept.
    EXPECT_EQ(parsed->dump(2) + "\n", text);

    json::Value written = write_catalog(*CATALOG);
    EXPECT_TRUE(json::equal(written, *parsed));
    EXPECT_TRUE(json::write(written).starts_with(
        R"({"projects":[{"id":"estuary","name":"Estuary restoration","color":"green"},)"));
    const json::Value& chat = written["items"][5];
    // Item 5 is the first chat, "estuary-c1". Its keys show that a chat is written without source
    // members and with its kind last.
    std::vector<std::string> keys;
    for (auto& [key, value] : chat.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string> { "id", "project", "title", "body", "kind" }));
}

TEST(EngineCatalog, EveryThreadSeesTheOneParsedValue)
{
    std::vector<const Catalog*> seen(8);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it. Each thread writes its
    // own element, so the vector needs no lock.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = &*CATALOG; });
    for (auto& thread : threads)
        thread.join();
    for (auto* catalog : seen)
        EXPECT_EQ(catalog, &*CATALOG);
}
