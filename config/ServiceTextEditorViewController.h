#pragma once

#include "kit/views/LoadFailedNotice.h"
#include "platform/foundation/ParameterSet.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UIViewController.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class RequestAnswer;
class ScreenRequests;
namespace platform {
struct HttpError;
class JsonValue;
} // namespace platform

// The cycle that the notice and jump button editors share: load the stored record each time the
// screen is shown, check the fields on save, send the whole record, and close a second after the
// service has taken it.
//
// What the user sees is never overwritten behind their back and never saved unseen:
//  - the form is read-only and the save button off until a load has answered, so a slow answer
//    cannot replace what the user typed, and a save cannot overwrite a record the user never saw;
//  - a load answered "not found" (code 2: nothing stored yet) opens the empty form for a first
//    save; any other refusal or a transport failure leaves the form closed and says why, on the
//    screen as well as in the passing overlay, with a button that loads again in place;
//  - only the newest load counts; a save is sent once however often the button is pressed;
//  - only a save with code 0 closes the editor, and only this editor while it is on top.
class ServiceTextEditorViewController : public platform::UIViewController {
    Q_OBJECT
public:
    enum class LoadState { NotLoaded, Loading, Loaded, LoadFailed };

    // The service's code for "nothing stored under that key": the record was never saved.
    static constexpr qint32 neverSavedCode = 2;
    // How long the success stays on screen before the editor closes.
    static constexpr double closeDelay = 1.0;
    static constexpr double fieldLeft = 15;
    static constexpr double rowHeight = 44;

    explicit ServiceTextEditorViewController(QObject* parent = nullptr);
    ~ServiceTextEditorViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // The save button: the checks, then the save request.
    void sureAction();

    LoadState loadState() const { return m_loadState; }
    bool isSaving() const;
    bool isClosing() const;
    platform::UIButton* saveButton() const { return m_saveButton; }
    platform::UILabel* tipLbl() const { return m_tipLbl; }
    // Shown instead of the save button while the last load has failed.
    platform::UIButton* retryButton() const { return m_loadFailed ? m_loadFailed->button() : nullptr; }
    platform::UILabel* loadFailedLbl() const { return m_loadFailed ? m_loadFailed->label() : nullptr; }

protected:
    // A check that failed: its text, and the field that takes the focus.
    struct FailedCheck {
        QString text;
        std::function<void()> focus;
    };
    struct Request {
        QString path;
        platform::ParameterSet parameters;
    };

    // Builds the editor's fields from the top of the view at y; returns the y below them.
    virtual double buildFields(double y) = 0;
    // Lets the user change the fields or not.
    virtual void setFieldsEditable(bool editable) = 0;
    // Fills the fields from the record of an answer with code 0 (a missing record empties them).
    virtual void fillFields(const platform::JsonValue& data) = 0;
    virtual std::optional<FailedCheck> firstFailedCheck() const = 0;
    virtual Request loadRequest() const = 0;
    virtual Request saveRequest() const = 0;
    virtual QString navigationTitle() const = 0;
    virtual QString tipText() const = 0;
    // The text shown when the service has nothing stored yet and sent no message of its own.
    virtual QString neverSavedText() const = 0;

    // A labelled switch row at y; the switch is returned.
    platform::UISwitch* addSwitchRow(double y, const QString& title, const QString& objectName);
    // A caption above a field at y; returns the y below it.
    double addCaption(double y, const QString& text);

private:
    void loadRecord();
    void loadAnswered(const RequestAnswer& answer);
    void loadFailed(const QString& reason);
    void saveAccepted();
    void setLoadState(LoadState state);
    void updateControls();

    QPointer<platform::UIButton> m_saveButton;
    std::optional<LoadFailedNotice> m_loadFailed;
    QPointer<platform::UILabel> m_tipLbl;
    LoadState m_loadState = LoadState::NotLoaded;
    ScreenRequests* m_requests;
};
