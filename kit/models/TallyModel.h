/*
 * Holds one code's fields behind getters and setters that always speak std::optional<QString> for
 * texts and shared_ptr for nested records, whatever the stored form. During decoding the key map,
 * befriended through RecordKeys, writes the private fields directly and does not go through the
 * setters. m_tally and m_remark pass through RecordText::stored and loaded, so a null QString
 * means absent. The other texts are CompactText, converted on each get and set. Nested app and
 * group records may be shared with other codes of the same decode.
 */
#pragma once

#include "kit/models/AppInfoModel.h"
#include "kit/models/CompactText.h"
#include "kit/models/GroupModel.h"
#include "kit/models/RecordText.h"

#include <QString>
#include <memory>
#include <optional>

// One authorization code of the customer, as the service lists it. A plain record, filled from JSON by
// ModelMapper through its key map; integers start at 0, texts and nested records start absent. The code
// and its remark, a code's own texts that every cell reads, are kept as RecordText says; the other
// texts, mostly empty, shared or times, as CompactText.
class TallyModel {
public:
    // A missing "id" key leaves the start value 0, and so does a value that ModelMapper cannot
    // read as an integer, through value_or(0).
    qint32 ID() const { return m_ID; }
    void setID(qint32 value) { m_ID = value; }
    // Each call builds a new std::optional from the CompactText; callers that read it often may
    // keep the result.
    std::optional<QString> createtime() const { return m_createtime.value(); }
    void setCreatetime(std::optional<QString> value) { m_createtime = CompactText(std::move(value)); }
    // A null stored QString comes back as nullopt; an empty non-null one comes back as a present
    // empty text.
    std::optional<QString> tally() const { return RecordText::loaded(m_tally); }
    // std::nullopt stores a null QString; a present but null QString becomes a non-null empty one,
    // so it still reads back as present.
    void setTally(std::optional<QString> value) { m_tally = RecordText::stored(std::move(value)); }
    std::optional<QString> endtime() const { return m_endtime.value(); }
    void setEndtime(std::optional<QString> value) { m_endtime = CompactText(std::move(value)); }
    std::optional<QString> begintime() const { return m_begintime.value(); }
    void setBegintime(std::optional<QString> value) { m_begintime = CompactText(std::move(value)); }
    qint32 duration() const { return m_duration; }
    void setDuration(qint32 value) { m_duration = value; }
    std::optional<QString> unit() const { return m_unit.value(); }
    void setUnit(std::optional<QString> value) { m_unit = CompactText(std::move(value)); }
    std::optional<QString> unitdis() const { return m_unitdis.value(); }
    void setUnitdis(std::optional<QString> value) { m_unitdis = CompactText(std::move(value)); }
    qint32 groupid() const { return m_groupid; }
    void setGroupid(qint32 value) { m_groupid = value; }
    // Same absent and empty rules as tally(), through RecordText.
    std::optional<QString> remark() const { return RecordText::loaded(m_remark); }
    void setRemark(std::optional<QString> value) { m_remark = RecordText::stored(std::move(value)); }
    std::optional<QString> hint() const { return m_hint.value(); }
    void setHint(std::optional<QString> value) { m_hint = CompactText(std::move(value)); }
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
    // Returned by reference to the shared pointer; the record it points to may be the same object
    // as other codes' appInfo, so editing it changes them all.
    const std::shared_ptr<AppInfoModel>& appInfo() const { return m_appInfo; }
    void setAppInfo(std::shared_ptr<AppInfoModel> value) { m_appInfo = std::move(value); }
    std::optional<QString> appInfoName() const { return m_appInfoName.value(); }
    void setAppInfoName(std::optional<QString> value) { m_appInfoName = CompactText(std::move(value)); }
    std::optional<QString> appInfoAppID() const { return m_appInfoAppID.value(); }
    void setAppInfoAppID(std::optional<QString> value) { m_appInfoAppID = CompactText(std::move(value)); }
    const std::shared_ptr<GroupModel>& group() const { return m_group; }
    void setGroup(std::shared_ptr<GroupModel> value) { m_group = std::move(value); }
    std::optional<QString> groupName() const { return m_groupName.value(); }
    void setGroupName(std::optional<QString> value) { m_groupName = CompactText(std::move(value)); }
    std::optional<QString> delresult() const { return m_delresult.value(); }
    void setDelresult(std::optional<QString> value) { m_delresult = CompactText(std::move(value)); }

private:
    // Its key map names the fields.
    template <class> friend struct RecordKeys;

    // Integers first, so that no field leaves a gap before the next.
    qint32 m_ID = 0;
    qint32 m_duration = 0;
    qint32 m_groupid = 0;
    qint32 m_state = 0;
    qint32 m_open = 0;
    qint32 m_launch = 0;
    qint32 m_expire = 0;
    qint32 m_days = 0;
    qint32 m_account = 0;
    // The nine integers come first; the texts and pointers follow. Decoding goes by key, so the
    // order of fields does not affect it.
    CompactText m_createtime;
    // Written by RecordDecoder::text: any JSON string, even an empty one, gives a non-null text,
    // and other kinds go through RecordText::stored.
    QString m_tally;
    CompactText m_endtime;
    CompactText m_begintime;
    CompactText m_unit;
    CompactText m_unitdis;
    QString m_remark;
    CompactText m_hint;
    // Set to nullptr when the JSON value is not an object; otherwise it may point to a record
    // shared with other codes.
    std::shared_ptr<AppInfoModel> m_appInfo;
    // Read from its own "appInfoName" key. No setter here updates it from m_appInfo or the other
    // way round.
    CompactText m_appInfoName;
    CompactText m_appInfoAppID;
    std::shared_ptr<GroupModel> m_group;
    CompactText m_groupName;
    CompactText m_delresult;
};
