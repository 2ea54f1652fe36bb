/*
 * Runs the batch delete page: a text view for codes and a confirm button laid out in code, plus
 * paste and clear buttons in the navigation bar. A confirm goes from `sureAction` through a
 * confirmation alert to `delTallys`, which posts the whole text through `ScreenRequests`. On
 * success the answer's records go to a new `BatchListViewController` pushed on the same navigation
 * stack. `isSending()`, read from the requests object, and `m_confirming` gate the input paths,
 * while `lockInput` freezes the text and bar buttons from sending until the answer.
 * `textAfterPaste` is a static, side-effect-free rule for what a paste does to the text.
 */
#include "codes/BatchViewController.h"

#include "codes/BatchListViewController.h"
#include "kit/models/ModelMapper.h"
#include "kit/models/TallyModel.h"
#include "kit/screenservices/ScreenRequests.h"
#include "kit/services/ServiceRequest.h"
#include "kit/views/AlertHelper.h"
#include "kit/views/PlaceholderTextView.h"
#include "platform/foundation/HttpClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ParameterSet.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPasteboard.h"

#include <QEvent>

using namespace platform;

namespace {
const QString batchDeletePath = QStringLiteral("/auth/batchDeleteTallyApi");
constexpr double batchFormMargin = 15;
constexpr double batchTextViewHeight = 300;
constexpr double batchButtonHeight = 44;
// HTTP 413, Payload Too Large, is the one failure code that gets its own message below.
constexpr int batchHttpPayloadTooLarge = 413;
} // namespace

BatchViewController::BatchViewController(QObject* parent)
    : UIViewController(parent), m_requests(new ScreenRequests(this)) {
    setHidesBottomBarWhenPushed(true);
}

BatchViewController* BatchViewController::openFrom(UIViewController* opener) {
    UINavigationController* nav = opener ? opener->navigationController() : nullptr;
    if (!nav) {
        return nullptr;
    }
    auto* batch = new BatchViewController;
    nav->pushViewController(batch, true);
    return batch;
}

void BatchViewController::viewDidLoad() {
    navigationItem()->setTitle(QStringLiteral("批量删除"));
    view()->setBackgroundColor(UIColor::colorWithWhite(0.95, 1));
    // A touch beside the text view puts the keyboard away.
    view()->installEventFilter(this);
    // `loadInterface` has to run first: it is what sets `m_inputTextView`, which the next line
    // uses.
    loadInterface();
    m_inputTextView->setPlaceholder(QString::fromUtf8(placeholderText));

    auto* paste = new UIBarButtonItem(QStringLiteral("粘贴"), UIBarButtonItem::Style::Done, this,
                                      [this] { pasteboard(); });
    auto* clearItem =
        new UIBarButtonItem(QStringLiteral("清空"), UIBarButtonItem::Style::Done, this, [this] { clear(); });
    // These two items are the ones that `lockInput` later enables and disables.
    navigationItem()->setRightBarButtonItems({paste, clearItem});
}

void BatchViewController::loadInterface() {
    // With a 375-point view, the form is 345 points wide at x 15, and both parts stretch with the
    // view.
    const double width = view()->bounds().width() - 2 * batchFormMargin;
    auto* textView =
        new PlaceholderTextView(QRectF(batchFormMargin, batchFormMargin, width, batchTextViewHeight));
    textView->setObjectName(QStringLiteral("inputTextView"));
    textView->setBackgroundColor(UIColor::whiteColor());
    textView->setCornerRadius(5);
    textView->setFont(UIFont::systemFontOfSize(16));
    textView->setAutoresizingMask(UIView::FlexibleWidth);
    view()->addSubview(textView);

    auto* sure = new UIButton(
        QRectF(batchFormMargin, batchFormMargin + batchTextViewHeight + 30, width, batchButtonHeight));
    sure->setObjectName(QStringLiteral("sureButton"));
    sure->setTitle(QStringLiteral("确定删除"));
    sure->setTitleColor(UIColor::whiteColor());
    sure->setTitleFont(UIFont::boldSystemFontOfSize(17));
    sure->setBackgroundColor(UIColor::systemRedColor());
    sure->setCornerRadius(5);
    sure->setAutoresizingMask(UIView::FlexibleWidth);
    sure->addTarget(this, [this] { sureAction(); });
    view()->addSubview(sure);

    // The `QPointer` fields become null if the views are destroyed, which the `m_inputTextView`
    // checks in the actions rely on.
    m_inputTextView = textView;
    m_sureButton = sure;
}

bool BatchViewController::eventFilter(QObject* watched, QEvent* event) {
    // The type first: while the view is torn down it must not be looked at as a view any more.
    if (event->type() == QEvent::MouseButtonPress && isViewLoaded() && watched == view()) {
        view()->endEditing();
    }
    // The press is not swallowed here; the base class decides what happens to it.
    return UIViewController::eventFilter(watched, event);
}

void BatchViewController::clear() {
    // Ignored while a request is out, so the text that was sent stays on screen as sent.
    if (m_inputTextView && !isSending()) {
        m_inputTextView->setText(QString());
    }
}

