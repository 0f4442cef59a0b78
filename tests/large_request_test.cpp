// The real program's loopback transport under large bodies: a refused one is never read, and
// an upload of the largest original is stored whole without holding much more than its body.
#include "support/running_program.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using ampora::json::Value;
using ampora::testing::RunningProgram;
using ampora::testing::send_in_pieces;

// The program's peak resident memory so far, in bytes.
uint64_t peak_memory(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:"))
            return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

std::string file_digest(const fs::path& path)
{
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::ifstream in(path, std::ios::binary);
    std::string chunk(1 << 20, '\0');
    while (in.read(chunk.data(), std::streamsize(chunk.size())) || in.gcount() > 0)
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(chunk.data()), size_t(in.gcount()));
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    return std::string(reinterpret_cast<char*>(digest), sizeof digest);
}

// The bytes of an upload, made a mebibyte at a time from a fixed seed, and their digest.
class UploadBytes {
public:
    static constexpr size_t block = 1 << 20;

    explicit UploadBytes(size_t blocks)
        : m_blocks(blocks)
    {
        for (size_t i = 0; i < 256; ++i)
            m_numbers[i] = std::to_string(i) + ",";
    }

    // The bytes as the page writes them: "1,2,...,255", without brackets.
    std::string text_of_block(size_t index, std::string* bytes = nullptr) const
    {
        uint64_t state = 0x9E3779B97F4A7C15ull ^ index;
        std::string text;
        text.reserve(block * 4);
        for (size_t i = 0; i < block; ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            auto byte = uint8_t(state);
            text += m_numbers[byte];
            if (bytes)
                bytes->push_back(char(byte));
        }
        if (index + 1 == m_blocks)
            text.pop_back();
        return text;
    }

    size_t blocks() const { return m_blocks; }

private:
    size_t m_blocks;
    std::array<std::string, 256> m_numbers;
};

}

TEST(LargeRequests, ATokenlessBodyIsRefusedBeforeItIsRead)
{
    RunningProgram program;
    std::string head = "POST /invoke/library_info HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(program.port())
        + "\r\nContent-Type: text/plain\r\nContent-Length: 104857600\r\n\r\n";
    ASSERT_EQ(send_in_pieces(program.port(), head, [] { return std::nullopt; }).status, 401);
    uint64_t before = peak_memory(program.pid());

    // The same request with its hundred megabytes sent as fast as the connection takes them.
    size_t sent = 0;
    auto reply = send_in_pieces(program.port(), head, [&]() -> std::optional<std::string> {
        if (sent == 100)
            return std::nullopt;
        ++sent;
        return std::string(1 << 20, 'x');
    });
    // The answer may be lost to the reset that the unread body causes; the memory is what counts.
    EXPECT_TRUE(reply.status == 401 || reply.status == 0) << reply.status;
    EXPECT_LT(sent, 100u) << "the program took the whole body";
    uint64_t after = peak_memory(program.pid());
    EXPECT_LT(after - before, 8u << 20) << before << " -> " << after;
}

TEST(LargeRequests, AnUploadOfTheLargestOriginalIsStoredWhole)
{
    RunningProgram program;
    Value snapshot = program.invoke("library_create_project", { { "name", "Uploads" }, { "color", "blue" } }).json();
    std::string project = snapshot["projects"][0]["id"];
    Value item = { { "id", "disk-item-large" }, { "title", "Large" }, { "project", project }, { "body", "" },
        { "kind", "source" } };
    std::string before_bytes = R"({"rows":[{"item":)" + ampora::json::write(item)
        + R"(,"file":{"name":"large.bin","type":"application/octet-stream","bytes":[)";
    std::string after_bytes = "]}}]}";

    UploadBytes upload(256);
    size_t length = before_bytes.size() + after_bytes.size();
    for (size_t i = 0; i < upload.blocks(); ++i)
        length += upload.text_of_block(i).size();

    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::string head = "POST /invoke/library_store_records HTTP/1.1\r\nHost: 127.0.0.1:"
        + std::to_string(program.port()) + "\r\nAuthorization: Bearer " + program.token()
        + "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
    size_t next = 0;
    bool closed = false;
    uint64_t baseline = peak_memory(program.pid());
    auto reply = send_in_pieces(program.port(), head, [&]() -> std::optional<std::string> {
        if (next == 0) {
            ++next;
            return before_bytes;
        }
        if (next <= upload.blocks()) {
            std::string bytes;
            std::string text = upload.text_of_block(next - 1, &bytes);
            crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
            ++next;
            return text;
        }
        if (closed)
            return std::nullopt;
        closed = true;
        return after_bytes;
    });
    ASSERT_EQ(reply.status, 200) << reply.body.substr(0, 300);

    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    fs::path stored = fs::canonical(program.app_data()) / "Library/Uploads/Sources/large.bin";
    EXPECT_EQ(fs::file_size(stored), 256u << 20);
    EXPECT_EQ(file_digest(stored), std::string(reinterpret_cast<char*>(digest), sizeof digest));

    // The body's text and the bytes read from it, and little more. (Under AddressSanitizer freed memory waits in
    // quarantine, so only the normal tree can tell.)
    uint64_t peak = peak_memory(program.pid()) - baseline;
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(peak, length + length / 2) << "peak " << (peak >> 20) << " MiB for a body of " << (length >> 20)
                                         << " MiB";
#endif
    std::printf("upload body %zu MiB, program peak above baseline %llu MiB\n", length >> 20,
        static_cast<unsigned long long>(peak >> 20));
}
