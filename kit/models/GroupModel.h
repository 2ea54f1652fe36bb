#pragma once

#include "kit/models/RecordText.h"

#include <QString>
#include <memory>
#include <optional>

// A group of codes. A plain record, filled from JSON by ModelMapper through its key map;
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

private:
    // Its key map names the fields.
    template <class> friend struct RecordKeys;

    qint32 m_ID = 0;
    QString m_name;
};
