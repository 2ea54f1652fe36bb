#pragma once

#include "kit/models/RecordText.h"

#include <QString>
#include <memory>
#include <optional>

// The jump button of one group. A plain record, filled from JSON by ModelMapper through its key map;
// integers start at 0, texts and nested records start absent (texts kept as RecordText says).
class JumpGroupModel {
public:
    qint32 groupid() const { return m_groupid; }
    void setGroupid(qint32 value) { m_groupid = value; }
    std::optional<QString> name() const { return RecordText::loaded(m_name); }
    void setName(std::optional<QString> value) { m_name = RecordText::stored(std::move(value)); }
    std::optional<QString> url() const { return RecordText::loaded(m_url); }
    void setUrl(std::optional<QString> value) { m_url = RecordText::stored(std::move(value)); }
    qint32 state() const { return m_state; }
    void setState(qint32 value) { m_state = value; }

private:
    // Its key map names the fields.
    template <class> friend struct RecordKeys;

    qint32 m_groupid = 0;
    QString m_name;
    QString m_url;
    qint32 m_state = 0;
};
