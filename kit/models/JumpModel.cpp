/*
 * Maps the global jump button's JSON keys to decoder readers: "uid" and "state" fill integer
 * fields, and "name" and "url" fill text fields.
 */
#include "kit/models/JumpModel.h"

#include "kit/models/RecordDecoder.h"

template <> std::span<const RecordDecoder::Key<JumpModel>> RecordKeys<JumpModel>::map() {
    static constexpr RecordDecoder::Key<JumpModel> keys[] = {
        {"uid", &RecordDecoder::integer<&JumpModel::m_uid, JumpModel>},
        {"name", &RecordDecoder::text<&JumpModel::m_name, JumpModel>},
        {"url", &RecordDecoder::text<&JumpModel::m_url, JumpModel>},
        {"state", &RecordDecoder::integer<&JumpModel::m_state, JumpModel>},
    };
    return keys;
}
