#pragma once

#include "config/ServiceTextEditorViewController.h"
#include "kit/views/PlaceholderTextView.h"
#include "platform/uikit/UITextField.h"

#include <memory>

class GroupModel;
class NoticeGroupModel;
class NoticeModel;

// Edits one notice that the service shows to the users of the customer's apps at every start:
// the global notice (noticeType 0) or the notice of the group gmodel (any other noticeType). Its
// text, jump path, on/off switch and force switch are loaded, checked and saved whole.
class NoticeViewController : public ServiceTextEditorViewController {
    Q_OBJECT
public:
    static constexpr int contentMaxLength = 100;
    static constexpr int urlMaxLength = 200;

    explicit NoticeViewController(QObject* parent = nullptr);
    ~NoticeViewController() override;

    int noticeType() const { return m_noticeType; }
    void setNoticeType(int type) { m_noticeType = type; }
    const std::shared_ptr<GroupModel>& gmodel() const { return m_gmodel; }
    void setGmodel(std::shared_ptr<GroupModel> group) { m_gmodel = std::move(group); }

    // Fill the fields from a record.
    void updateNoticeView(const NoticeModel& model);
    void updateNoticeGroupView(const NoticeGroupModel& model);

    PlaceholderTextView* contentTV() const { return m_contentTV; }
    platform::UITextField* urlTF() const { return m_urlTF; }
    platform::UISwitch* noticeSwitch() const { return m_noticeSwitch; }
    platform::UISwitch* compelSwitch() const { return m_compelSwitch; }

protected:
    double buildFields(double y) override;
    void setFieldsEditable(bool editable) override;
    void fillFields(const platform::JsonValue& data) override;
    std::optional<FailedCheck> firstFailedCheck() const override;
    Request loadRequest() const override;
    Request saveRequest() const override;
    QString navigationTitle() const override;
    QString tipText() const override;
    QString neverSavedText() const override;

private:
    bool isGlobal() const { return m_noticeType == 0; }
    void showFields(const std::optional<QString>& content, const std::optional<QString>& url, qint32 state,
                    qint32 compel);

    QPointer<PlaceholderTextView> m_contentTV;
    QPointer<platform::UITextField> m_urlTF;
    QPointer<platform::UISwitch> m_noticeSwitch;
    QPointer<platform::UISwitch> m_compelSwitch;
    int m_noticeType = 0;
    std::shared_ptr<GroupModel> m_gmodel;
};
