#pragma once

#include "kit/models/RecordText.h"

#include <QString>
#include <memory>
#include <optional>

// The app that a code belongs to. A plain record, filled from JSON by ModelMapper through its key map;
// integers start at 0, texts and nested records start absent (texts kept as RecordText says).
class AppInfoModel {
public:
    std::optional<QString> name() const { return RecordText::loaded(m_name); }
    void setName(std::optional<QString> value) { m_name = RecordText::stored(std::move(value)); }
    std::optional<QString> appid() const { return RecordText::loaded(m_appid); }
    void setAppid(std::optional<QString> value) { m_appid = RecordText::stored(std::move(value)); }

    bool operator==(const AppInfoModel& other) const {
        return RecordText::same(m_name, other.m_name) && RecordText::same(m_appid, other.m_appid);
    }

private:
    // Its key map names the fields.
    template <class> friend struct RecordKeys;

    QString m_name;
    QString m_appid;
};
