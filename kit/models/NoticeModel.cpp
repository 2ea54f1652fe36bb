#include "kit/models/NoticeModel.h"

std::span<const ModelMapper::Key<NoticeModel>> NoticeModel::keyMap() {
    static constexpr ModelMapper::Key<NoticeModel> keys[] = {
        {"uid", &ModelMapper::integer<&NoticeModel::m_uid, NoticeModel>},
        {"content", &ModelMapper::text<&NoticeModel::m_content, NoticeModel>},
        {"url", &ModelMapper::text<&NoticeModel::m_url, NoticeModel>},
        {"state", &ModelMapper::integer<&NoticeModel::m_state, NoticeModel>},
        {"compel", &ModelMapper::integer<&NoticeModel::m_compel, NoticeModel>},
    };
    return keys;
}