void BatchViewController::pasteboard() {
    if (!m_inputTextView || isSending()) {
        return;
    }
    const std::optional<QString> pasted = UIPasteboard::generalPasteboard().string();
    // A pasteboard holding no text leaves the field alone.
    if (!pasted) {
        return;
    }
    if (const std::optional<QString> text = textAfterPaste(m_inputTextView->text(), *pasted)) {
        m_inputTextView->setText(*text);
    }
}

std::optional<QString> BatchViewController::textAfterPaste(const QString& current, const QString& pasted) {
    QString block = pasted;
    // Trailing line breaks are trimmed only for the checks below. A paste of nothing but "\r\n"
    // trims to empty and changes nothing.
    while (block.endsWith(QLatin1Char('\n')) || block.endsWith(QLatin1Char('\r'))) {
        block.chop(1);
    }
    if (block.isEmpty()) {
        return std::nullopt;
    }
    // Whole lines only: a code that is merely part of a longer code already listed is still added.
    const QString framed = QLatin1Char('\n') + current + QLatin1Char('\n');
    // With current "A\nB" and pasted "B\n", the block "B" is found as "\nB\n" in "\nA\nB\n", so
    // nothing changes. A block of several lines is skipped only when the same run of lines already
    // appears together.
    if (framed.contains(QLatin1Char('\n') + block + QLatin1Char('\n'))) {
        return std::nullopt;
    }
    // A paste glued to the last line would make one unknown code out of two.
    const bool needsBreak = !current.isEmpty() && !current.endsWith(QLatin1Char('\n'));
    // The paste is appended as given, trailing breaks included, not as the trimmed block: "A" plus
    // "C" gives "A\nC", and "A\n" plus "C" also gives "A\nC".
    return current + (needsBreak ? QStringLiteral("\n") : QString()) + pasted;
}

void BatchViewController::sureAction() {
    if (!m_inputTextView || m_confirming || isSending()) {
        return;
    }
    const QString text = m_inputTextView->text();
    Log::write(text);
    // Only a wholly empty text stops here; text of spaces or blank lines goes on to the
    // confirmation.
    if (text.isEmpty()) {
        StatusOverlay::showErrorWithStatus(QString::fromUtf8(emptyText));
        return;
    }
    // Both answers to the alert clear the flag again. The confirming one clears it before
    // `delTallys`, whose `isSending` check then takes over.
    m_confirming = true;
    AlertHelper::confirm(
        this, QString::fromUtf8(confirmText),
        [this] {
            m_confirming = false;
            delTallys();
        },
        [this] { m_confirming = false; });
}

bool BatchViewController::isSending() const {
    return m_requests->isChanging();
}

void BatchViewController::delTallys() {
    // `delTallys` is public, so it repeats the checks instead of relying on `sureAction`'s.
    if (!m_inputTextView || isSending()) {
        return;
    }
    ScreenRequests::Feedback feedback;
    feedback.waiting = AnswerOverlay::WaitingText::text(QString::fromUtf8(waitingText));
    feedback.refusalFallback = QString::fromUtf8(refusedText);
    // An answer that says nothing is no deletion either: the pasted list stays.
    feedback.empty = AnswerOverlay::EmptyAnswer::Refusal;
    // The service turns a body over its limit away before reading it.
    feedback.failure = AnswerOverlay::FailureText::by([](const HttpError& error) {
        // Only 413 gets its own text; every other failure yields an empty string here.
        return error.code == batchHttpPayloadTooLarge ? QString::fromUtf8(tooLargeText) : QString();
    });
    // The whole text, line breaks included, goes out as the single "tallys" field, with the
    // service request's JSON body options.
    const ScreenRequests::Request request{
        "POST", batchDeletePath, ParameterSet().setText(QStringLiteral("tallys"), m_inputTextView->text()),
        ServiceRequest::jsonBodyOptions()};
    // Codes are gone: the list (and with it the user's count) follows, also when this page is closed.
    const bool sent = m_requests->change(
        request, ChangeAnnouncement::Touch::Codes, feedback,
        [this](const RequestAnswer& answer) {
            // Unlocking comes first, so the page is usable again when the user comes back from the
            // results.
            lockInput(false);
            // A success without records still opens the results page, with an empty list and
            // counts of 0.
            openBatchListPage(answer.arrayWithRecords<TallyModel>().records.value_or(TallyList()));
            clear();
        },
        [this](ScreenRequests::NotAccepted) { lockInput(false); });
    // Input is locked only when `change()` reports that the request went out; otherwise the page
    // stays as it was.
    if (sent) {
        lockInput(true);
    }
}

void BatchViewController::lockInput(bool locked) {
    if (m_inputTextView) {
        // The confirm button is left enabled; its taps are turned away by `isSending` instead.
        m_inputTextView->setEditable(!locked);
    }
    for (UIBarButtonItem* item : navigationItem()->rightBarButtonItems()) {
        item->setEnabled(!locked);
    }
}

void BatchViewController::openBatchListPage(const TallyList& items) {
    UINavigationController* nav = navigationController();
    // Without a navigation controller the results are shown nowhere, yet the success path still
    // clears the text afterwards.
    if (!nav) {
        return;
    }
    auto* results = new BatchListViewController;
    results->setItemsArr(items);
    nav->pushViewController(results, true);
}
