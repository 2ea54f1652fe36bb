/*
 * Supplies the jump-button editor's parts to ServiceTextEditorViewController through its
 * overrides: two text fields with captions inside them and an on/off switch row, a fill from the
 * loaded record, the checks run before a save, and the load and save requests. jumpType 0 picks
 * the global paths with no parameters; any other value picks the group paths and sends the group's
 * ID as "groupid", 0 when no group is set. A fill reaches the fields only through showFields,
 * which drops it while the view is not loaded.
 */
#include "config/JumpViewController.h"

#include "kit/models/GroupModel.h"
#include "kit/models/JumpGroupModel.h"
#include "kit/models/JumpModel.h"
#include "kit/models/ModelMapper.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITextField.h"

#include <QLineEdit>

using namespace platform;

namespace {
const QString jumpLoadPath = QStringLiteral("/auth/queryJumpApi");
const QString jumpGroupLoadPath = QStringLiteral("/auth/queryJumpGroupByGroupIDApi");
const QString jumpSavePath = QStringLiteral("/auth/updateJumpApi");
const QString jumpGroupSavePath = QStringLiteral("/auth/updateJumpGroupApi");
// Vertical space left below each text field before the next row starts.
constexpr double jumpFieldGap = 10;
// Width of the caption label at the field's left; typed text starts to the right of it.
constexpr double jumpCaptionWidth = 80;
} // namespace

JumpViewController::JumpViewController(QObject* parent) : ServiceTextEditorViewController(parent) {}

JumpViewController::~JumpViewController() = default;

// The group title adds the group's name, which is empty when the record has none; without a group
// only the plain group title shows.
QString JumpViewController::navigationTitle() const {
    if (isGlobal()) {
        return QStringLiteral("全局跳转");
    }
    if (m_gmodel) {
        return QStringLiteral("分组跳转 - %1").arg(m_gmodel->name().value_or(QString()));
    }
    return QStringLiteral("分组跳转");
}

QString JumpViewController::tipText() const {
    return QStringLiteral(
        "提示：弹窗跳转是验证弹窗提醒时附加的一个按钮，一旦开启，则每次弹窗提醒都会显示此按钮，点击后跳转到对"
        "应路"
        "径，分组优先级比全局更高。\n\n"
        "跳转名称：可以输入例如 前往官网、立即购买或其他自定义按钮标题文字；\n\n"
        "跳转路径：目前支持网址、QQ、QQ群、微信、电话、短信和邮箱等多种跳转方式，如有疑问，请联系技术客服。");
}

QString JumpViewController::neverSavedText() const {
    return QStringLiteral("尚未设置跳转");
}

// Spans the view's width minus fieldLeft on both sides; FlexibleWidth keeps that span when the
// view resizes.
UITextField* JumpViewController::addTextField(double y, const QString& caption, const QString& objectName) {
    auto* field = new UITextField(QRectF(fieldLeft, y, view()->bounds().width() - 2 * fieldLeft, rowHeight));
    field->setObjectName(objectName);
    field->setFont(UIFont::systemFontOfSize(15));
    field->setBackgroundColor(UIColor::whiteColor());
    field->setCornerRadius(5);
    field->setClearButtonMode(UITextField::ViewMode::WhileEditing);
    field->setAutoresizingMask(UIView::FlexibleWidth);
    // The caption sits inside the field, at its left: the path field has no placeholder.
    auto* label = new UILabel(QRectF(0, 0, jumpCaptionWidth, rowHeight));
    label->setFont(UIFont::systemFontOfSize(15));
    label->setTextColor(UIColor::colorWithWhite(0.3));
    label->setTextAlignment(Qt::AlignHCenter);
    label->setText(caption);
    field->setLeftView(label);
    field->setLeftViewMode(UITextField::ViewMode::Always);
    view()->addSubview(field);
    return field;
}

// Rows stack from y, each rowHeight tall, with jumpFieldGap after each text field and no gap after
// the switch. With y 20 and rowHeight 44: name at 20, path at 74, switch at 128, and 172 is
// returned.
double JumpViewController::buildFields(double y) {
    m_nameTF = addTextField(y, QStringLiteral("按钮文字"), QStringLiteral("nameTF"));
    y += rowHeight + jumpFieldGap;
    m_urlTF = addTextField(y, QStringLiteral("跳转路径"), QStringLiteral("urlTF"));
    y += rowHeight + jumpFieldGap;
    m_noticeSwitch = addSwitchRow(y, QStringLiteral("开启跳转按钮"), QStringLiteral("noticeSwitch"));
    return y + rowHeight;
}

