#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tally::service {

// An HTTP body kept as texts sent one after another. A long answer is built in pieces of about
// a mebibyte; sending them as they are spares joining them into one more copy of the whole.
struct PiecesBody {
    using value_type = std::vector<std::string>;

    static std::uint64_t size(const value_type& body) {
        std::uint64_t total = 0;
        for (const std::string& piece : body) {
            total += piece.size();
        }
        return total;
    }

    class writer {
    public:
        using const_buffers_type = boost::asio::const_buffer;

        template <bool isRequest, class Fields>
        writer(const boost::beast::http::header<isRequest, Fields>&, const value_type& body) : m_body(body) {}

        void init(boost::beast::error_code& ec) { ec = {}; }

        boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& ec) {
            ec = {};
            while (m_next < m_body.size() && m_body[m_next].empty()) {
                ++m_next;
            }
            if (m_next == m_body.size()) {
                return boost::none;
            }
            const std::string& piece = m_body[m_next++];
            return std::make_pair(const_buffers_type(piece.data(), piece.size()), m_next < m_body.size());
        }

    private:
        const value_type& m_body;
        std::size_t m_next = 0;
    };
};

} // namespace tally::service
