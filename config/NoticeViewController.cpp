/*
 * Supplies the notice editor's parts to ServiceTextEditorViewController through its overrides: a
 * notice text view, a path field, and rows for the notice switch and the force switch. These are
 * filled from the loaded record, checked before a save, and sent out with the load and save
 * requests. noticeType 0 picks the global paths; any other value picks the group paths with the
 * group's ID as "groupid", 0 when no group is set. The text is required and may be at most
 * contentMaxLength long; the path may be empty, and only its length is checked. A fill is dropped
 * while the view is not loaded.
 */
#include "config/NoticeViewController.h"

#include "kit/models/GroupModel.h"
#include "kit/models/ModelMapper.h"
#include "kit/models/NoticeGroupModel.h"
#include "kit/models/NoticeModel.h"
#include "kit/views/PlaceholderTextView.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITextField.h"

#include <QLineEdit>

using namespace platform;

namespace {
const QString noticeLoadPath = QStringLiteral("/auth/queryNoticeApi");
const QString noticeGroupLoadPath = QStringLiteral("/auth/queryNoticeGroupByGroupIDApi");
const QString noticeSavePath = QStringLiteral("/auth/updateNoticeApi");
const QString noticeGroupSavePath = QStringLiteral("/auth/updateNoticeGroupApi");
// Fixed height of the notice text view; the rows below it start at its bottom plus noticeFieldGap.
constexpr double noticeContentHeight = 100;
constexpr double noticeFieldGap = 10;
// The text view above draws its text this far in; the path lines up with it.
constexpr double noticeFieldInset = 5;
} // namespace

NoticeViewController::NoticeViewController(QObject* parent) : ServiceTextEditorViewController(parent) {}

NoticeViewController::~NoticeViewController() = default;

// The group title adds the group's name, empty when the record has none; without a group only the
// plain title shows.
QString NoticeViewController::navigationTitle() const {
    if (isGlobal()) {
        return QStringLiteral("全局公告");
    }
    if (m_gmodel) {
        return QStringLiteral("分组公告 - %1").arg(m_gmodel->name().value_or(QString()));
    }
    return QStringLiteral("分组公告");
}

// Both tips end with the same text; only their opening differs between global and group.
QString NoticeViewController::tipText() const {
    const QString common = QStringLiteral(
        "则每次启动应用都会弹窗提醒，若输入跳转路径，则点击后跳转到对应路径，否则不跳转。\n"
        "跳转路径：目前支持网址、QQ、QQ群、微信、电话、短信和邮箱等多种跳转方式，如有疑问，请联系技术客服；\n"
        "强制跳转路径：表示在跳转路径不为空的情况下，强制打开所填路径，适用于类似强制更新的场景。");
    if (isGlobal()) {
        return QStringLiteral("提示：授权公告是独立的弹窗提醒功能，与授权码的验证弹窗没有关系，一旦开启，") +
               common;
    }
    return QStringLiteral("提示：分组公告是针对每一个分组授权之后的的弹窗功能，一旦开启，") + common;
}

QString NoticeViewController::neverSavedText() const {
    return QStringLiteral("尚未设置公告");
}

// Stacks top to bottom from y: text view, path field, notice switch, force switch, with
// noticeFieldGap after each. With y 20 and rowHeight 44: text at 20, path at 130, notice switch at
// 184, force switch at 238, and 282 is returned.
double NoticeViewController::buildFields(double y) {
    const double width = view()->bounds().width() - 2 * fieldLeft;

    m_contentTV = new PlaceholderTextView(QRectF(fieldLeft, y, width, noticeContentHeight));
    m_contentTV->setObjectName(QStringLiteral("contentTV"));
    m_contentTV->setPlaceholder(QStringLiteral("请输入公告内容"));
    m_contentTV->setFont(UIFont::systemFontOfSize(15));
    m_contentTV->setCornerRadius(5);
    m_contentTV->setAutoresizingMask(UIView::FlexibleWidth);
    view()->addSubview(m_contentTV);
    y += noticeContentHeight + noticeFieldGap;

    m_urlTF = new UITextField(QRectF(fieldLeft, y, width, rowHeight));
    m_urlTF->setObjectName(QStringLiteral("urlTF"));
    m_urlTF->setPlaceholder(QStringLiteral("请输入跳转路径，为空则不跳转"));
    m_urlTF->setFont(UIFont::systemFontOfSize(15));
    m_urlTF->setBackgroundColor(UIColor::whiteColor());
    m_urlTF->setCornerRadius(5);
    m_urlTF->setClearButtonMode(UITextField::ViewMode::WhileEditing);
    m_urlTF->setAutoresizingMask(UIView::FlexibleWidth);
    // The path keeps clear of the rounded edge and starts under the notice text.
    m_urlTF->setLeftView(new UIView(QRectF(0, 0, noticeFieldInset, rowHeight)));
    m_urlTF->setLeftViewMode(UITextField::ViewMode::Always);
    view()->addSubview(m_urlTF);
    y += rowHeight + noticeFieldGap;

    m_noticeSwitch = addSwitchRow(y, QStringLiteral("开启公告"), QStringLiteral("noticeSwitch"));
    y += rowHeight + noticeFieldGap;
    m_compelSwitch = addSwitchRow(y, QStringLiteral("强制跳转路径"), QStringLiteral("compelSwitch"));
    return y + rowHeight;
}

