#include "kit/models/LaunchModel.h"

std::span<const ModelMapper::Key<LaunchModel>> LaunchModel::keyMap() {
    static constexpr ModelMapper::Key<LaunchModel> keys[] = {
        {"createtime", &ModelMapper::text<&LaunchModel::m_createtime, LaunchModel>},
        {"count", &ModelMapper::integer<&LaunchModel::m_count, LaunchModel>},
    };
    return keys;
}
