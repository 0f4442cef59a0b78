// The grouped item's key map and its verified cache.
#include "app/credentials/key_group.h"

#include "app/accepted_key.h"
#include "platform/text/utf8.h"

#include <algorithm>

namespace quillon_lib::credentials::shared {

using ampora::fail;

// Edit hands this mask to the group write together with the serialised text, and Cache::read
// recomputes it from the parsed text to check the two still agree.
uint16_t Keys::mask() const
{
    uint16_t mask = 0;
    for (Provider provider : all_providers) {
        if (has(provider))
            mask |= bit_of(provider);
    }
    return mask;
}

// Copies go through copy_of for one provider at a time, so an absent key stays absent and the
// result shares nothing with the source map.
Keys Keys::copy() const
{
    Keys copy;
    for (Provider provider : all_providers)
        copy.set(provider, copy_of(provider));
    return copy;
}

std::optional<Secret> Keys::copy_of(Provider provider) const
{
    if (const Secret* key = get(provider))
        return key->copy();
    return std::nullopt;
}

Secret serialise(const Keys& keys)
{
    // Sized first, so the text never moves (a move would leave an unwiped copy behind).
    size_t size = 2;
    // The 6 covers four quotes, the colon and a comma. The first member has no comma, so a
    // non-empty map reserves one byte too many. For a six-letter name and the key a"b the sum is 2
    // + 6 + 6 + 3 + 1 = 18, and 17 bytes are written.
    for (Provider provider : all_providers) {
        if (const Secret* key = keys.get(provider)) {
            size += json_name(provider).size() + 6 + key->size();
            // An escaped character takes two bytes in the output, so it is counted once more here.
            // This test must match the one in the writing loop below, or the reserve falls short.
            size += std::count_if(key->view().begin(), key->view().end(), [](char c) { return c == '"' || c == '\\'; });
        }
    }
    Secret data;
    data.reserve(size);
    data.push_back('{');
    bool first = true;
    for (Provider provider : all_providers) {
        const Secret* key = keys.get(provider);
        if (!key)
            continue;
        if (!first)
            data.push_back(',');
        first = false;
        data.push_back('"');
        data.append(json_name(provider));
        data.append("\":\"");
        // Accepted key text is printable ASCII; only the quote and the backslash need escaping.
        for (char c : key->view()) {
            if (c == '"' || c == '\\')
                data.push_back('\\');
            data.push_back(c);
        }
        data.push_back('"');
    }
    data.push_back('}');
    return data;
}

namespace {

// A reader for exactly one JSON object of string members, decoding into wiped memory.
class KeyDataReader {
public:
    explicit KeyDataReader(std::string_view text)
        : m_text(text)
    {
    }

    // Accepts one flat object. Nested values, numbers and null fail because string() insists on an
    // opening quote, and a trailing comma fails for the same reason: after it, string() meets the
    // closing brace.
    std::optional<Keys> read()
    {
        Keys keys;
        skip_space();
        if (!take('{'))
            return std::nullopt;
        skip_space();
        if (take('}'))
            return finish(std::move(keys));
        while (true) {
            Secret name;
            if (!string(name))
                return std::nullopt;
            auto provider = provider_named(name.view());
            if (!provider || keys.has(*provider))
                return std::nullopt;
            skip_space();
            if (!take(':'))
                return std::nullopt;
            skip_space();
            Secret value;
            if (!string(value))
                return std::nullopt;
            keys.set(*provider, std::move(value));
            skip_space();
            if (take('}'))
                return finish(std::move(keys));
            if (!take(','))
                return std::nullopt;
            skip_space();
        }
    }

private:
    // Whitespace may follow the closing brace; other trailing text makes the whole parse fail.
    std::optional<Keys> finish(Keys keys)
    {
        skip_space();
        if (m_position != m_text.size())
            return std::nullopt;
        return keys;
    }

    void skip_space()
    {
        while (m_position < m_text.size()
            && (m_text[m_position] == ' ' || m_text[m_position] == '\t' || m_text[m_position] == '\n'
                || m_text[m_position] == '\r'))
            ++m_position;
    }

    // Moves forward on a match and otherwise leaves the position alone, so a caller can try one
    // character and then another.
    bool take(char c)
    {
        if (m_position < m_text.size() && m_text[m_position] == c) {
            ++m_position;
            return true;
        }
        return false;
    }

    std::optional<unsigned> hex4()
    {
        // The subtraction cannot wrap, since m_position never passes the end of the text.
        if (m_text.size() - m_position < 4)
            return std::nullopt;
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            char c = m_text[m_position++];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= unsigned(c - 'A' + 10);
            else
                return std::nullopt;
        }
        return value;
    }

