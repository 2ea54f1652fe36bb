/*
 * Maps a day's launch statistics for the decoder: "createtime" is read as a text and "count" as an
 * integer.
 */
#include "kit/models/LaunchModel.h"

#include "kit/models/RecordDecoder.h"

template <> std::span<const RecordDecoder::Key<LaunchModel>> RecordKeys<LaunchModel>::map() {
    static constexpr RecordDecoder::Key<LaunchModel> keys[] = {
        {"createtime", &RecordDecoder::text<&LaunchModel::m_createtime, LaunchModel>},
        {"count", &RecordDecoder::integer<&LaunchModel::m_count, LaunchModel>},
    };
    return keys;
}
