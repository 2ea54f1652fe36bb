#pragma once

#include "kit/services/ChangeAnnouncement.h"
#include "platform/uikit/UIViewController.h"

#include <QByteArray>
#include <QPointer>
#include <functional>
#include <memory>

class GroupModel;
class ScreenRequests;
class TextEntryForm;
namespace platform {
class ParameterSet;
class UITextField;
} // namespace platform

// Adds a group (no model) or renames one (model set). The name goes out as typed, 1 to 10 UTF-16
// units. Only an accepted answer runs the complete block and closes the editor, 0.51 s later; a
// refusal or failure is shown and the typed name stays. A confirm while a request is out, or
// while an accepted editor waits to close, is ignored.
class EditGroupViewController : public platform::UIViewController {
    Q_OBJECT
public:
    static constexpr int maxNameLength = 10;
    static constexpr double closeDelay = 0.51;
    static constexpr const char* lengthPlaceholder = "输入组名长度不能超过10";

    explicit EditGroupViewController(QObject* parent = nullptr);

    void setModel(std::shared_ptr<GroupModel> model) { m_model = std::move(model); }
    const std::shared_ptr<GroupModel>& model() const { return m_model; }
    void setCompleteBlock(std::function<void()> block) { m_completeBlock = std::move(block); }

    void viewDidLoad() override;
    void sureAction();
    void opertionAdd(const QString& name);
    void opertionUpdate(const QString& name);

    platform::UITextField* nameTF() const;
    // A request is out, or an accepted editor waits to close.
    bool isSending() const;

private:
    void send(const QByteArray& method, const QString& path, const QString& waitingText,
              const QString& refusalFallback, const platform::ParameterSet& parameters,
              ChangeAnnouncement::Touches touches);

    std::shared_ptr<GroupModel> m_model;
    std::function<void()> m_completeBlock;
    QPointer<TextEntryForm> m_form;
    ScreenRequests* m_requests;
};