// The text view is switched by setEditable, the path field goes read-only, and both switches are
// disabled, so every field keeps showing its value.
void NoticeViewController::setFieldsEditable(bool editable) {
    m_contentTV->setEditable(editable);
    m_urlTF->lineEdit()->setReadOnly(!editable);
    m_noticeSwitch->setEnabled(editable);
    m_compelSwitch->setEnabled(editable);
}

void NoticeViewController::fillFields(const JsonValue& data) {
    // No record under "data" reads as an empty one: empty texts, both switches off.
    if (isGlobal()) {
        // A record that does not map falls back to a default-built model, so each field is still
        // overwritten.
        const auto model = ModelMapper::objectWithJson<NoticeModel>(data);
        updateNoticeView(model ? *model : NoticeModel());
    } else {
        const auto model = ModelMapper::objectWithJson<NoticeGroupModel>(data);
        updateNoticeGroupView(model ? *model : NoticeGroupModel());
    }
}

void NoticeViewController::updateNoticeView(const NoticeModel& model) {
    showFields(model.content(), model.url(), model.state(), model.compel());
}

void NoticeViewController::updateNoticeGroupView(const NoticeGroupModel& model) {
    showFields(model.content(), model.url(), model.state(), model.compel());
}

void NoticeViewController::showFields(const std::optional<QString>& content,
                                      const std::optional<QString>& url, qint32 state, qint32 compel) {
    // The fields exist only after buildFields has run; a fill before that is not kept for later.
    if (!isViewLoaded()) {
        return;
    }
    m_contentTV->setText(content.value_or(QString()));
    m_urlTF->setText(url.value_or(QString()));
    // Any non-zero state or compel value turns its switch on.
    m_noticeSwitch->setOn(state != 0);
    m_compelSwitch->setOn(compel != 0);
}

std::optional<ServiceTextEditorViewController::FailedCheck> NoticeViewController::firstFailedCheck() const {
    // Lengths in UTF-16 units of the text as typed: no trimming, blanks count.
    const QString content = m_contentTV->text();
    // The focus actions may run later; through the QPointers they do nothing if the field has been
    // destroyed by then.
    const QPointer<PlaceholderTextView> contentTV = m_contentTV;
    const QPointer<UITextField> urlTF = m_urlTF;
    const auto focusContent = [contentTV] {
        if (contentTV) {
            contentTV->becomeFirstResponder();
        }
    };
    const auto focusUrl = [urlTF] {
        if (urlTF) {
            urlTF->becomeFirstResponder();
        }
    };
    // The text is checked first, then the path, and only the first failure is returned. The limits
    // in the messages are written out and must follow contentMaxLength and urlMaxLength.
    if (content.isEmpty()) {
        return FailedCheck{QStringLiteral("公告内容不能为空"), focusContent};
    }
    // Exactly 100 units passes; 101 fails.
    if (content.size() > contentMaxLength) {
        return FailedCheck{QStringLiteral("公告内容长度不能超过100"), focusContent};
    }
    // An empty path passes, since an empty path means no jump; only a path longer than 200 units
    // fails.
    if (m_urlTF->text().size() > urlMaxLength) {
        return FailedCheck{QStringLiteral("跳转路径长度不能超过200"), focusUrl};
    }
    return std::nullopt;
}

ServiceTextEditorViewController::Request NoticeViewController::loadRequest() const {
    if (isGlobal()) {
        return {noticeLoadPath, ParameterSet()};
    }
    return {noticeGroupLoadPath,
            ParameterSet().setInteger(QStringLiteral("groupid"), m_gmodel ? m_gmodel->ID() : 0)};
}

ServiceTextEditorViewController::Request NoticeViewController::saveRequest() const {
    ParameterSet parameters;
    // The texts go out exactly as typed: no-break spaces, line separators and blanks included.
    parameters.setText(QStringLiteral("content"), m_contentTV->text())
        .setText(QStringLiteral("url"), m_urlTF->text())
        .setBool(QStringLiteral("state"), m_noticeSwitch->isOn())
        .setBool(QStringLiteral("compel"), m_compelSwitch->isOn());
    if (isGlobal()) {
        return {noticeSavePath, parameters};
    }
    // Only the group save carries "groupid"; with no group set, 0 is sent.
    parameters.setInteger(QStringLiteral("groupid"), m_gmodel ? m_gmodel->ID() : 0);
    return {noticeGroupSavePath, parameters};
}
