#include "config/ServiceTextEditorViewController.h"

#include "kit/models/RootModelDictionary.h"
#include "kit/screenservices/ScreenRequests.h"
#include "kit/screenservices/Widgets.h"
#include "kit/views/FormButton.h"
#include "kit/views/LoadFailedNotice.h"
#include "kit/views/ScreenClosing.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/MainQueue.h"
#include "platform/uikit/KeyboardFocus.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITapGestureRecognizer.h"

using namespace platform;

namespace {
const QString editorSavingText = QStringLiteral("正在更新...");
const QString editorSaveRefusedText = QStringLiteral("更新失败");
const QString editorLoadRefusedText = LoadFailedNotice::refusedText;
constexpr double editorButtonGap = 20;
constexpr double editorTipGap = 20;
constexpr float editorTipLineSpace = 10;
} // namespace

ServiceTextEditorViewController::ServiceTextEditorViewController(QObject* parent)
    : UIViewController(parent), m_requests(new ScreenRequests(this)) {}

ServiceTextEditorViewController::~ServiceTextEditorViewController() = default;

void ServiceTextEditorViewController::viewDidLoad() {
    navigationItem()->setTitle(navigationTitle());
    view()->setBackgroundColor(UIColor::colorWithWhite(0.95));
    const double width = view()->bounds().width() - 2 * fieldLeft;

    // Everything the user presses comes first; the long tip goes last, where a short window may
    // cut it without hiding a control.
    double y = buildFields(15);

    m_saveButton = FormButton::make(QRectF(fieldLeft, y + editorButtonGap, width, rowHeight),
                                    QStringLiteral("保存"), UIFont::systemFontOfSize(17));
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->addTarget(this, [this] { sureAction(); });
    view()->addSubview(m_saveButton);
    // Enter in a one-line field saves, as a tap on the button does (the notice text takes Enter
    // for a new line).
    KeyboardFocus::setDefaultButton(view(), m_saveButton);

    // After a failed load the form stays closed (a save could overwrite a record the user never
    // saw): the screen says so after the overlay has gone, and the load is tried again in place.
    m_loadFailed.emplace(view(), m_saveButton->frame(), this, [this] { loadRecord(); });
    y = m_saveButton->frame().bottom() + editorTipGap;

    m_tipLbl = new UILabel(QRectF(fieldLeft, y, width, 0));
    m_tipLbl->setObjectName(QStringLiteral("tipLbl"));
    m_tipLbl->setNumberOfLines(0);
    m_tipLbl->setFont(UIFont::systemFontOfSize(12));
    m_tipLbl->setTextColor(UIColor::colorWithWhite(0.45));
    m_tipLbl->setText(tipText());
    Widgets::shareIntance().changeLineSpaceForLabel(m_tipLbl, editorTipLineSpace);
    view()->addSubview(m_tipLbl);

    // A tap beside the fields closes the keyboard.
    new UITapGestureRecognizer(view(), [this] { view()->endEditing(); });

    updateControls();
}

void ServiceTextEditorViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    // A save on its way decides what is stored; a load now would only race it.
    if (isSaving() || isClosing()) {
        return;
    }
    loadRecord();
}

bool ServiceTextEditorViewController::isSaving() const {
    return m_requests->isChanging();
}

bool ServiceTextEditorViewController::isClosing() const {
    return m_requests->areChangesClosed();
}

void ServiceTextEditorViewController::loadRecord() {
    if (isSaving() || isClosing()) {
        return;
    }
    setLoadState(LoadState::Loading);
    ScreenRequests::Feedback feedback;
    feedback.waiting = AnswerOverlay::WaitingText::spinner();
    feedback.success = AnswerOverlay::SuccessText::dismiss();
    feedback.refusalFallback = editorLoadRefusedText;
    // Nothing stored yet (or, for a group's record, no such group: the service says which) is no
    // refusal: there is nothing to overwrite, so the form opens as it is for a first save.
    feedback.ownCodes = {neverSavedCode};
    const Request request = loadRequest();
    m_requests->load(
        ScreenRequests::Request::get(request.path, request.parameters), feedback,
        [this](const RequestAnswer& answer) { loadAnswered(answer); },
        // The stored record is unknown: saving now could overwrite it unseen.
        [this](const ScreenRequests::NotAccepted& why) { loadFailed(why.text); });
}

