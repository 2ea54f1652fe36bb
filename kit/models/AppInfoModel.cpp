/*
 * Gives AppInfoModel's JSON key map: "name" and "appid" are each read as shared text into their
 * field.
 */
#include "kit/models/AppInfoModel.h"

#include "kit/models/RecordDecoder.h"

template <> std::span<const RecordDecoder::Key<AppInfoModel>> RecordKeys<AppInfoModel>::map() {
    static constexpr RecordDecoder::Key<AppInfoModel> keys[] = {
        {"name", &RecordDecoder::sharedText<&AppInfoModel::m_name, AppInfoModel>},
        {"appid", &RecordDecoder::sharedText<&AppInfoModel::m_appid, AppInfoModel>},
    };
    return keys;
}
