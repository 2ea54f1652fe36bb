#pragma once

#include "kit/models/AppInfoModel.h"
#include "kit/models/GroupModel.h"
#include "kit/models/ModelMapper.h"
#include "kit/models/RecordText.h"

#include <QString>
#include <memory>
#include <optional>
#include <span>

// One authorization code of the customer, as the service lists it. A plain record, filled from JSON by
// ModelMapper through keyMap(); integers start at 0, texts and nested records start absent (texts kept as
// RecordText says).
class TallyModel {
public:
    qint32 ID() const { return m_ID; }
    void setID(qint32 value) { m_ID = value; }
    std::optional<QString> createtime() const { return RecordText::loaded(m_createtime); }
    void setCreatetime(std::optional<QString> value) { m_createtime = RecordText::stored(std::move(value)); }
    std::optional<QString> tally() const { return RecordText::loaded(m_tally); }
    void setTally(std::optional<QString> value) { m_tally = RecordText::stored(std::move(value)); }
    std::optional<QString> endtime() const { return RecordText::loaded(m_endtime); }
    void setEndtime(std::optional<QString> value) { m_endtime = RecordText::stored(std::move(value)); }
    std::optional<QString> begintime() const { return RecordText::loaded(m_begintime); }
    void setBegintime(std::optional<QString> value) { m_begintime = RecordText::stored(std::move(value)); }
    qint32 duration() const { return m_duration; }
    void setDuration(qint32 value) { m_duration = value; }
    std::optional<QString> unit() const { return RecordText::loaded(m_unit); }
    void setUnit(std::optional<QString> value) { m_unit = RecordText::stored(std::move(value)); }
    std::optional<QString> unitdis() const { return RecordText::loaded(m_unitdis); }
    void setUnitdis(std::optional<QString> value) { m_unitdis = RecordText::stored(std::move(value)); }
    qint32 groupid() const { return m_groupid; }
    void setGroupid(qint32 value) { m_groupid = value; }
    std::optional<QString> remark() const { return RecordText::loaded(m_remark); }
    void setRemark(std::optional<QString> value) { m_remark = RecordText::stored(std::move(value)); }
    std::optional<QString> hint() const { return RecordText::loaded(m_hint); }
    void setHint(std::optional<QString> value) { m_hint = RecordText::stored(std::move(value)); }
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
    std::optional<QString> appInfoName() const { return RecordText::loaded(m_appInfoName); }
    void setAppInfoName(std::optional<QString> value) {
        m_appInfoName = RecordText::stored(std::move(value));
    }
    std::optional<QString> appInfoAppID() const { return RecordText::loaded(m_appInfoAppID); }
    void setAppInfoAppID(std::optional<QString> value) {
        m_appInfoAppID = RecordText::stored(std::move(value));
    }
    const std::shared_ptr<GroupModel>& group() const { return m_group; }
    void setGroup(std::shared_ptr<GroupModel> value) { m_group = std::move(value); }
    std::optional<QString> groupName() const { return RecordText::loaded(m_groupName); }
    void setGroupName(std::optional<QString> value) { m_groupName = RecordText::stored(std::move(value)); }
    std::optional<QString> delresult() const { return RecordText::loaded(m_delresult); }
    void setDelresult(std::optional<QString> value) { m_delresult = RecordText::stored(std::move(value)); }

    // JSON key and reader of every field, in declaration order.
    static std::span<const ModelMapper::Key<TallyModel>> keyMap();

private:
    qint32 m_ID = 0;
    QString m_createtime;
    QString m_tally;
    QString m_endtime;
    QString m_begintime;
    qint32 m_duration = 0;
    QString m_unit;
    QString m_unitdis;
    qint32 m_groupid = 0;
    QString m_remark;
    QString m_hint;
    qint32 m_state = 0;
    qint32 m_open = 0;
    qint32 m_launch = 0;
    qint32 m_expire = 0;
    qint32 m_days = 0;
    qint32 m_account = 0;
    std::shared_ptr<AppInfoModel> m_appInfo;
    QString m_appInfoName;
    QString m_appInfoAppID;
    std::shared_ptr<GroupModel> m_group;
    QString m_groupName;
    QString m_delresult;
};
