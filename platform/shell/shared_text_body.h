// A Beast message body sent straight from a shared text: a large reply kept by its command (the
// library listing) goes out without being copied into the response.
#pragma once

#include "platform/shell/answer.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>

#include <cstdint>
#include <utility>

namespace ampora::shell::http_listener {

struct SharedTextBody {
    using value_type = SharedText;

    static std::uint64_t size(const value_type& body) { return body ? body->size() : 0; }

    class writer {
    public:
        using const_buffers_type = boost::asio::const_buffer;

        template<bool is_request, class Fields>
        writer(const boost::beast::http::header<is_request, Fields>&, const value_type& body)
            : m_body(body)
        {
        }

        void init(boost::system::error_code& error) { error = {}; }

        boost::optional<std::pair<const_buffers_type, bool>> get(boost::system::error_code& error)
        {
            error = {};
            if (!m_body)
                return boost::none;
            return std::pair { const_buffers_type(m_body->data(), m_body->size()), false };
        }

    private:
        const value_type& m_body;
    };
};

}
