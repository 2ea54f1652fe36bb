/*
 * Gives the shared code text editor the remark's texts, the /auth/updateRemarkApi request with its
 * remark parameter, and the getter that reads a code's current remark.
 */
#include "codes/UpdateRemarkViewController.h"

#include "kit/models/TallyModel.h"

UpdateRemarkViewController::UpdateRemarkViewController(QObject* parent)
    : CodeTextEditorViewController(
          Field{QStringLiteral("修改备注"), QStringLiteral("输入备注"),
                QStringLiteral("输入备注长度不能超过50"), QStringLiteral("/auth/updateRemarkApi"),
                QStringLiteral("remark"), QStringLiteral("批量修改备注：%1"),
                QStringLiteral("确定清空备注吗？"), [](const TallyModel& code) { return code.remark(); }},
          parent) {}
