/*
 * Edits one text field of codes, either for a single code or for every code selected in a list,
 * using a form loaded from an interface file. `viewDidLoad` picks the mode once: a list with a
 * non-empty selection wins, a set model means one code, and otherwise the mode keeps its initial
 * value. `m_field` supplies the title, placeholders, request path, parameter key and the current
 * value. `sureAction` checks the length, then sends a single PUT through `ScreenRequests` or
 * starts a `TallySelectionRun` that issues one PUT per selected code through a `RequestChain`.
 * Both paths end in `finishEdit`, which runs the completion block and closes the editor if it is
 * on top.
 */
#include "codes/CodeTextEditorViewController.h"

#include "codes/TallySelectionRun.h"
#include "codes/TextEntryForm.h"
#include "codes/models/TallyListModel.h"
#include "kit/models/TallyModel.h"
#include "kit/screenservices/RequestChain.h"
#include "kit/screenservices/ScreenRequests.h"
#include "kit/views/AlertHelper.h"
#include "kit/views/ScreenClosing.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITextField.h"

using namespace platform;

namespace {
const QString codeTextRefusedFallback = QStringLiteral("设置失败");
}

CodeTextEditorViewController::CodeTextEditorViewController(Field field, QObject* parent)
    : UIViewController(parent), m_field(std::move(field)), m_requests(new ScreenRequests(this)) {}

void CodeTextEditorViewController::setListModel(TallyListModel* list) {
    m_list = list;
}

void CodeTextEditorViewController::viewDidLoad() {
    navigationItem()->setTitle(m_field.title);
    // A selection wins over a single code when both are set. The mode is not chosen again, so the
    // list and model must be in place before the view loads.
    if (m_list && !m_list->selection().isEmpty()) {
        m_mode = Mode::Selection;
    } else if (m_model) {
        m_mode = Mode::OneCode;
    }
    m_form = TextEntryForm::loadFromInterfaceFile(view()->bounds());
    view()->addSubview(m_form);
    // The current value shows only as a placeholder: the field starts empty.
    if (m_mode == Mode::OneCode) {
        // `OneCode` is chosen only when `m_model` is set, so the dereference has a model behind
        // it.
        m_form->textField()->setPlaceholder(m_field.currentValue(*m_model).value_or(QString()));
    } else {
        m_form->textField()->setPlaceholder(m_field.selectionPlaceholder);
    }
    m_form->sureButton()->addTarget(this, [this] { sureAction(); });
}

UITextField* CodeTextEditorViewController::textField() const {
    return m_form ? m_form->textField() : nullptr;
}

bool CodeTextEditorViewController::isSending() const {
    // Covers both the single request and a running chain, so neither path can start while the
    // other is out.
    return m_requests->isChanging() || (m_chain && m_chain->isRunning());
}

void CodeTextEditorViewController::sureAction() {
    if (!m_form || isSending()) {
        return;
    }
    UITextField* field = m_form->textField();
    const QString text = field->text();
    // A text over `maxLength` is not cut short: the field is emptied, the placeholder says why,
    // focus returns to the field and nothing is sent.
    if (text.size() > maxLength) {
        field->setText(QString());
        field->setPlaceholder(m_field.tooLongPlaceholder);
        field->becomeFirstResponder();
        return;
    }
    switch (m_mode) {
    case Mode::OneCode:
        // An empty entry clears the value, and that is confirmed first. When the value is already
        // empty, the empty text is sent without asking.
        if (text.isEmpty() && !m_field.currentValue(*m_model).value_or(QString()).isEmpty()) {
            confirmClear();
        } else {
            updateOneCode(text);
        }
        break;
    case Mode::Selection:
        updateSelection(text);
        break;
    case Mode::NoCode:
        // With neither a selection nor a code, only an info notice shows.
        StatusOverlay::showInfoWithStatus(QString::fromUtf8(TallySelectionRun::noSelectionText));
        break;
    }
}

void CodeTextEditorViewController::confirmClear() {
    // Cancelling the alert does nothing; only the confirming answer sends the clear.
    AlertHelper::confirm(this, m_field.clearQuestion, [this] { updateOneCode(QString()); });
}

void CodeTextEditorViewController::updateOneCode(const QString& text) {
    ParameterSet parameters;
    // The code's `ID` and the entered text under the field's key are the only parameters.
    parameters.setInteger(QStringLiteral("id"), m_model->ID());
    parameters.setText(m_field.key, text);
    ScreenRequests::Feedback feedback;
    feedback.waiting = AnswerOverlay::WaitingText::text(QString::fromUtf8(waitingText));
    feedback.refusalFallback = codeTextRefusedFallback;
    // The record screen and the list follow the announcement, also when this editor was left.
    m_requests->change(ScreenRequests::Request::put(m_field.path, parameters),
                       ChangeAnnouncement::Touch::Codes, feedback,
                       [this](const RequestAnswer&) { finishEdit(); });
}

void CodeTextEditorViewController::updateSelection(const QString& text) {
    RequestChain::Operation operation;
    operation.waitingText = QString::fromUtf8(waitingText);
    operation.logLine = m_field.chainLogLine;
    operation.refusalFallback = codeTextRefusedFallback;
    const QString path = m_field.path;
    const QString key = m_field.key;
    // Path, key and text are copied into the step, so every code in the run gets the same text
    // even if the field changes meanwhile.
    operation.step = [path, key, text](const TallyModel& code) {
        ParameterSet parameters;
        parameters.setInteger(QStringLiteral("id"), code.ID());
        parameters.setText(key, text);
        return RequestChain::Step{"PUT", path, parameters};
    };
    // The list dropped its selection since the editor opened (it reloaded): the run says there is
    // nothing to change.
    m_chain = TallySelectionRun::start(m_list, std::move(operation), this,
                                       [this](const RequestChain::Outcome& outcome) {
                                           // Only a finished run closes the editor; any other
                                           // result leaves it open with the text still in place.
                                           if (outcome.result == RequestChain::Result::Finished) {
                                               finishEdit();
                                           }
                                       });
}

void CodeTextEditorViewController::finishEdit() {
    // The block may close screens of its own; take it before anything else happens.
    const std::function<void()> complete = m_completeBlock;
    if (complete) {
        complete();
    }
    // The editor closes only when it is still the top screen, so a block that already moved
    // elsewhere is not undone.
    ScreenClosing::popIfOnTop(this);
}
