#include "kit/models/TallyModel.h"

#include "kit/models/RecordDecoder.h"

template <> std::span<const RecordDecoder::Key<TallyModel>> RecordKeys<TallyModel>::map() {
    static constexpr RecordDecoder::Key<TallyModel> keys[] = {
        // The service sends the identifier under "id". The code, its remark and the begin and end
        // of a used code are each code's own; the other texts repeat among the codes of a page
        // (the creation time within one generation) and are shared within one decode.
        {"id", &RecordDecoder::integer<&TallyModel::m_ID, TallyModel>},
        {"createtime", &RecordDecoder::sharedText<&TallyModel::m_createtime, TallyModel>},
        {"tally", &RecordDecoder::text<&TallyModel::m_tally, TallyModel>},
        {"endtime", &RecordDecoder::text<&TallyModel::m_endtime, TallyModel>},
        {"begintime", &RecordDecoder::text<&TallyModel::m_begintime, TallyModel>},
        {"duration", &RecordDecoder::integer<&TallyModel::m_duration, TallyModel>},
        {"unit", &RecordDecoder::sharedText<&TallyModel::m_unit, TallyModel>},
        {"unitdis", &RecordDecoder::sharedText<&TallyModel::m_unitdis, TallyModel>},
        {"groupid", &RecordDecoder::integer<&TallyModel::m_groupid, TallyModel>},
        {"remark", &RecordDecoder::text<&TallyModel::m_remark, TallyModel>},
        {"hint", &RecordDecoder::sharedText<&TallyModel::m_hint, TallyModel>},
        {"state", &RecordDecoder::integer<&TallyModel::m_state, TallyModel>},
        {"open", &RecordDecoder::integer<&TallyModel::m_open, TallyModel>},
        {"launch", &RecordDecoder::integer<&TallyModel::m_launch, TallyModel>},
        {"expire", &RecordDecoder::integer<&TallyModel::m_expire, TallyModel>},
        {"days", &RecordDecoder::integer<&TallyModel::m_days, TallyModel>},
        {"account", &RecordDecoder::integer<&TallyModel::m_account, TallyModel>},
        {"appInfo", &RecordDecoder::record<&TallyModel::m_appInfo, TallyModel>},
        {"appInfoName", &RecordDecoder::sharedText<&TallyModel::m_appInfoName, TallyModel>},
        {"appInfoAppID", &RecordDecoder::sharedText<&TallyModel::m_appInfoAppID, TallyModel>},
        {"group", &RecordDecoder::record<&TallyModel::m_group, TallyModel>},
        {"groupName", &RecordDecoder::sharedText<&TallyModel::m_groupName, TallyModel>},
        {"delresult", &RecordDecoder::sharedText<&TallyModel::m_delresult, TallyModel>},
    };
    return keys;
}
