/*
 * Lists the JSON keys of the common settings with a decoder reader for each: "endtip" as an
 * integer, "title" and "secode" as texts.
 */
#include "kit/models/CommonModel.h"

#include "kit/models/RecordDecoder.h"

template <> std::span<const RecordDecoder::Key<CommonModel>> RecordKeys<CommonModel>::map() {
    static constexpr RecordDecoder::Key<CommonModel> keys[] = {
        {"endtip", &RecordDecoder::integer<&CommonModel::m_endtip, CommonModel>},
        {"title", &RecordDecoder::text<&CommonModel::m_title, CommonModel>},
        {"secode", &RecordDecoder::text<&CommonModel::m_secode, CommonModel>},
    };
    return keys;
}
