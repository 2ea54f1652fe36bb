#pragma once

#include "platform/uikit/UIViewController.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class RequestChain;
class TallyModel;
class TextEntryForm;
namespace platform {
class UITextField;
}

// An editor of one text field of codes (the hint, the remark), for one code or for the code
// list's selection. The opener sets either the code (setModel) or the list's selection
// (setTempMultipleArray) and the complete block, then pushes it.
//
// The mode is decided once, when the view is built: the selection when it holds a code then,
// else the one code. Emptying the selection later does not turn the editor into a one-code
// editor without a code.
//
// Confirming takes the text as typed (no trimming, up to 50 UTF-16 units) and, in selection
// mode, a snapshot of the selection; a run then sends that text whatever the field shows later.
// A second confirm while a request or run is out is ignored. Only a full success calls the
// complete block and closes the editor; a refusal or failure shows it and keeps the text. After a
// run the selection holds exactly the codes not yet changed, also when the editor is gone by then.
class CodeTextEditorViewController : public platform::UIViewController {
    Q_OBJECT
public:
    using TallyList = QList<std::shared_ptr<TallyModel>>;
    enum class Mode { NoCode, OneCode, Selection };

    static constexpr int maxLength = 50;
    static constexpr const char* waitingText = "正在设置...";
    static constexpr const char* noCodeText = "当前没有选中记录";

    void setModel(std::shared_ptr<TallyModel> model) { m_model = std::move(model); }
    const std::shared_ptr<TallyModel>& model() const { return m_model; }
    // The code list's own selection: the editor reads it when confirmed and leaves in it the codes
    // not yet changed. It does not keep the list alive.
    void setTempMultipleArray(const std::shared_ptr<TallyList>& selection) { m_selection = selection; }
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
        std::function<std::optional<QString>(const TallyModel&)> currentValue;
    };
    CodeTextEditorViewController(Field field, QObject* parent);

private:
    void updateOneCode(const QString& text);
    void updateSelection(const QString& text);
    void finishEdit();

    Field m_field;
    std::shared_ptr<TallyModel> m_model;
    std::weak_ptr<TallyList> m_selection;
    std::function<void()> m_completeBlock;
    QPointer<TextEntryForm> m_form;
    Mode m_mode = Mode::NoCode;
    bool m_oneCodeOut = false;
    std::shared_ptr<RequestChain> m_chain;
};
