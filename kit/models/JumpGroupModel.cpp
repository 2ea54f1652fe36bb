/*
 * Maps the four JSON keys of a group's jump button to decoder readers: "groupid" and "state" as
 * integers, "name" and "url" as texts, each filling the member of the same name.
 */
#include "kit/models/JumpGroupModel.h"

#include "kit/models/RecordDecoder.h"

template <> std::span<const RecordDecoder::Key<JumpGroupModel>> RecordKeys<JumpGroupModel>::map() {
    static constexpr RecordDecoder::Key<JumpGroupModel> keys[] = {
        {"groupid", &RecordDecoder::integer<&JumpGroupModel::m_groupid, JumpGroupModel>},
        {"name", &RecordDecoder::text<&JumpGroupModel::m_name, JumpGroupModel>},
        {"url", &RecordDecoder::text<&JumpGroupModel::m_url, JumpGroupModel>},
        {"state", &RecordDecoder::integer<&JumpGroupModel::m_state, JumpGroupModel>},
    };
    return keys;
}
