#include "kit/models/JumpModel.h"

std::span<const ModelMapper::Key<JumpModel>> JumpModel::keyMap() {
    static constexpr ModelMapper::Key<JumpModel> keys[] = {
        {"uid", &ModelMapper::integer<&JumpModel::m_uid, JumpModel>},
        {"name", &ModelMapper::text<&JumpModel::m_name, JumpModel>},
        {"url", &ModelMapper::text<&JumpModel::m_url, JumpModel>},
        {"state", &ModelMapper::integer<&JumpModel::m_state, JumpModel>},
    };
    return keys;
}
