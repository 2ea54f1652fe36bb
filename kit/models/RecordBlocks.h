#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

// The records of one list, made in blocks: one allocation and one reference count for many records
// instead of one of each per record. A record's shared_ptr shares the ownership of its block, so a
// block lives while any of its records is held (a screen that keeps one code of a page keeps its
// block of at most kLargest codes). Records never move: a block's room is set aside whole when it
// starts. Blocks grow from a few records to kLargest, so a short list sets little aside and a long
// one rarely allocates.
template <class Model> class RecordBlocks {
public:
    // A new record at its start values.
    std::shared_ptr<Model> make() {
        if (!m_block || m_block->size() == m_block->capacity()) {
            m_block = std::make_shared<std::vector<Model>>();
            m_block->reserve(m_nextSize);
            m_nextSize = std::min(m_nextSize * 2, kLargest);
        }
        Model& model = m_block->emplace_back();
        return std::shared_ptr<Model>(m_block, &model);
    }

private:
    static constexpr std::size_t kFirst = 8;
    static constexpr std::size_t kLargest = 128;
    std::shared_ptr<std::vector<Model>> m_block;
    std::size_t m_nextSize = kFirst;
};
