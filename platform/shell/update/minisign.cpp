// Minisign verification with libsodium.
#include "platform/shell/update/minisign.h"

#include "platform/text/base64.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace ampora::update::minisign {

namespace {

constexpr std::string_view untrusted_label = "untrusted comment: ";
constexpr std::string_view trusted_label = "trusted comment: ";

bool sodium_ready()
{
    // sodium_init returns 0 on success, 1 when the library was already initialised and -1 on
    // failure, so both non-negative results count. The static makes one attempt per process and
    // keeps its outcome.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Splits at line feeds and drops one carriage return before each, so files with Windows line ends
// read the same. "a\r\nb\n" gives "a" and "b", without an empty last line. The views point into
// the given text, which must outlive them.
std::vector<std::string_view> lines_of(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Copies exactly N bytes without looking at the view's length, so callers must check the decoded
// size first.
template<size_t N>
void copy_into(std::array<unsigned char, N>& target, std::string_view bytes)
{
    std::memcpy(target.data(), bytes.data(), N);
}

}

Result<PublicKey> read_public_key(std::string_view file_text)
{
    auto lines = lines_of(file_text);
    if (lines.size() < 2 || !lines[0].starts_with(untrusted_label))
        return fail("The update key is not a minisign public key.");
    auto bytes = ampora::text::decode_base64(lines[1]);
    // The 42 bytes are a two-byte algorithm tag, the 8-byte key id and the 32-byte Ed25519 key,
    // hence the offsets 2 and 10 below.
    if (!bytes || bytes->size() != 42 || bytes->substr(0, 2) != "Ed")
        return fail("The update key is not a minisign public key.");
    PublicKey key;
    copy_into(key.key_id, std::string_view(*bytes).substr(2, 8));
    copy_into(key.key, std::string_view(*bytes).substr(10, 32));
    return key;
}

Result<Signature> read_signature(std::string_view file_text)
{
    auto lines = lines_of(file_text);
    if (lines.size() < 4 || !lines[0].starts_with(untrusted_label) || !lines[2].starts_with(trusted_label))
        return fail("The update signature is not a minisign signature.");
    auto bytes = ampora::text::decode_base64(lines[1]);
    auto global = ampora::text::decode_base64(lines[3]);
    // The signature line holds 2 + 8 + 64 = 74 bytes: tag, key id and signature. The global
    // signature has no tag or id, just its 64 bytes.
    if (!bytes || bytes->size() != 74 || !global || global->size() != 64)
        return fail("The update signature is not a minisign signature.");
    Signature signature;
    std::string_view algorithm = std::string_view(*bytes).substr(0, 2);
    // The tags differ only in the case of the second letter, so the comparison must stay
    // case-sensitive.
    if (algorithm == "ED")
        signature.form = Form::Prehashed;
    else if (algorithm == "Ed")
        signature.form = Form::Legacy;
    else
        return fail("The update signature uses an algorithm this program does not know.");
    copy_into(signature.key_id, std::string_view(*bytes).substr(2, 8));
    copy_into(signature.signature, std::string_view(*bytes).substr(10, 64));
    signature.trusted_comment = std::string(lines[2].substr(trusted_label.size()));
    copy_into(signature.global_signature, *global);
    return signature;
}

Result<void> verify(const PublicKey& key, const Signature& signature, std::string_view data)
{
    if (!sodium_ready())
        return fail("The signature check could not start its cryptography library.");
    // The id only picks the clearer message for a wrong key. It proves nothing by itself: a
    // signature that merely carries the same id fails the check further down.
    if (key.key_id != signature.key_id)
        return fail("The update was signed with another key than this build's update key.");

    // Declared outside the branch because message may point into it until the signature has been
    // checked.
    std::string digest;
    std::string_view message = data;
    if (signature.form == Form::Prehashed) {
        // The maximum is 64 bytes, which makes this the BLAKE2b-512 digest the pre-hashed form
        // signs.
        digest.resize(crypto_generichash_BYTES_MAX);
        crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), digest.size(),
            reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
        message = digest;
    }
    if (crypto_sign_verify_detached(signature.signature.data(), reinterpret_cast<const unsigned char*>(message.data()),
            message.size(), key.key.data())
        != 0)
        return fail("The update package does not match its signature.");

    // The second signature covers the 64 raw signature bytes and then the comment without its
    // label, which ties the comment to this package. For "version:0.3.0" that is 64 + 13 = 77
    // bytes.
    std::string signed_comment(reinterpret_cast<const char*>(signature.signature.data()), signature.signature.size());
    signed_comment += signature.trusted_comment;
    if (crypto_sign_verify_detached(signature.global_signature.data(),
            reinterpret_cast<const unsigned char*>(signed_comment.data()), signed_comment.size(), key.key.data())
        != 0)
        return fail("The trusted comment of the update signature does not match its signature.");
    return {};
}

}
