// A command's answer on its way to a page: a JSON value, or JSON text the command wrote itself,
// possibly named by an entity tag.
#pragma once

#include "platform/json/json.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace ampora::shell {

// A reply's text, shared rather than copied between the command that wrote it and the transport.
using SharedText = std::shared_ptr<const std::string>;

// Whether the page that asked already holds the text of the answer's tag.
enum class Freshness { Changed, Unchanged };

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
    // Text the command shares with whatever keeps it, sent as it is.
    static Answer written(SharedText json_text)
    {
        Answer answer;
        answer.m_shared = std::move(json_text);
        return answer;
    }

    // Shared text named by `tag`. An unchanged answer keeps its text for callers inside the
    // program; the transports send the page the tag alone.
    static Answer tagged(SharedText json_text, std::string tag, Freshness freshness)
    {
        Answer answer = written(std::move(json_text));
        answer.m_tag = std::move(tag);
        answer.m_freshness = freshness;
        return answer;
    }

    // The entity tag naming the text ("" for none).
    const std::string& tag() const { return m_tag; }
    Freshness freshness() const { return m_freshness; }

    // The JSON text, for callers inside the program.
    std::string text() &&
    {
        if (m_shared)
            return *m_shared;
        return m_text ? std::move(*m_text) : json::write(m_value);
    }
    // The JSON text sent to the page.
    SharedText shared_text() &&
    {
        if (m_shared)
            return std::move(m_shared);
        return std::make_shared<const std::string>(m_text ? std::move(*m_text) : json::write(m_value));
    }

    // The answer as a value, for callers inside the program; written text is read back.
    json::Value value() const
    {
        const std::string* text = m_shared ? m_shared.get() : m_text ? &*m_text : nullptr;
        if (!text)
            return m_value;
        auto parsed = json::read(*text);
        return parsed ? std::move(*parsed) : json::Value();
    }

private:
    json::Value m_value;
    std::optional<std::string> m_text;
    SharedText m_shared;
    std::string m_tag;
    Freshness m_freshness = Freshness::Changed;
};

}
