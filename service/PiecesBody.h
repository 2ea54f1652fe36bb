#pragma once

#include "service/AnswerStream.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>

namespace tally::service {

// An HTTP body kept as texts sent one after another, then what a stream makes: a long list is
// read from the store a piece at a time while it is sent. Each text is let go once written.
// When the texts given so far are written and the stream has more, the writer answers
// need_buffer: the connection then has the next piece made (see HttpsSession) and adds it.
struct PiecesBody {
    struct value_type {
        std::deque<std::string> pieces;
        std::shared_ptr<AnswerStream> stream;

        // All the body's bytes are known (no stream still to read from).
        bool complete() const { return !stream || stream->finished(); }
        std::uint64_t size() const {
            std::uint64_t total = 0;
            for (const std::string& piece : pieces) {
                total += piece.size();
            }
            return total;
        }
    };

    class writer {
    public:
        using const_buffers_type = boost::asio::const_buffer;

        template <bool isRequest, class Fields>
        writer(const boost::beast::http::header<isRequest, Fields>&, value_type& body) : m_body(body) {}

        void init(boost::beast::error_code& ec) { ec = {}; }

        boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& ec) {
            ec = {};
            // Asked again only once the piece given last has been written.
            if (m_gave) {
                m_body.pieces.pop_front();
                m_gave = false;
            }
            while (!m_body.pieces.empty() && m_body.pieces.front().empty()) {
                m_body.pieces.pop_front();
            }
            if (m_body.pieces.empty()) {
                if (!m_body.complete()) {
                    ec = boost::beast::http::error::need_buffer;
                }
                return boost::none;
            }
            m_gave = true;
            const std::string& piece = m_body.pieces.front();
            return std::make_pair(const_buffers_type(piece.data(), piece.size()),
                                  m_body.pieces.size() > 1 || !m_body.complete());
        }

    private:
        value_type& m_body;
        bool m_gave = false;
    };
};

} // namespace tally::service
