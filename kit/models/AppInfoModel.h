#pragma once

#include "kit/models/ModelMapper.h"

#include <QString>
#include <memory>
#include <optional>
#include <span>

// The app that a code belongs to. A plain record, filled from JSON by ModelMapper through keyMap();
// integers start at 0, texts and nested records start absent.
class AppInfoModel {
public:
    const std::optional<QString>& name() const { return m_name; }
    void setName(std::optional<QString> value) { m_name = std::move(value); }
    const std::optional<QString>& appid() const { return m_appid; }
    void setAppid(std::optional<QString> value) { m_appid = std::move(value); }

    bool operator==(const AppInfoModel&) const = default;

    // JSON key and reader of every field, in declaration order.
    static std::span<const ModelMapper::Key<AppInfoModel>> keyMap();

private:
    std::optional<QString> m_name;
    std::optional<QString> m_appid;
};
