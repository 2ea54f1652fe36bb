#pragma once

#include "config/ServiceTextEditorViewController.h"
#include "platform/uikit/UITextField.h"

#include <memory>

class GroupModel;
class JumpGroupModel;
class JumpModel;

// Edits one jump button of the verification popup that the customer's apps show: the global
// button (jumpType 0) or the button of the group gmodel (any other jumpType). Its caption, jump
// path and on/off switch are loaded, checked and saved whole.
class JumpViewController : public ServiceTextEditorViewController {
    Q_OBJECT
public:
    static constexpr int nameMaxLength = 50;
    static constexpr int urlMaxLength = 200;

    explicit JumpViewController(QObject* parent = nullptr);
    ~JumpViewController() override;

    int jumpType() const { return m_jumpType; }
    void setJumpType(int type) { m_jumpType = type; }
    const std::shared_ptr<GroupModel>& gmodel() const { return m_gmodel; }
    void setGmodel(std::shared_ptr<GroupModel> group) { m_gmodel = std::move(group); }

    // Fill the fields from a record (the global button's fill keeps the notice editor's name).
    void updateNoticeView(const JumpModel& model);
    void updateJumpGroupView(const JumpGroupModel& model);

    platform::UITextField* nameTF() const { return m_nameTF; }
    platform::UITextField* urlTF() const { return m_urlTF; }
    platform::UISwitch* noticeSwitch() const { return m_noticeSwitch; }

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
    bool isGlobal() const { return m_jumpType == 0; }
    void showFields(const std::optional<QString>& name, const std::optional<QString>& url, qint32 state);
    platform::UITextField* addTextField(double y, const QString& caption, const QString& objectName);

    QPointer<platform::UITextField> m_nameTF;
    QPointer<platform::UITextField> m_urlTF;
    QPointer<platform::UISwitch> m_noticeSwitch;
    int m_jumpType = 0;
    std::shared_ptr<GroupModel> m_gmodel;
};
