#include "kit/models/NoticeGroupModel.h"

std::span<const ModelMapper::Key<NoticeGroupModel>> NoticeGroupModel::keyMap() {
    static constexpr ModelMapper::Key<NoticeGroupModel> keys[] = {
        {"groupid", &ModelMapper::integer<&NoticeGroupModel::m_groupid, NoticeGroupModel>},
        {"content", &ModelMapper::text<&NoticeGroupModel::m_content, NoticeGroupModel>},
        {"url", &ModelMapper::text<&NoticeGroupModel::m_url, NoticeGroupModel>},
        {"state", &ModelMapper::integer<&NoticeGroupModel::m_state, NoticeGroupModel>},
        {"compel", &ModelMapper::integer<&NoticeGroupModel::m_compel, NoticeGroupModel>},
    };
    return keys;
}
