#pragma once

#include "kit/models/AppInfoModel.h"
#include "kit/models/GroupModel.h"
#include "kit/models/ModelMapper.h"

#include <QString>
#include <memory>
#include <optional>
#include <span>

// One authorization code of the customer, as the service lists it. A plain record, filled from JSON by
// ModelMapper through keyMap(); integers start at 0, texts and nested records start absent.
class TallyModel {
public:
    qint32 ID() const { return m_ID; }
    void setID(qint32 value) { m_ID = value; }
    const std::optional<QString>& createtime() const { return m_createtime; }
    void setCreatetime(std::optional<QString> value) { m_createtime = std::move(value); }
    const std::optional<QString>& tally() const { return m_tally; }
    void setTally(std::optional<QString> value) { m_tally = std::move(value); }
    const std::optional<QString>& endtime() const { return m_endtime; }
    void setEndtime(std::optional<QString> value) { m_endtime = std::move(value); }
    const std::optional<QString>& begintime() const { return m_begintime; }
    void setBegintime(std::optional<QString> value) { m_begintime = std::move(value); }
    qint32 duration() const { return m_duration; }
    void setDuration(qint32 value) { m_duration = value; }
    const std::optional<QString>& unit() const { return m_unit; }
    void setUnit(std::optional<QString> value) { m_unit = std::move(value); }
    const std::optional<QString>& unitdis() const { return m_unitdis; }
    void setUnitdis(std::optional<QString> value) { m_unitdis = std::move(value); }
    qint32 groupid() const { return m_groupid; }
    void setGroupid(qint32 value) { m_groupid = value; }
    const std::optional<QString>& remark() const { return m_remark; }
    void setRemark(std::optional<QString> value) { m_remark = std::move(value); }
    const std::optional<QString>& hint() const { return m_hint; }
    void setHint(std::optional<QString> value) { m_hint = std::move(value); }
    qint32 state() const { return m_state; }
    void setState(qint32 value) { m_state = value; }
    qint32 open() const { return m_open; }
    void setOpen(qint32 value) { m_open = value; }
    qint32 launch() const { return m_launch; }
    void setLaunch(qint32 value) { m_launch = value; }
    qint32 expire() const { return m_expire; }
    void setExpire(qint32 value) { m_expire = value; }
    qint32 days() const { return m_days; }
    void setDays(qint32 value) { m_days = value; }
    qint32 account() const { return m_account; }
    void setAccount(qint32 value) { m_account = value; }
    const std::shared_ptr<AppInfoModel>& appInfo() const { return m_appInfo; }
    void setAppInfo(std::shared_ptr<AppInfoModel> value) { m_appInfo = std::move(value); }
    const std::optional<QString>& appInfoName() const { return m_appInfoName; }
    void setAppInfoName(std::optional<QString> value) { m_appInfoName = std::move(value); }
    const std::optional<QString>& appInfoAppID() const { return m_appInfoAppID; }
    void setAppInfoAppID(std::optional<QString> value) { m_appInfoAppID = std::move(value); }
    const std::shared_ptr<GroupModel>& group() const { return m_group; }
    void setGroup(std::shared_ptr<GroupModel> value) { m_group = std::move(value); }
    const std::optional<QString>& groupName() const { return m_groupName; }
    void setGroupName(std::optional<QString> value) { m_groupName = std::move(value); }
    const std::optional<QString>& delresult() const { return m_delresult; }
    void setDelresult(std::optional<QString> value) { m_delresult = std::move(value); }

    // JSON key and reader of every field, in declaration order.
    static std::span<const ModelMapper::Key<TallyModel>> keyMap();

private:
    qint32 m_ID = 0;
    std::optional<QString> m_createtime;
    std::optional<QString> m_tally;
    std::optional<QString> m_endtime;
    std::optional<QString> m_begintime;
    qint32 m_duration = 0;
    std::optional<QString> m_unit;
    std::optional<QString> m_unitdis;
    qint32 m_groupid = 0;
    std::optional<QString> m_remark;
    std::optional<QString> m_hint;
    qint32 m_state = 0;
    qint32 m_open = 0;
    qint32 m_launch = 0;
    qint32 m_expire = 0;
    qint32 m_days = 0;
    qint32 m_account = 0;
    std::shared_ptr<AppInfoModel> m_appInfo;
    std::optional<QString> m_appInfoName;
    std::optional<QString> m_appInfoAppID;
    std::shared_ptr<GroupModel> m_group;
    std::optional<QString> m_groupName;
    std::optional<QString> m_delresult;
};
