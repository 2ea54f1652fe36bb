#pragma once

#include "platform/uikit/UIViewController.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class RequestChain;
class ScreenRequests;
class TallyListModel;
class TallyModel;
class TextEntryForm;
namespace platform {
class UITextField;
}

// An editor of one text field of codes (the hint, the remark), for one code or for the code
// list's selection. The opener sets either the code (setModel) and the complete block, or the
// list (setListModel), then pushes it.
//
// The mode is decided once, when the view is built: the selection when it holds a code then,
// else the one code. Emptying the selection later does not turn the editor into a one-code
// editor without a code.
//
// Confirming takes the text as typed (no trimming, up to 50 UTF-16 units) and, in selection
// mode, a snapshot of the selection; a run then sends that text whatever the field shows later.
// The one code's value shows only as the field's placeholder, so an empty field looks filled:
// confirming it empty asks first when that would erase a value.
// A second confirm while a request or run is out is ignored. Only a full success closes the
// editor (and, for one code, calls the complete block); a refusal or failure shows it and keeps the
// text. A run over the selection holds the list's run slot like the list's own runs, so the list
// takes no taps meanwhile; the list follows its end (the selection keeps exactly the codes not yet
// changed, a full run reloads the list and leaves selection mode), also when the editor is gone.
class CodeTextEditorViewController : public platform::UIViewController {
    Q_OBJECT
public:
    using TallyList = QList<std::shared_ptr<TallyModel>>;
    enum class Mode { NoCode, OneCode, Selection };

    static constexpr int maxLength = 50;
    static constexpr const char* waitingText = "正在设置...";

    void setModel(std::shared_ptr<TallyModel> model) { m_model = std::move(model); }
    const std::shared_ptr<TallyModel>& model() const { return m_model; }
    // The code list whose selection the editor changes. It does not keep the list alive.
    void setListModel(TallyListModel* list);
    void setCompleteBlock(std::function<void()> block) { m_completeBlock = std::move(block); }

    void viewDidLoad() override;
    // The confirm button.
    void sureAction();

    Mode mode() const { return m_mode; }
    bool isSending() const;
    platform::UITextField* textField() const;

protected:
    // What tells the two editors apart.
    struct Field {
        QString title;
        QString selectionPlaceholder;
        QString tooLongPlaceholder;
        QString path;
        QString key;
        // Logged after each accepted step of a run, with the codes left before it.
        QString chainLogLine;
        // Asked before an empty text erases the one code's value.
        QString clearQuestion;
        std::function<std::optional<QString>(const TallyModel&)> currentValue;
    };
    CodeTextEditorViewController(Field field, QObject* parent);

private:
    void confirmClear();
    void updateOneCode(const QString& text);
    void updateSelection(const QString& text);
    void finishEdit();

    Field m_field;
    std::shared_ptr<TallyModel> m_model;
    QPointer<TallyListModel> m_list;
    std::function<void()> m_completeBlock;
    QPointer<TextEntryForm> m_form;
    Mode m_mode = Mode::NoCode;
    ScreenRequests* m_requests = nullptr;
    std::shared_ptr<RequestChain> m_chain;
};
