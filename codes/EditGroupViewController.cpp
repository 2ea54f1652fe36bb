/*
 * Adds a group or renames one through a text form and a single change request. sureAction checks
 * the typed name, then opertionAdd or opertionUpdate picks the method, path, parameters and the
 * lists the change touches, and send issues it through the screen's ScreenRequests. On an accepted
 * answer, changes are closed for good and, closeDelay seconds later, the complete block runs and
 * the screen pops. isSending reads that same request state, so a tap while a request is out or
 * while the screen waits to close does nothing.
 */
#include "codes/EditGroupViewController.h"

#include "codes/TextEntryForm.h"
#include "kit/models/GroupModel.h"
#include "kit/screenservices/ScreenRequests.h"
#include "kit/views/ScreenClosing.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/ParameterSet.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITextField.h"

using namespace platform;

EditGroupViewController::EditGroupViewController(QObject* parent)
    : UIViewController(parent), m_requests(new ScreenRequests(this)) {}

void EditGroupViewController::viewDidLoad() {
    // The model decides the title here and, in sureAction, whether the name is added or renamed.
    navigationItem()->setTitle(m_model ? QStringLiteral("编辑") : QStringLiteral("新增"));
    m_form = TextEntryForm::loadFromInterfaceFile(view()->bounds());
    view()->addSubview(m_form);
    // A rename types the whole new name: the old one is only the placeholder.
    m_form->textField()->setPlaceholder(m_model ? m_model->name().value_or(QString())
                                                : QStringLiteral("输入分组名称"));
    m_form->sureButton()->addTarget(this, [this] { sureAction(); });
}

UITextField* EditGroupViewController::nameTF() const {
    return m_form ? m_form->textField() : nullptr;
}

bool EditGroupViewController::isSending() const {
    return m_requests->isChanging() || m_requests->areChangesClosed();
}

void EditGroupViewController::sureAction() {
    // Without a loaded form there is no text to read; a request or a closing screen also ends the
    // tap here.
    if (!m_form || isSending()) {
        return;
    }
    UITextField* field = m_form->textField();
    const QString name = field->text();
    // size() counts UTF-16 units: a name of 11 units, like an empty one, is refused and no request
    // goes out.
    if (name.isEmpty() || name.size() > maxNameLength) {
        // The text is cleared so the length hint shows as the placeholder; in a rename it replaces
        // the old name shown there.
        field->setText(QString());
        field->setPlaceholder(QString::fromUtf8(lengthPlaceholder));
        field->becomeFirstResponder();
        return;
    }
    if (m_model) {
        opertionUpdate(name);
    } else {
        opertionAdd(name);
    }
}

void EditGroupViewController::opertionAdd(const QString& name) {
    send("POST", QStringLiteral("/auth/insertGroupApi"), QStringLiteral("正在新增..."),
         QStringLiteral("新增失败"), ParameterSet().setText(QStringLiteral("name"), name),
         ChangeAnnouncement::Touch::Groups);
}

void EditGroupViewController::opertionUpdate(const QString& name) {
    // Without a model there is no id to send, so nothing goes out.
    if (!m_model) {
        return;
    }
    send("PUT", QStringLiteral("/auth/updateGroupNameApi"), QStringLiteral("正在修改..."),
         QStringLiteral("修改失败"),
         ParameterSet().setInteger(QStringLiteral("id"), m_model->ID()).setText(QStringLiteral("name"), name),
         // The codes of the group show its name.
         ChangeAnnouncement::Touch::Groups | ChangeAnnouncement::Touch::Codes);
}

void EditGroupViewController::send(const QByteArray& method, const QString& path, const QString& waitingText,
                                   const QString& refusalFallback, const ParameterSet& parameters,
                                   ChangeAnnouncement::Touches touches) {
    ScreenRequests::Feedback feedback;
    feedback.waiting = AnswerOverlay::WaitingText::text(waitingText);
    feedback.refusalFallback = refusalFallback;
    m_requests->change({method, path, parameters, {}}, touches, feedback, [this](const RequestAnswer&) {
        // Closed until it closes: a second tap must not add the group twice.
        m_requests->closeChanges();
        // The delayed step is given this screen as its context and comes closeDelay seconds after
        // the accepted answer.
        MainQueue::after(closeDelay, this, [this] {
            // The block is copied to a local before it runs, so the call goes through the copy,
            // not the member.
            const std::function<void()> complete = m_completeBlock;
            if (complete) {
                complete();
            }
            ScreenClosing::popIfOnTop(this);
        });
    });
}
