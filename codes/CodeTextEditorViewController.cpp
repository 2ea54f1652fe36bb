#include "codes/CodeTextEditorViewController.h"

#include "codes/TextEntryForm.h"
#include "kit/models/RootModelArray.h"
#include "kit/models/TallyModel.h"
#include "kit/services/AnswerOverlay.h"
#include "kit/services/RequestChain.h"
#include "kit/services/ServiceRequest.h"
#include "platform/foundation/HttpClient.h"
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
    : UIViewController(parent), m_field(std::move(field)) {}

void CodeTextEditorViewController::viewDidLoad() {
    navigationItem()->setTitle(m_field.title);
    const auto selection = m_selection.lock();
    if (selection && !selection->isEmpty()) {
        m_mode = Mode::Selection;
    } else if (m_model) {
        m_mode = Mode::OneCode;
    }
    m_form = TextEntryForm::loadFromInterfaceFile(view()->bounds());
    view()->addSubview(m_form);
    // The current value shows only as a placeholder: the field starts empty.
    if (m_mode == Mode::OneCode) {
        m_form->textField()->setPlaceholder(m_field.currentValue(*m_model).value_or(QString()));
    } else {
        m_form->textField()->setPlaceholder(m_field.selectionPlaceholder);
    }
    QPointer<CodeTextEditorViewController> self(this);
    m_form->sureButton()->addTarget([self] {
        if (self) {
            self->sureAction();
        }
    });
}

UITextField* CodeTextEditorViewController::textField() const {
    return m_form ? m_form->textField() : nullptr;
}

bool CodeTextEditorViewController::isSending() const {
    return m_oneCodeOut || (m_chain && m_chain->isRunning());
}

void CodeTextEditorViewController::sureAction() {
    if (!m_form || isSending()) {
        return;
    }
    UITextField* field = m_form->textField();
    const QString text = field->text();
    if (text.size() > maxLength) {
        field->setText(QString());
        field->setPlaceholder(m_field.tooLongPlaceholder);
        field->becomeFirstResponder();
        return;
    }
    switch (m_mode) {
    case Mode::OneCode:
        updateOneCode(text);
        break;
    case Mode::Selection:
        updateSelection(text);
        break;
    case Mode::NoCode:
        StatusOverlay::showInfoWithStatus(QString::fromUtf8(noCodeText));
        break;
    }
}

void CodeTextEditorViewController::updateOneCode(const QString& text) {
    m_oneCodeOut = true;
    StatusOverlay::showWithStatus(QString::fromUtf8(waitingText));
    ParameterSet parameters;
    parameters.setInteger(QStringLiteral("id"), m_model->ID());
    parameters.setText(m_field.key, text);
    QPointer<CodeTextEditorViewController> self(this);
    ServiceRequest::put(
        m_field.path, parameters,
        [self](const RequestAnswer& answer) {
            const bool accepted = AnswerOverlay::show(
                answer.array(), AnswerOverlay::SuccessText::serviceMessage(), codeTextRefusedFallback);
            if (!self) {
                return;
            }
            self->m_oneCodeOut = false;
            if (accepted) {
                self->finishEdit();
            }
        },
        [self](const HttpError& error) {
            AnswerOverlay::showFailure(error);
            if (self) {
                self->m_oneCodeOut = false;
            }
        });
}

void CodeTextEditorViewController::updateSelection(const QString& text) {
    const std::shared_ptr<TallyList> live = m_selection.lock();
    const TallyList snapshot = live ? *live : TallyList();
    if (snapshot.isEmpty()) {
        // The list dropped its selection since the editor opened (it reloaded): nothing to change.
        StatusOverlay::showInfoWithStatus(QString::fromUtf8(noCodeText));
        return;
    }
    RequestChain::Operation operation;
    operation.waitingText = QString::fromUtf8(waitingText);
    operation.logLine = m_field.chainLogLine;
    operation.refusalFallback = codeTextRefusedFallback;
    const QString path = m_field.path;
    const QString key = m_field.key;
    operation.step = [path, key, text](const TallyModel& code) {
        ParameterSet parameters;
        parameters.setInteger(QStringLiteral("id"), code.ID());
        parameters.setText(key, text);
        return RequestChain::Step{"PUT", path, parameters};
    };
    std::weak_ptr<TallyList> selection = m_selection;
    QPointer<CodeTextEditorViewController> self(this);
    m_chain = RequestChain::start(snapshot, std::move(operation),
                                  [selection, self](const RequestChain::Outcome& outcome) {
                                      // The list's selection follows the run whether or not the
                                      // editor is still there.
                                      if (const auto live = selection.lock()) {
                                          *live = RequestChain::withoutDone(*live, outcome);
                                      }
                                      if (self && outcome.result == RequestChain::Result::Finished) {
                                          self->finishEdit();
                                      }
                                  });
}

void CodeTextEditorViewController::finishEdit() {
    // The block may close screens of its own; take it before anything else happens.
    const std::function<void()> complete = m_completeBlock;
    if (complete) {
        complete();
    }
    UINavigationController* nav = navigationController();
    if (nav && nav->topViewController() == this) {
        nav->popViewControllerAnimated(true);
    }
}
