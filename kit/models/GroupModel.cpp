/*
 * Lists the two JSON keys of a group for the decoder: "id" is read as an integer into m_ID, and
 * "name" goes through the sharedText reader.
 */
#include "kit/models/GroupModel.h"

#include "kit/models/RecordDecoder.h"

template <> std::span<const RecordDecoder::Key<GroupModel>> RecordKeys<GroupModel>::map() {
    static constexpr RecordDecoder::Key<GroupModel> keys[] = {
        // The service sends the identifier under "id".
        {"id", &RecordDecoder::integer<&GroupModel::m_ID, GroupModel>},
        {"name", &RecordDecoder::sharedText<&GroupModel::m_name, GroupModel>},
    };
    return keys;
}
