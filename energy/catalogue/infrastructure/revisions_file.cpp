// The revisions file's JSON form and its one-pass filling of `before`.
#include "energy/catalogue/infrastructure/revisions_file.h"

#include "energy/catalogue/infrastructure/edition.h"

#include <utility>

namespace quillon_lib::library::infrastructure {

namespace json = ampora::json;
namespace record = ampora::json::record;

namespace {

// Turns the revisions file into Revisions and back. Reading goes from the JSON text through
// read_revisions and read_change, after which fill_before supplies earlier records that the file
// leaves out. Writing builds the whole text first, checks its size and then replaces the file. The
// field names and their order in revisions_text are the stored format, so a change there must be
// matched in read_change.
record::Read<Change> read_change(const json::Value& value)
{
    Change change;
    // The names listed here are the required ones. `before` and `reviewedAt` are missing from the
    // list because a change may lack them.
    TRY(record::fields(value, "struct Change",
        { "id", "asset", "expected", "reason", "session", "proposedAt", "state" },
        [&](std::string_view key, const json::Value& member) -> record::Read<void> {
            if (key == "id")
                change.id = TRY(record::text(member, {}));
            else if (key == "asset")
                change.asset = TRY(read_asset(member));
            else if (key == "before" && !member.is_null())
                change.before = TRY(read_asset(member));
            else if (key == "reviewedAt")
                change.reviewedAt = TRY(record::optional_text(member, {}));
            else if (key == "expected")
                change.expected = TRY(record::u32(member, {}));
            else if (key == "reason")
                change.reason = TRY(record::text(member, {}));
            else if (key == "session")
                change.session = TRY(record::text(member, {}));
            else if (key == "proposedAt")
                change.proposedAt = TRY(record::text(member, {}));
            else if (key == "state")
                change.state = TRY(record::text(member, {}));
            // An unknown key ends here without an error. It has no place in Change, so the next
            // write leaves it out.
            return {};
        }));
    return change;
}

record::Read<Revisions> read_revisions(const json::Value& value)
{
    Revisions revisions;
    TRY(record::fields(value, "struct Revisions", { "changes" },
        [&](std::string_view key, const json::Value& member) -> record::Read<void> {
            if (key == "changes")
                revisions.changes = TRY(record::list<Change>(member, read_change));
            return {};
        }));
    return revisions;
}

// Each accepted change made revision expected + 1 of its id; a change without `before` takes the
// record its own `expected` revision was.
void fill_before(Revisions& revisions)
{
    // Maps an id and revision to the record that revision was. The pointers lead into `changes`,
    // which must not grow or shrink during the loop.
    std::map<std::pair<std::string, uint32_t>, const Asset*> made;
    for (Change& change : revisions.changes) {
        if (!change.before) {
            const Asset* base = nullptr;
            // Revision 0 is the edition's own record. For an id the editions lack, `base` stays
            // null and the change keeps no `before`.
            if (change.expected == 0) {
                base = original(change.asset.id);
            } else if (auto found = made.find({ change.asset.id, change.expected }); found != made.end()) {
                base = found->second;
            }
            if (base)
                change.before = *base;
        }
        // An accepted change with `expected` 0 is entered as revision 1, where a later change with
        // `expected` 1 finds it. This single pass therefore needs a base to stand earlier in the
        // list than the changes built on it. The limit check keeps the sum from wrapping to 0.
        if (change.state == state_accepted && change.expected < UINT32_MAX)
            made[{ change.asset.id, change.expected + 1 }] = &change.asset;
    }
}

}

ampora::Result<Revisions> parse_revisions(std::string_view text)
{
    Revisions revisions = TRY(record::parse<Revisions>(
        text, [](const json::Value& value, const record::Path&) { return read_revisions(value); }));
    fill_before(revisions);
    return revisions;
}

ampora::Result<Revisions> read(const files::Dir& nightly)
{
    // A project without a file has no changes yet, which is not an error.
    if (!TRY(nightly.exists(revisions_name)))
        return Revisions {};
    std::string text = TRY(nightly.bytes(revisions_name, revisions_limit));
    return parse_revisions(text);
}

std::string revisions_text(const Revisions& revisions)
{
    json::TextWriter out(json::Layout::Compact);
    out.begin_object();
    out.key("changes");
    out.begin_array();
    for (const Change& change : revisions.changes) {
        out.begin_object();
        out.key("id");
        out.string(change.id);
        out.key("asset");
        write(out, change.asset);
        // Absent optional fields are left out, not written as null, so reading a file and writing
        // it again gives the same text.
        if (change.before) {
            out.key("before");
            write(out, *change.before);
        }
        if (change.reviewedAt) {
            out.key("reviewedAt");
            out.string(*change.reviewedAt);
        }
        out.key("expected");
        out.unsigned_number(change.expected);
        out.key("reason");
        out.string(change.reason);
        out.key("session");
        out.string(change.session);
        out.key("proposedAt");
        out.string(change.proposedAt);
        out.key("state");
        out.string(change.state);
        out.end_object();
    }
    out.end_array();
    out.end_object();
    return out.take();
}

ampora::Result<void> write(const files::Dir& nightly, const Revisions& revisions)
{
    std::string text = revisions_text(revisions);
    // The limit is the one read uses, so a file too large to be read back is never written.
    // Exactly 16,777,216 bytes still pass.
    if (text.size() > revisions_limit)
        return ampora::fail("Inventory revision history exceeds 16 MiB.");
    return nightly.atomic(revisions_name, text);
}

}
