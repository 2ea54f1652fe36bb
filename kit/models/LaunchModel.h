#pragma once

#include "kit/models/RecordText.h"

#include <QString>
#include <memory>
#include <optional>

// One day of launch statistics. A plain record, filled from JSON by ModelMapper through its key map;
// integers start at 0, texts and nested records start absent (texts kept as RecordText says).
class LaunchModel {
public:
    std::optional<QString> createtime() const { return RecordText::loaded(m_createtime); }
    void setCreatetime(std::optional<QString> value) { m_createtime = RecordText::stored(std::move(value)); }
    qint32 count() const { return m_count; }
    void setCount(qint32 value) { m_count = value; }

private:
    // Its key map names the fields.
    template <class> friend struct RecordKeys;

    QString m_createtime;
    qint32 m_count = 0;
};
