// One command request from a page as the shell hands it to the dispatcher, and its reply slot.
#pragma once

#include "platform/error.h"
#include "platform/json/json.h"
#include "platform/shell/answer.h"
#include "platform/shell/entity_tag.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>

namespace ampora::shell {

// Header names are lower-case.
using Headers = std::map<std::string, std::string>;

// Raw bytes sent as the body instead of a JSON argument object.
struct Bytes {
    std::string data;
};

struct InvokeBody {
    std::variant<json::Value, Bytes> body = json::Value::object();
    Headers headers;

    bool is_bytes() const { return std::holds_alternative<Bytes>(body); }
    const json::Value& arguments() const { return std::get<json::Value>(body); }
};

using Reply = Result<Answer>;

// An answer as a transport sends it: the JSON text and its entity tag, or the tag alone when the
// page holds that text already.
struct AnswerText {
    SharedText text;
    std::string tag;
    Freshness freshness = Freshness::Changed;
};

// A reply as a transport sends it: the answer's text, or the error sentence. Transports take it in
// the answering thread, so a large answer is never written out on the UI thread.
using ReplyText = Result<AnswerText>;
inline ReplyText reply_text(Reply reply)
{
    if (!reply)
        return std::unexpected(std::move(reply.error()));
    AnswerText sent;
    sent.tag = reply->tag();
    sent.freshness = reply->freshness();
    if (sent.freshness == Freshness::Changed)
        sent.text = std::move(*reply).shared_text();
    return sent;
}

// `json_text` named by `tag`, unchanged for a request whose If-None-Match names that tag.
inline Answer tagged_answer(SharedText json_text, std::string tag, const Headers& request)
{
    auto condition = request.find("if-none-match");
    bool held = condition != request.end() && none_match_names(condition->second, tag);
    return Answer::tagged(std::move(json_text), std::move(tag), held ? Freshness::Unchanged : Freshness::Changed);
}

// Delivers exactly one answer. Later answers are ignored; a slot dropped unanswered (a task that
// ended without answering) answers with a failure text so the page is never left waiting.
class ReplySlot {
public:
    using Deliver = std::function<void(Reply)>;

    ReplySlot() = default;
    explicit ReplySlot(Deliver deliver)
        : m_state(std::make_shared<State>(std::move(deliver)))
    {
    }

    void answer(Reply reply) const
    {
        if (m_state)
            m_state->answer(std::move(reply));
    }

    bool answered() const { return !m_state || m_state->done.load(); }

private:
    struct State {
        explicit State(Deliver d)
            : deliver(std::move(d))
        {
        }
        ~State()
        {
            if (!done.load())
                answer(fail("The command ended without an answer."));
        }
        void answer(Reply reply)
        {
            if (done.exchange(true))
                return;
            deliver(std::move(reply));
        }
        Deliver deliver;
        std::atomic<bool> done { false };
    };
    std::shared_ptr<State> m_state;
};

struct Request {
    std::string command;
    // Label of the window whose page sent the request ("main", "pane-canvas", "reader-<uuid>").
    std::string window;
    // Identifies the sending page for streaming channels.
    std::string page;
    InvokeBody payload;
    ReplySlot reply;
};

}