void ServiceTextEditorViewController::loadAnswered(const RequestAnswer& answer) {
    const RootModelDictionary envelope = answer.dictionary();
    if (envelope.code() == neverSavedCode) {
        StatusOverlay::showInfoWithStatus(AnswerOverlay::refusalText(envelope, neverSavedText()));
    } else {
        fillFields(envelope.data());
    }
    setLoadState(LoadState::Loaded);
}

void ServiceTextEditorViewController::loadFailed(const QString& reason) {
    if (m_loadFailed) {
        m_loadFailed->show(reason);
    }
    setLoadState(LoadState::LoadFailed);
}

void ServiceTextEditorViewController::sureAction() {
    if (m_loadState != LoadState::Loaded || isSaving() || isClosing()) {
        return;
    }
    if (const std::optional<FailedCheck> failed = firstFailedCheck()) {
        StatusOverlay::showErrorWithStatus(failed->text);
        failed->focus();
        return;
    }
    ScreenRequests::Feedback feedback;
    feedback.waiting = AnswerOverlay::WaitingText::text(editorSavingText);
    feedback.refusalFallback = editorSaveRefusedText;
    const Request request = saveRequest();
    const bool sent = m_requests->change(
        ScreenRequests::Request::put(request.path, request.parameters),
        ChangeAnnouncement::Touch::ServiceTexts, feedback, [this](const RequestAnswer&) { saveAccepted(); },
        [this](ScreenRequests::NotAccepted) { updateControls(); });
    if (sent) {
        updateControls();
    }
}

void ServiceTextEditorViewController::saveAccepted() {
    m_requests->closeChanges();
    updateControls();
    MainQueue::after(closeDelay, this, [this] { ScreenClosing::popIfOnTop(this); });
}

void ServiceTextEditorViewController::setLoadState(LoadState state) {
    m_loadState = state;
    updateControls();
}

void ServiceTextEditorViewController::updateControls() {
    const bool open = m_loadState == LoadState::Loaded && !isClosing();
    const bool saving = isSaving();
    if (isViewLoaded()) {
        setFieldsEditable(open);
    }
    if (m_saveButton) {
        m_saveButton->setEnabled(open && !saving);
        m_saveButton->setAlpha(open && !saving ? 1.0 : 0.5);
    }
    const bool failed = m_loadState == LoadState::LoadFailed;
    if (m_saveButton && m_loadFailed) {
        m_saveButton->setHidden(failed);
        if (!failed) {
            m_loadFailed->hide();
        }
    }
}

UISwitch* ServiceTextEditorViewController::addSwitchRow(double y, const QString& title,
                                                        const QString& objectName) {
    const double width = view()->bounds().width() - 2 * fieldLeft;
    auto* row = new UIView(QRectF(fieldLeft, y, width, rowHeight));
    row->setBackgroundColor(UIColor::whiteColor());
    row->setCornerRadius(5);
    row->setAutoresizingMask(UIView::FlexibleWidth);
    auto* label = new UILabel(QRectF(10, 0, width - UISwitch::width - 30, rowHeight), row);
    label->setFont(UIFont::systemFontOfSize(15));
    label->setText(title);
    auto* toggle =
        new UISwitch(QRectF(width - UISwitch::width - 10, (rowHeight - UISwitch::height) / 2, 0, 0), row);
    toggle->setObjectName(objectName);
    toggle->setAutoresizingMask(UIView::FlexibleLeftMargin);
    view()->addSubview(row);
    return toggle;
}

double ServiceTextEditorViewController::addCaption(double y, const QString& text) {
    auto* caption = new UILabel(QRectF(fieldLeft, y, view()->bounds().width() - 2 * fieldLeft, 20));
    caption->setFont(UIFont::systemFontOfSize(13));
    caption->setTextColor(UIColor::colorWithWhite(0.3));
    caption->setText(text);
    view()->addSubview(caption);
    return y + 24;
}
