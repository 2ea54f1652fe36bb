/*
 * Maps the five JSON keys of a group notice to decoder readers: "groupid", "state" and "compel" as
 * integers, "content" and "url" as texts.
 */
#include "kit/models/NoticeGroupModel.h"

#include "kit/models/RecordDecoder.h"

template <> std::span<const RecordDecoder::Key<NoticeGroupModel>> RecordKeys<NoticeGroupModel>::map() {
    // Static storage keeps the table alive after map() returns, so the span handed back stays
    // valid.
    static constexpr RecordDecoder::Key<NoticeGroupModel> keys[] = {
        {"groupid", &RecordDecoder::integer<&NoticeGroupModel::m_groupid, NoticeGroupModel>},
        {"content", &RecordDecoder::text<&NoticeGroupModel::m_content, NoticeGroupModel>},
        {"url", &RecordDecoder::text<&NoticeGroupModel::m_url, NoticeGroupModel>},
        {"state", &RecordDecoder::integer<&NoticeGroupModel::m_state, NoticeGroupModel>},
        {"compel", &RecordDecoder::integer<&NoticeGroupModel::m_compel, NoticeGroupModel>},
    };
    return keys;
}
