// One feed worker of a capture: an unnamed thread whose answer the capture takes by joining it.
// The thread is always joined, when its answer is taken or at the latest when the worker is
// dropped, so no child process a worker started outlives the capture. A worker that ends by an
// exception gives a failure naming its label instead of an answer.
#pragma once

#include "platform/error.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace quillon_lib::energy_snapshot {

// "The <label> stopped unexpectedly."
[[nodiscard]] std::string worker_stopped_text(std::string_view label);

template<typename T>
class CaptureWorker {
public:
    // Starts the work at once; when no thread can be had it runs on the first join instead.
    CaptureWorker(std::string label, std::function<T()> work)
        : m_label(std::move(label))
        , m_work(std::move(work))
    {
        try {
            m_thread = std::jthread([this] { run(); });
        } catch (const std::system_error&) {
            m_thread = std::jthread();
        }
    }

    CaptureWorker(const CaptureWorker&) = delete;
    CaptureWorker& operator=(const CaptureWorker&) = delete;
    // The thread holds `this`: the worker never moves.
    CaptureWorker(CaptureWorker&&) = delete;
    CaptureWorker& operator=(CaptureWorker&&) = delete;
    // The thread, the last member, is joined first.
    ~CaptureWorker() = default;

    const std::string& label() const { return m_label; }

    // Waits for the worker and hands over its answer, once; a second call is a failure too.
    [[nodiscard]] ampora::Result<T> join()
    {
        finish();
        if (m_taken || !m_answer)
            return ampora::fail(worker_stopped_text(m_label));
        m_taken = true;
        return ampora::Result<T>(std::in_place, std::move(*m_answer));
    }

private:
    void run()
    {
        try {
            m_answer.emplace(m_work());
        } catch (...) {
            m_answer.reset();
        }
    }

    void finish()
    {
        if (m_thread.joinable()) {
            m_thread.join();
        } else if (!m_ran_here && !m_answer && m_work) {
            m_ran_here = true;
            run();
        }
        m_work = nullptr;
    }

    std::string m_label;
    std::function<T()> m_work;
    std::optional<T> m_answer;
    bool m_taken = false;
    bool m_ran_here = false;
    std::jthread m_thread;
};

}
