#include "kit/models/TallyModel.h"

std::span<const ModelMapper::Key<TallyModel>> TallyModel::keyMap() {
    static constexpr ModelMapper::Key<TallyModel> keys[] = {
        // The service sends the identifier under "id". The code, its remark and the begin and end
        // of a used code are each code's own; the other texts repeat among the codes of a page
        // (the creation time within one generation) and are shared within one decode.
        {"id", &ModelMapper::integer<&TallyModel::m_ID, TallyModel>},
        {"createtime", &ModelMapper::sharedText<&TallyModel::m_createtime, TallyModel>},
        {"tally", &ModelMapper::text<&TallyModel::m_tally, TallyModel>},
        {"endtime", &ModelMapper::text<&TallyModel::m_endtime, TallyModel>},
        {"begintime", &ModelMapper::text<&TallyModel::m_begintime, TallyModel>},
        {"duration", &ModelMapper::integer<&TallyModel::m_duration, TallyModel>},
        {"unit", &ModelMapper::sharedText<&TallyModel::m_unit, TallyModel>},
        {"unitdis", &ModelMapper::sharedText<&TallyModel::m_unitdis, TallyModel>},
        {"groupid", &ModelMapper::integer<&TallyModel::m_groupid, TallyModel>},
        {"remark", &ModelMapper::text<&TallyModel::m_remark, TallyModel>},
        {"hint", &ModelMapper::sharedText<&TallyModel::m_hint, TallyModel>},
        {"state", &ModelMapper::integer<&TallyModel::m_state, TallyModel>},
        {"open", &ModelMapper::integer<&TallyModel::m_open, TallyModel>},
        {"launch", &ModelMapper::integer<&TallyModel::m_launch, TallyModel>},
        {"expire", &ModelMapper::integer<&TallyModel::m_expire, TallyModel>},
        {"days", &ModelMapper::integer<&TallyModel::m_days, TallyModel>},
        {"account", &ModelMapper::integer<&TallyModel::m_account, TallyModel>},
        {"appInfo", &ModelMapper::record<&TallyModel::m_appInfo, TallyModel>},
        {"appInfoName", &ModelMapper::sharedText<&TallyModel::m_appInfoName, TallyModel>},
        {"appInfoAppID", &ModelMapper::sharedText<&TallyModel::m_appInfoAppID, TallyModel>},
        {"group", &ModelMapper::record<&TallyModel::m_group, TallyModel>},
        {"groupName", &ModelMapper::sharedText<&TallyModel::m_groupName, TallyModel>},
        {"delresult", &ModelMapper::sharedText<&TallyModel::m_delresult, TallyModel>},
    };
    return keys;
}
