#include "codes/SearchViewController.h"

#include "codes/TallyCellContent.h"
#include "codes/TallyDetailViewController.h"
#include "kit/models/ModelMapper.h"
#include "kit/models/RootModelArray.h"
#include "kit/models/TallyModel.h"
#include "kit/screenservices/AnswerOverlay.h"
#include "kit/screenservices/ScreenRequests.h"
#include "kit/services/AppNotifications.h"
#include "kit/views/HomeCell.h"
#include "kit/views/ListTableView.h"
#include "kit/views/ScreenSight.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ParameterSet.h"
#include "platform/foundation/UIScreen.h"
#include "platform/uikit/StatusOverlay.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITextField.h"

#include <QMouseEvent>

using namespace platform;

namespace {
const QString searchPath = QStringLiteral("/auth/searchTallyApi");
constexpr double searchRowHeight = 40;
constexpr double searchCountFooterHeight = 30;
} // namespace

SearchViewController::SearchViewController(QObject* parent)
    : UIViewController(parent), m_requests(new ScreenRequests(this)) {
    NotificationCenter::defaultCenter().addObserver(this, AppNotifications::refreshTally(),
                                                    [this](const Notification&) { codesChanged(); });
}

void SearchViewController::viewDidLoad() {
    view()->setBackgroundColor(UIColor::whiteColor());
    initNavSearchView();
    m_itemsArr.reserve(16);

    const QRectF screen = UIScreen::mainScreen().bounds();
    const double top = UINavigationBar::statusBarHeight + headerContentHeight;
    m_itemTableView = ListTableView::make(QRectF(0, top, screen.width(), screen.height() - top), this, this);
    m_itemTableView->registerClass<HomeCell>(QString::fromLatin1(cellIdentifier));
    // A code's row is one line of elided texts: it never grows with them.
    m_itemTableView->setUniformRowHeight(searchRowHeight);
    view()->addSubview(m_itemTableView);
    view()->installEventFilter(this);

    // Screens opened from here lead back to "搜索".
    navigationItem()->setBackBarButtonItem(new UIBarButtonItem(QStringLiteral("搜索")));
}

void SearchViewController::initNavSearchView() {
    const double width = UIScreen::mainScreen().bounds().width();
    const double s = UINavigationBar::statusBarHeight;
    auto* header = new UIView(QRectF(0, 0, width, s + headerContentHeight));
    header->setObjectName(QStringLiteral("searchHeader"));
    view()->addSubview(header);
    // The bar image is a gradient as tall as a navigation bar: stretched over the taller header
    // it reads as one bar, where tiling would show a seam.
    auto* background = new UIImageView(header->bounds(), header);
    background->setImage(UIImage::imageNamed(QStringLiteral("nav_bg")));

    auto* field = new UITextField(QRectF(15, s + 10, width - 80, 40));
    field->setPlaceholder(QStringLiteral("模糊搜索"));
    field->setReturnKeyType(UITextField::ReturnKeyType::Search);
    field->setTextFieldShouldReturn([this](UITextField*) {
        loadTallyData();
        return true;
    });
    field->setBackgroundColor(UIColor::colorWithWhite(0.96));
    // Shown whenever there is text: the search closes the keyboard, and the text it leaves in the
    // field must still be clearable with one tap.
    field->setClearButtonMode(UITextField::ViewMode::Always);
    field->setCornerRadius(5);
    field->setClipsToBounds(true);

    auto* left = new UIView(QRectF(0, 0, 35, 40));
    auto* icon = new UIImageView(QRectF(10, 9, 22, 22), left);
    icon->setImage(UIImage::imageNamed(QStringLiteral("nav_search")));
    field->setLeftView(left);
    field->setLeftViewMode(UITextField::ViewMode::Always);
    header->addSubview(field);
    m_searchTxtField = field;
    field->becomeFirstResponder();

    auto* cancel = new UIButton(QRectF(width - 55, s, 50, headerContentHeight));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setTitle(QStringLiteral("取消"));
    cancel->setTitleColor(UIColor::whiteColor());
    cancel->addTarget(this, [this] { navClose(); });
    header->addSubview(cancel);
    m_cancelButton = cancel;
}

void SearchViewController::viewWillAppear(bool animated) {
    if (navigationController()) {
        navigationController()->setNavigationBarHidden(true, animated);
    }
}

void SearchViewController::viewWillDisappear(bool animated) {
    if (navigationController()) {
        navigationController()->setNavigationBarHidden(false, animated);
    }
}

void SearchViewController::navClose() {
    if (navigationController()) {
        navigationController()->popViewControllerAnimated(false);
    }
}

bool SearchViewController::eventFilter(QObject* watched, QEvent* event) {
    // The type first: the view also reports its own destruction here, when it must not be touched.
    if (event->type() == QEvent::MouseButtonPress && isViewLoaded() && watched == view()) {
        view()->endEditing();
    }
    return UIViewController::eventFilter(watched, event);
}

