#include "kit/models/CommonModel.h"

std::span<const ModelMapper::Key<CommonModel>> CommonModel::keyMap() {
    static constexpr ModelMapper::Key<CommonModel> keys[] = {
        {"endtip", &ModelMapper::integer<&CommonModel::m_endtip, CommonModel>},
        {"title", &ModelMapper::text<&CommonModel::m_title, CommonModel>},
        {"secode", &ModelMapper::text<&CommonModel::m_secode, CommonModel>},
    };
    return keys;
}