    // Expects a code point up to 0x10FFFF that is not a surrogate; escape() rules those out first.
    // For example 0xE9 takes the two-byte branch: 0xC0 | 3 gives C3, and 0x80 | 0x29 gives A9.
    static void put_utf8(Secret& out, char32_t code)
    {
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    // Called with the backslash already consumed. A false result abandons the whole parse, so the
    // position and the partly filled output need no restoring.
    bool escape(Secret& out)
    {
        if (m_position >= m_text.size())
            return false;
        char c = m_text[m_position++];
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out.push_back(c);
            return true;
        case 'b':
            out.push_back('\b');
            return true;
        case 'f':
            out.push_back('\f');
            return true;
        case 'n':
            out.push_back('\n');
            return true;
        case 'r':
            out.push_back('\r');
            return true;
        case 't':
            out.push_back('\t');
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        auto unit = hex4();
        if (!unit)
            return false;
        char32_t code = *unit;
        // A low surrogate is valid only as the second half of a pair, which is consumed further
        // down, so one met here stands alone.
        if (code >= 0xDC00 && code <= 0xDFFF)
            return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (!take('\\') || !take('u'))
                return false;
            auto low = hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF)
                return false;
            // Each half carries ten bits. For D83D DE00 the high half gives 0x3D << 10 = 0xF400
            // and the low half 0x200, so the sum is 0x10000 + 0xF400 + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
        }
        put_utf8(out, code);
        return true;
    }

    bool string(Secret& out)
    {
        if (!take('"'))
            return false;
        while (m_position < m_text.size()) {
            char c = m_text[m_position++];
            if (c == '"')
                return true;
            // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed
            // and would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c == '\\') {
                if (!escape(out))
                    return false;
                continue;
            }
            out.push_back(c);
        }
        // The text ended before the closing quote.
        return false;
    }

    // A view, not a copy: the text must outlive the reader.
    std::string_view m_text;
    size_t m_position = 0;
};

// Whether the cache may answer for the item in this state at `now`.
bool cache_current(const Cache::Slot& slot, const GroupPresent& status, Instant now)
{
    // An item without a stamp is never answered from memory, because nothing would show that it
    // had changed. An entry whose expiry equals `now` has already lapsed.
    return slot && status.stamp && slot->mask == status.mask && slot->stamp == status.stamp && slot->expiry > now;
}

bool same_status(const std::optional<GroupPresent>& a, const std::optional<GroupPresent>& b) { return a == b; }

// Nothing lets a caller fill the cache without receiving another copy of the keys.
enum class Want { Map, Nothing };

// Reads the item unless the cache is current, and keeps what it read when the item's stamp held
// still meanwhile. Answers the map when asked for it.
Result<std::optional<Keys>> use(
    Cache::Slot& slot, const mac_keychain::Group& group, const GroupPresent& status, Instant now, Want want)
{
    if (cache_current(slot, status, now)) {
        // A copy is returned so that a caller such as edit can change its map without touching the
        // cached one.
        if (want == Want::Map)
            return slot->keys.copy();
        return std::optional<Keys>();
    }
    // Dropped before the read, so a failed read leaves no outdated entry behind.
    slot.reset();
    Keys keys = TRY(Cache::read(group, status.mask));
    if (status.stamp) {
        // The keys are tied to the stamp by asking for it again after the read. If the item
        // changed or vanished in between, the keys are still returned but not kept; if the query
        // itself fails, the whole call fails.
        auto again = TRY(group.info());
        // The window runs from `now`, which was taken before the read, so time spent waiting for
        // the read counts against it.
        if (again && again->mask == status.mask && again->stamp == status.stamp)
            slot = Cache { now + authorization_window, keys.copy(), status.mask, status.stamp };
    }
    if (want == Want::Map)
        return std::optional<Keys>(std::move(keys));
    return std::optional<Keys>();
}

constexpr std::string_view unlock_store = "Unlock the system credential store and try again.";

enum class Step { Write, Done };

// Adds single-item keys for providers the group lacks; a key already grouped wins over the single
// item. One failure ends the whole gathering, and edit then returns before writing, so a partly
// filled map is never stored.
Result<Step> gather(
    Keys& keys, const mac_keychain::Items& items, const Gathering& gathering, const ampora::Clock& clock)
{
    bool added = false;
    for (Provider provider : all_providers) {
        if (keys.has(provider))
            continue;
        // No answer is kept apart from "not present": treating it as absent would silently leave
        // that key out of the group.
        auto presence = mac_keychain::presence(items, provider);
        if (!presence.answered)
            return fail(std::string(unlock_store));
        if (!presence.present)
            continue;
        Instant now = clock.steady_now();
        auto stamp = mac_keychain::stamp(items, provider);
        std::optional<Secret> key;
        // A remembered key is used while its record is unexpired and carries the item's present
        // stamp. With no stamp to compare, the item itself is read.
        if (stamp) {
            for (auto& record : gathering.authorized) {
                if (record.provider == provider && record.stamp == *stamp && record.expiry > now) {
                    key = record.key.copy();
                    break;
                }
            }
        }
        if (!key) {
            auto read = mac_keychain::read_single(items, provider);
            if (!read)
                return fail(mac_keychain::store_error(read.error()));
            key = std::move(*read);
        }
        if (!accepted_key_text(key->view()))
            return fail(
                "Replace the invalid " + std::string(variable_name(provider)) + " credential before grouping keys.");
        keys.set(provider, std::move(key));
        added = true;
    }
    // Done when the map gained nothing, which spares edit a pointless write.
    return added ? Step::Write : Step::Done;
}