// The fields go read-only rather than disabled, so their text stays readable while nothing can be
// typed.
void JumpViewController::setFieldsEditable(bool editable) {
    m_nameTF->lineEdit()->setReadOnly(!editable);
    m_urlTF->lineEdit()->setReadOnly(!editable);
    m_noticeSwitch->setEnabled(editable);
}

void JumpViewController::fillFields(const JsonValue& data) {
    // No record under "data" reads as an empty one: empty texts, the switch off.
    if (isGlobal()) {
        // A record that does not map falls back to a default-built model, so the fields are still
        // overwritten.
        const auto model = ModelMapper::objectWithJson<JumpModel>(data);
        updateNoticeView(model ? *model : JumpModel());
    } else {
        const auto model = ModelMapper::objectWithJson<JumpGroupModel>(data);
        updateJumpGroupView(model ? *model : JumpGroupModel());
    }
}

void JumpViewController::updateNoticeView(const JumpModel& model) {
    showFields(model.name(), model.url(), model.state());
}

void JumpViewController::updateJumpGroupView(const JumpGroupModel& model) {
    showFields(model.name(), model.url(), model.state());
}

void JumpViewController::showFields(const std::optional<QString>& name, const std::optional<QString>& url,
                                    qint32 state) {
    // The fields exist only after buildFields has run; a fill before that is dropped, not kept for
    // later.
    if (!isViewLoaded()) {
        return;
    }
    m_nameTF->setText(name.value_or(QString()));
    m_urlTF->setText(url.value_or(QString()));
    // Any non-zero state turns the switch on.
    m_noticeSwitch->setOn(state != 0);
}

std::optional<ServiceTextEditorViewController::FailedCheck> JumpViewController::firstFailedCheck() const {
    // Lengths in UTF-16 units of the text as typed: no trimming, blanks count.
    const QString name = m_nameTF->text();
    const QString url = m_urlTF->text();
    // The focus actions may run after this call returns; the QPointers make them do nothing if the
    // field is gone by then.
    const QPointer<UITextField> nameTF = m_nameTF;
    const QPointer<UITextField> urlTF = m_urlTF;
    const auto focusName = [nameTF] {
        if (nameTF) {
            nameTF->becomeFirstResponder();
        }
    };
    const auto focusUrl = [urlTF] {
        if (urlTF) {
            urlTF->becomeFirstResponder();
        }
    };
    // The checks run name first, then path, and only the first failure is returned. The limits in
    // the messages are written out, so they must change along with nameMaxLength and urlMaxLength.
    if (name.isEmpty()) {
        return FailedCheck{QStringLiteral("跳转按钮文字不能为空"), focusName};
    }
    // Exactly 50 units passes; 51 fails.
    if (name.size() > nameMaxLength) {
        return FailedCheck{QStringLiteral("跳转按钮文字长度不能超过50"), focusName};
    }
    if (url.isEmpty()) {
        return FailedCheck{QStringLiteral("跳转路径不能为空"), focusUrl};
    }
    if (url.size() > urlMaxLength) {
        return FailedCheck{QStringLiteral("跳转路径长度不能超过200"), focusUrl};
    }
    return std::nullopt;
}

ServiceTextEditorViewController::Request JumpViewController::loadRequest() const {
    if (isGlobal()) {
        return {jumpLoadPath, ParameterSet()};
    }
    return {jumpGroupLoadPath,
            ParameterSet().setInteger(QStringLiteral("groupid"), m_gmodel ? m_gmodel->ID() : 0)};
}

ServiceTextEditorViewController::Request JumpViewController::saveRequest() const {
    ParameterSet parameters;
    // The switch goes out as a bool under "state", while the fill reads state as an integer and
    // treats any non-zero value as on.
    parameters.setText(QStringLiteral("name"), m_nameTF->text())
        .setText(QStringLiteral("url"), m_urlTF->text())
        .setBool(QStringLiteral("state"), m_noticeSwitch->isOn());
    if (isGlobal()) {
        return {jumpSavePath, parameters};
    }
    // Only the group save carries "groupid"; the global save sends just the three fields.
    parameters.setInteger(QStringLiteral("groupid"), m_gmodel ? m_gmodel->ID() : 0);
    return {jumpGroupSavePath, parameters};
}
