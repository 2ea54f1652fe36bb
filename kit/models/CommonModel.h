#pragma once

#include "kit/models/ModelMapper.h"

#include <QString>
#include <memory>
#include <optional>
#include <span>

// The service's common settings. A plain record, filled from JSON by ModelMapper through keyMap();
// integers start at 0, texts and nested records start absent.
class CommonModel {
public:
    qint32 endtip() const { return m_endtip; }
    void setEndtip(qint32 value) { m_endtip = value; }
    const std::optional<QString>& title() const { return m_title; }
    void setTitle(std::optional<QString> value) { m_title = std::move(value); }
    const std::optional<QString>& secode() const { return m_secode; }
    void setSecode(std::optional<QString> value) { m_secode = std::move(value); }

    // JSON key and reader of every field, in declaration order.
    static std::span<const ModelMapper::Key<CommonModel>> keyMap();

private:
    qint32 m_endtip = 0;
    std::optional<QString> m_title;
    std::optional<QString> m_secode;
};
