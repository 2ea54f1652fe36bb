#include "kit/models/JumpGroupModel.h"

std::span<const ModelMapper::Key<JumpGroupModel>> JumpGroupModel::keyMap() {
    static constexpr ModelMapper::Key<JumpGroupModel> keys[] = {
        {"groupid", &ModelMapper::integer<&JumpGroupModel::m_groupid, JumpGroupModel>},
        {"name", &ModelMapper::text<&JumpGroupModel::m_name, JumpGroupModel>},
        {"url", &ModelMapper::text<&JumpGroupModel::m_url, JumpGroupModel>},
        {"state", &ModelMapper::integer<&JumpGroupModel::m_state, JumpGroupModel>},
    };
    return keys;
}
