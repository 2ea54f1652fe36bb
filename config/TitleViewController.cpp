/*
 * Builds the title editor: a text field whose placeholder shows the model's current title, and a
 * save button that calls sureAction (Enter in the field does the same). sureAction checks the
 * typed text, and updateTitle sends it as a PUT through m_requests. While that request is pending,
 * isSaving is true and updateSaveButton dims the button. An accepted save runs titleAccepted,
 * which calls the completion block and pops the editor if it is on top, while a refusal only
 * restores the button. sureAction and updateTitle do nothing until viewDidLoad has created the
 * field.
 */
#include "config/TitleViewController.h"

#include "kit/models/CommonModel.h"
#include "kit/screenservices/ScreenRequests.h"
#include "kit/views/FormButton.h"
#include "kit/views/ScreenClosing.h"
#include "platform/uikit/KeyboardFocus.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UITextField.h"

using namespace platform;

namespace {
// The endpoint that receives the typed title as the "title" parameter.
const QString titleSavePath = QStringLiteral("/auth/updateCommonTitleApi");
const QString titleDefaultPlaceholder = QStringLiteral("输入标题");
const QString titleSaveRefusedText = QStringLiteral("修改失败");
// The left inset of both field and button; their width subtracts it on both sides, so bounds 375
// wide give a width of 345.
constexpr double titleFieldLeft = 15;
constexpr double titleRowHeight = 44;
} // namespace

TitleViewController::TitleViewController(QObject* parent)
    : UIViewController(parent), m_requests(new ScreenRequests(this)) {}

TitleViewController::~TitleViewController() = default;

void TitleViewController::viewDidLoad() {
    navigationItem()->setTitle(QStringLiteral("弹窗标题"));
    view()->setBackgroundColor(UIColor::colorWithWhite(0.95));
    const double width = view()->bounds().width() - 2 * titleFieldLeft;

    m_titleField = new UITextField(QRectF(titleFieldLeft, 15, width, titleRowHeight));
    m_titleField->setObjectName(QStringLiteral("titleField"));
    m_titleField->setFont(UIFont::systemFontOfSize(15));
    m_titleField->setBackgroundColor(UIColor::whiteColor());
    m_titleField->setCornerRadius(5);
    m_titleField->setClearButtonMode(UITextField::ViewMode::WhileEditing);
    m_titleField->setAutoresizingMask(UIView::FlexibleWidth);
    // A blank 10-point left view keeps the text off the rounded edge; with mode Always it pads
    // even when the field is not being edited.
    m_titleField->setLeftView(new UIView(QRectF(0, 0, 10, titleRowHeight)));
    m_titleField->setLeftViewMode(UITextField::ViewMode::Always);
    // The current title only fills the placeholder. A missing model, a missing title or an empty
    // title all fall back to the default placeholder.
    const QString current = m_model ? m_model->title().value_or(QString()) : QString();
    m_titleField->setPlaceholder(current.isEmpty() ? titleDefaultPlaceholder : current);
    view()->addSubview(m_titleField);

    // The button sits 20 points below the field: 15 + 44 + 20 = 79.
    m_saveButton =
        FormButton::make(QRectF(titleFieldLeft, m_titleField->frame().bottom() + 20, width, titleRowHeight),
                         QStringLiteral("保存"), UIFont::systemFontOfSize(17));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->addTarget(this, [this] { sureAction(); });
    view()->addSubview(m_saveButton);
    // Enter in the field saves, as a tap on the button does.
    KeyboardFocus::setDefaultButton(view(), m_saveButton);

    // A tap beside the field closes the keyboard.
    new UITapGestureRecognizer(view(), [this] { view()->endEditing(); });
}

bool TitleViewController::isSaving() const {
    return m_requests->isChanging();
}

void TitleViewController::sureAction() {
    // Taps during a pending save are ignored, so one request is outstanding at a time.
    if (isSaving() || !m_titleField) {
        return;
    }
    // Lengths in UTF-16 units of the text as typed: no trimming, blanks count.
    const QString title = m_titleField->text();
    if (title.isEmpty()) {
        StatusOverlay::showErrorWithStatus(QStringLiteral("标题不能为空"));
        m_titleField->becomeFirstResponder();
        return;
    }
    // Exactly 50 units passes. At 51 the text is cleared and the placeholder states the limit, so
    // the user retypes from scratch.
    if (title.size() > titleMaxLength) {
        m_titleField->setText(QString());
        m_titleField->setPlaceholder(QStringLiteral("输入标题长度不能超过50"));
        m_titleField->becomeFirstResponder();
        return;
    }
    updateTitle();
}

void TitleViewController::updateTitle() {
    if (!m_titleField) {
        return;
    }
    // The waiting text shows while the request runs, and the refusal text is handed over as the
    // fallback for a refused save.
    ScreenRequests::Feedback feedback;
    feedback.waiting = AnswerOverlay::WaitingText::text(QStringLiteral("正在修改..."));
    feedback.refusalFallback = titleSaveRefusedText;
    // An accepted title is announced: the configuration tab follows it, also when the editor has
    // been closed meanwhile.
    const bool sent = m_requests->change(
        ScreenRequests::Request::put(titleSavePath,
                                     ParameterSet().setText(QStringLiteral("title"), m_titleField->text())),
        ChangeAnnouncement::Touch::ServiceTexts, feedback, [this](const RequestAnswer&) { titleAccepted(); },
        [this](ScreenRequests::NotAccepted) { updateSaveButton(); });
    // The button is dimmed only when the request actually went out; an unsent request leaves it as
    // it was.
    if (sent) {
        updateSaveButton();
    }
}

void TitleViewController::titleAccepted() {
    if (m_completeBlock) {
        // The block is called through a copy, so it stays alive even if calling it replaces
        // m_completeBlock through setCompleteBlock.
        const CompleteBlock complete = m_completeBlock;
        complete();
    }
    // When the editor was popped, its outstanding changes are closed. Otherwise it stays open, and
    // the button is redrawn from isSaving now that the save is over.
    if (ScreenClosing::popIfOnTop(this)) {
        m_requests->closeChanges();
    } else {
        updateSaveButton();
    }
}

void TitleViewController::updateSaveButton() {
    if (m_saveButton) {
        const bool saving = isSaving();
        m_saveButton->setEnabled(!saving);
        // Half alpha marks the disabled state while a save is pending.
        m_saveButton->setAlpha(saving ? 0.5 : 1.0);
    }
}
