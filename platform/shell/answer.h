// A command's answer on its way to a page: a JSON value, or JSON text the command wrote itself.
#pragma once

#include "platform/json/json.h"

#include <optional>
#include <string>
#include <utility>

namespace ampora::shell {

// Some answers are far too large for a value tree: an original's bytes as a JSON array cost a
// 16-byte value per byte. Their commands write the text directly and hand it over as written.
class Answer {
public:
    // A null value.
    Answer() = default;
    Answer(json::Value value)
        : m_value(std::move(value))
    {
    }

    static Answer written(std::string json_text)
    {
        Answer answer;
        answer.m_text = std::move(json_text);
        return answer;
    }

    // The JSON text sent to the page.
    std::string text() && { return m_text ? std::move(*m_text) : json::write(m_value); }

    // The answer as a value, for callers inside the program; written text is read back.
    json::Value value() const
    {
        if (!m_text)
            return m_value;
        auto parsed = json::read(*m_text);
        return parsed ? std::move(*parsed) : json::Value();
    }

private:
    json::Value m_value;
    std::optional<std::string> m_text;
};

}
