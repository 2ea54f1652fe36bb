#pragma once

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <QPointer>
#include <functional>
#include <memory>

class CommonModel;
class ScreenRequests;

// Changes the popup title of the service's common settings in one request. The current title
// shows only as the placeholder of the empty field, so the user types the whole new one. Only a
// save the service accepted calls completeBlock and closes the editor; a refusal or a failure
// keeps it open with the typed title.
class TitleViewController : public platform::UIViewController {
    Q_OBJECT
public:
    using CompleteBlock = std::function<void()>;

    static constexpr int titleMaxLength = 50;

    explicit TitleViewController(QObject* parent = nullptr);
    ~TitleViewController() override;

    void viewDidLoad() override;
    // The save button: the checks, then updateTitle.
    void sureAction();
    void updateTitle();

    const std::shared_ptr<CommonModel>& model() const { return m_model; }
    void setModel(std::shared_ptr<CommonModel> model) { m_model = std::move(model); }
    // Called after a save the service accepted, also when the editor has been closed meanwhile.
    void setCompleteBlock(CompleteBlock block) { m_completeBlock = std::move(block); }

    platform::UITextField* titleField() const { return m_titleField; }
    platform::UIButton* saveButton() const { return m_saveButton; }
    bool isSaving() const;

private:
    void titleAccepted();
    void updateSaveButton();

    QPointer<platform::UITextField> m_titleField;
    QPointer<platform::UIButton> m_saveButton;
    std::shared_ptr<CommonModel> m_model;
    CompleteBlock m_completeBlock;
    ScreenRequests* m_requests;
};
