#pragma once

#include "kit/models/RecordText.h"

#include <QString>
#include <memory>
#include <optional>

// The service's common settings. A plain record, filled from JSON by ModelMapper through its key map;
// integers start at 0, texts and nested records start absent (texts kept as RecordText says).
class CommonModel {
public:
    qint32 endtip() const { return m_endtip; }
    void setEndtip(qint32 value) { m_endtip = value; }
    std::optional<QString> title() const { return RecordText::loaded(m_title); }
    void setTitle(std::optional<QString> value) { m_title = RecordText::stored(std::move(value)); }
    std::optional<QString> secode() const { return RecordText::loaded(m_secode); }
    void setSecode(std::optional<QString> value) { m_secode = RecordText::stored(std::move(value)); }

private:
    // Its key map names the fields.
    template <class> friend struct RecordKeys;

    qint32 m_endtip = 0;
    QString m_title;
    QString m_secode;
};
