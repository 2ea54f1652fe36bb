#pragma once

#include "kit/models/ModelMapper.h"
#include "kit/models/RecordText.h"

#include <QString>
#include <memory>
#include <optional>
#include <span>

// A group of codes. A plain record, filled from JSON by ModelMapper through keyMap();
// integers start at 0, texts and nested records start absent (texts kept as RecordText says).
class GroupModel {
public:
    qint32 ID() const { return m_ID; }
    void setID(qint32 value) { m_ID = value; }
    std::optional<QString> name() const { return RecordText::loaded(m_name); }
    void setName(std::optional<QString> value) { m_name = RecordText::stored(std::move(value)); }

    bool operator==(const GroupModel& other) const {
        return m_ID == other.m_ID && RecordText::same(m_name, other.m_name);
    }

    // JSON key and reader of every field, in declaration order.
    static std::span<const ModelMapper::Key<GroupModel>> keyMap();

private:
    qint32 m_ID = 0;
    QString m_name;
};
