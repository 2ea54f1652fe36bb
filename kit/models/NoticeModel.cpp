/*
 * Maps the five JSON keys of the global notice to decoder readers: "uid", "state" and "compel" as
 * integers, "content" and "url" as texts.
 */
#include "kit/models/NoticeModel.h"

#include "kit/models/RecordDecoder.h"

template <> std::span<const RecordDecoder::Key<NoticeModel>> RecordKeys<NoticeModel>::map() {
    static constexpr RecordDecoder::Key<NoticeModel> keys[] = {
        {"uid", &RecordDecoder::integer<&NoticeModel::m_uid, NoticeModel>},
        {"content", &RecordDecoder::text<&NoticeModel::m_content, NoticeModel>},
        {"url", &RecordDecoder::text<&NoticeModel::m_url, NoticeModel>},
        {"state", &RecordDecoder::integer<&NoticeModel::m_state, NoticeModel>},
        {"compel", &RecordDecoder::integer<&NoticeModel::m_compel, NoticeModel>},
    };
    return keys;
}
