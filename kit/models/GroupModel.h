#pragma once

#include "kit/models/ModelMapper.h"

#include <QString>
#include <memory>
#include <optional>
#include <span>

// A group of codes. A plain record, filled from JSON by ModelMapper through keyMap();
// integers start at 0, texts and nested records start absent.
class GroupModel {
public:
    qint32 ID() const { return m_ID; }
    void setID(qint32 value) { m_ID = value; }
    const std::optional<QString>& name() const { return m_name; }
    void setName(std::optional<QString> value) { m_name = std::move(value); }

    bool operator==(const GroupModel&) const = default;

    // JSON key and reader of every field, in declaration order.
    static std::span<const ModelMapper::Key<GroupModel>> keyMap();

private:
    qint32 m_ID = 0;
    std::optional<QString> m_name;
};
