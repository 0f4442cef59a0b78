// Key text held in memory: move-only, and overwritten with zeros before its memory is released.
#pragma once

#include <string>
#include <string_view>

namespace ampora::keychain {

class Secret {
public:
    Secret() = default;
    explicit Secret(std::string_view text);
    // Takes the text over and wipes whatever the moved-from string still holds.
    static Secret adopt(std::string&& text);
    ~Secret() { wipe(); }

    Secret(Secret&& other) noexcept;
    Secret& operator=(Secret&& other) noexcept;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;

    // An explicit copy, so every duplicate of a key is visible in the code.
    [[nodiscard]] Secret copy() const { return Secret(view()); }

    [[nodiscard]] std::string_view view() const { return m_text; }
    [[nodiscard]] const char* data() const { return m_text.data(); }
    [[nodiscard]] size_t size() const { return m_text.size(); }
    [[nodiscard]] bool empty() const { return m_text.empty(); }

    // Room for `bytes` more without a reallocation that would leave an unwiped copy behind.
    void reserve(size_t bytes);
    void append(std::string_view text);
    void push_back(char c);

    friend bool operator==(const Secret& a, const Secret& b) { return a.m_text == b.m_text; }

private:
    void wipe();
    void grow_for(size_t extra);

    std::string m_text;
};

// Overwrites the whole allocation of `text` (not only its current length) with zeros.
void wipe_string(std::string& text);

}