// --- searching ----------------------------------------------------------------------------------

void SearchViewController::loadTallyData() {
    view()->endEditing();
    searchData(m_searchTxtField ? m_searchTxtField->text() : QString());
}

void SearchViewController::searchData(const QString& key) {
    m_searchedKey = key;
    ScreenRequests::Feedback feedback;
    // Under the record screen of a result the search runs again without a word.
    feedback.showing = ScreenSight::whileInSight(this);
    if (m_itemsArr.isEmpty()) {
        feedback.waiting = AnswerOverlay::WaitingText::text(QStringLiteral("正在搜索，请稍等..."));
        feedback.success = AnswerOverlay::SuccessText::text(QStringLiteral("搜索成功"));
    } else {
        feedback.success = AnswerOverlay::SuccessText::none();
    }
    feedback.refusalFallback = QString::fromUtf8(refusedText);
    // The text goes as typed: the service matches it literally, wildcards and all.
    m_requests->load(
        ScreenRequests::Request::get(searchPath, ParameterSet().setText(QStringLiteral("key"), key)),
        feedback, [this](const RequestAnswer& answer) { searchAnswered(answer); },
        // A refused search (an empty key among others) changes nothing on the screen: the overlay
        // says why, and the results stay with the footer that counts them, so the footer never
        // counts rows that are gone.
        {});
}

void SearchViewController::codesChanged() {
    // The results show codes as the service has them: a change made from a result's record screen
    // (or anywhere else) brings the same search again.
    if (m_searchedKey) {
        searchData(*m_searchedKey);
    }
}

void SearchViewController::searchAnswered(const RequestAnswer& answer) {
    m_itemsArr = answer.arrayWithRecords<TallyModel>().records.value_or(TallyList());
    Log::write(QStringLiteral("itemsArr:%1 records").arg(m_itemsArr.size()));
    if (m_itemsArr.isEmpty()) {
        showEmptyFooter(QString::fromUtf8(emptyResultText));
    } else {
        showCountFooter(int(m_itemsArr.size()));
    }
    m_itemTableView->reloadData();
}

void SearchViewController::showCountFooter(int count) {
    auto* label = new UILabel(QRectF(0, 0, UIScreen::mainScreen().bounds().width(), searchCountFooterHeight));
    label->setObjectName(QStringLiteral("footerLabel"));
    label->setBackgroundColor(UIColor::colorWithWhite(0.9));
    label->setTextColor(UIColor::colorWithWhite(0.4));
    label->setFont(UIFont::systemFontOfSize(12));
    label->setTextAlignment(Qt::AlignHCenter);
    label->setText(QStringLiteral("总共搜到 %1 条记录").arg(count));
    m_itemTableView->setTableFooterView(label);
}

void SearchViewController::showEmptyFooter(const QString& text) {
    auto* label = new UILabel(m_itemTableView->frame());
    label->setObjectName(QStringLiteral("footerLabel"));
    label->setText(text);
    label->setTextAlignment(Qt::AlignHCenter);
    label->setNumberOfLines(0);
    label->setFont(UIFont::systemFontOfSize(20));
    label->setBackgroundColor(UIColor::colorWithWhite(0.95));
    label->setTextColor(UIColor::colorWithWhite(0.5));
    m_itemTableView->setTableFooterView(label);
}

QString SearchViewController::footerText() const {
    const auto* label =
        m_itemTableView ? qobject_cast<UILabel*>(m_itemTableView->tableFooterView()) : nullptr;
    return label ? label->text() : QString();
}

// --- results ------------------------------------------------------------------------------------

int SearchViewController::numberOfRowsInSection(UITableView*, int) {
    return int(m_itemsArr.size());
}

UITableViewCell* SearchViewController::cellForRowAtIndexPath(UITableView* tableView,
                                                             const IndexPath& indexPath) {
    auto* cell = static_cast<HomeCell*>(
        tableView->dequeueReusableCellWithIdentifier(QString::fromLatin1(cellIdentifier), indexPath));
    cell->setAccessoryType(UITableViewCell::AccessoryType::None);
    cell->setSelectionStyle(UITableViewCell::SelectionStyle::Default);
    TallyCellContent::forModel(*m_itemsArr.at(indexPath.row), TallyCellContent::searchUnusedColor).fill(cell);
    return cell;
}

void SearchViewController::willDisplayCell(UITableView*, UITableViewCell* cell, const IndexPath&) {
    cell->setSeparatorInset(QMarginsF(10, 0, 0, 0));
}

void SearchViewController::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < 0 || indexPath.row >= m_itemsArr.size()) {
        return;
    }
    openTallyDetailPage(m_itemsArr.at(indexPath.row));
}

void SearchViewController::openTallyDetailPage(const std::shared_ptr<TallyModel>& model) {
    // What the record screen changes comes back as an announcement: the search runs again.
    TallyDetailViewController::openFrom(this, model);
}
