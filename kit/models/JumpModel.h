#pragma once

#include "kit/models/ModelMapper.h"

#include <QString>
#include <memory>
#include <optional>
#include <span>

// The global jump button. A plain record, filled from JSON by ModelMapper through keyMap();
// integers start at 0, texts and nested records start absent.
class JumpModel {
public:
    qint32 uid() const { return m_uid; }
    void setUid(qint32 value) { m_uid = value; }
    const std::optional<QString>& name() const { return m_name; }
    void setName(std::optional<QString> value) { m_name = std::move(value); }
    const std::optional<QString>& url() const { return m_url; }
    void setUrl(std::optional<QString> value) { m_url = std::move(value); }
    qint32 state() const { return m_state; }
    void setState(qint32 value) { m_state = value; }

    // JSON key and reader of every field, in declaration order.
    static std::span<const ModelMapper::Key<JumpModel>> keyMap();

private:
    qint32 m_uid = 0;
    std::optional<QString> m_name;
    std::optional<QString> m_url;
    qint32 m_state = 0;
};
