#include "kit/models/AppInfoModel.h"

std::span<const ModelMapper::Key<AppInfoModel>> AppInfoModel::keyMap() {
    static constexpr ModelMapper::Key<AppInfoModel> keys[] = {
        {"name", &ModelMapper::sharedText<&AppInfoModel::m_name, AppInfoModel>},
        {"appid", &ModelMapper::sharedText<&AppInfoModel::m_appid, AppInfoModel>},
    };
    return keys;
}
