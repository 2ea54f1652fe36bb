#include "kit/models/GroupModel.h"

std::span<const ModelMapper::Key<GroupModel>> GroupModel::keyMap() {
    static constexpr ModelMapper::Key<GroupModel> keys[] = {
        // The service sends the identifier under "id".
        {"id", &ModelMapper::integer<&GroupModel::m_ID, GroupModel>},
        {"name", &ModelMapper::sharedText<&GroupModel::m_name, GroupModel>},
    };
    return keys;
}