// Changes the map in memory and says whether the group must be written. The caller does the
// writing, after checking that the group is still the one it read.
Result<Step> apply(Keys& keys, const mac_keychain::Items& items, const Edit& edit, const ampora::Clock& clock)
{
    if (auto* saving = std::get_if<Saving>(&edit)) {
        keys.set(saving->provider, saving->key.copy());
        return Step::Write;
    }
    if (auto* removal = std::get_if<Removal>(&edit)) {
        // The single item goes first; if its removal fails, the error returns before the map or
        // the group is changed.
        TRY(mac_keychain::remove(items, removal->provider));
        keys.set(removal->provider, std::nullopt);
        return Step::Write;
    }
    if (auto* adoption = std::get_if<Adoption>(&edit)) {
        // An adoption that no longer applies is not an error. If the group already has the
        // provider, or the single item is gone or has another stamp, the offered key is dropped
        // and edit succeeds without writing.
        if (keys.has(adoption->provider))
            return Step::Done;
        auto current = mac_keychain::stamp(items, adoption->provider);
        if (!current || *current != adoption->stamp)
            return Step::Done;
        keys.set(adoption->provider, adoption->key.copy());
        return Step::Write;
    }
    return gather(keys, items, std::get<Gathering>(edit), clock);
}

}

std::optional<Keys> parse(std::string_view data)
{
    // Checked up front because the reader copies raw bytes above 0x7F into the keys without
    // looking at them.
    if (!ampora::utf8::valid(data))
        return std::nullopt;
    return KeyDataReader(data).read();
}

Result<Keys> Cache::read(const mac_keychain::Group& group, uint16_t expected_mask)
{
    Secret data = TRY(group.read());
    auto keys = parse(data.view());
    if (!keys)
        return fail("Cannot read the grouped provider keys.");
    // The mask comes from an earlier info() call, so a difference here can mean the item was
    // rewritten between that call and the read.
    bool valid = keys->mask() == expected_mask;
    for (Provider provider : all_providers) {
        if (const Secret* key = keys->get(provider); key && !accepted_key_text(key->view()))
            valid = false;
    }
    if (!valid)
        return fail("The provider key group changed or is invalid. Try again.");
    return std::move(*keys);
}

Result<std::optional<Secret>> Cache::lookup(
    Slot& slot, const mac_keychain::Group& group, Provider provider, const ampora::Clock& clock)
{
    // Not passed through TRY, because the slot must be emptied before the error is returned.
    auto status = group.info();
    if (!status) {
        slot.reset();
        return std::unexpected(status.error());
    }
    // A missing item or a clear bit is a successful empty answer, given from the status alone
    // without reading the keys.
    if (!*status || !((*status)->mask & bit_of(provider)))
        return std::optional<Secret>();

    auto keys = TRY(use(slot, group, **status, clock.steady_now(), Want::Map));
    return keys->copy_of(provider);
}

Result<Keys> Cache::use_keys(Slot& slot, const mac_keychain::Group& group, const GroupPresent& status, Instant now)
{
    auto keys = TRY(use(slot, group, status, now, Want::Map));
    // Want::Map makes use() return a filled optional on success, so the dereference is sound.
    return std::move(*keys);
}

Result<void> Cache::fill(Slot& slot, const mac_keychain::Group& group, const GroupPresent& status, Instant now)
{
    TRY(use(slot, group, status, now, Want::Nothing));
    return {};
}

// Reads the map, changes it, checks that the group kept its status, then writes. Without a grouped
// item the edit starts from an empty map.
Result<void> Cache::edit(Slot& slot, const mac_keychain::Items& items, const Edit& edit, const ampora::Clock& clock)
{
    mac_keychain::Group group(items);
    auto first = TRY(group.info());
    Keys keys;
    if (first)
        keys = TRY(use_keys(slot, group, *first, clock.steady_now()));

    if (TRY(apply(keys, items, edit, clock)) == Step::Done)
        return {};

    // Applying the edit may read other items and take time, so the status is compared again just
    // before writing. A group that appeared, vanished or changed since the first look gives a
    // Stale error instead of being overwritten.
    auto second = TRY(group.info());
    if (!same_status(first, second))
        return fail("The provider keys changed. Try again.", ampora::ErrorKind::Stale);
    Secret data = serialise(keys);
    // Emptied before the write and whatever its outcome, so the next use reads the item again
    // instead of serving the keys from before the edit.
    slot.reset();
    return group.write(keys.mask(), data);
}

}
