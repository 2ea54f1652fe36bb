#pragma once

#include "kit/models/RecordText.h"

#include <QString>
#include <memory>
#include <optional>

// The global notice shown to the users of the customer's apps. A plain record, filled from JSON by
// ModelMapper through its key map; integers start at 0, texts and nested records start absent (texts kept as
// RecordText says).
class NoticeModel {
public:
    qint32 uid() const { return m_uid; }
    void setUid(qint32 value) { m_uid = value; }
    std::optional<QString> content() const { return RecordText::loaded(m_content); }
    void setContent(std::optional<QString> value) { m_content = RecordText::stored(std::move(value)); }
    std::optional<QString> url() const { return RecordText::loaded(m_url); }
    void setUrl(std::optional<QString> value) { m_url = RecordText::stored(std::move(value)); }
    qint32 state() const { return m_state; }
    void setState(qint32 value) { m_state = value; }
    qint32 compel() const { return m_compel; }
    void setCompel(qint32 value) { m_compel = value; }

private:
    // Its key map names the fields.
    template <class> friend struct RecordKeys;

    qint32 m_uid = 0;
    QString m_content;
    QString m_url;
    qint32 m_state = 0;
    qint32 m_compel = 0;
};
