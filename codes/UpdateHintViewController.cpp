/*
 * Gives the shared code text editor the hint's texts, the /auth/updateHintApi request with its
 * hint parameter, and the getter that reads a code's current hint.
 */
#include "codes/UpdateHintViewController.h"

#include "kit/models/TallyModel.h"

UpdateHintViewController::UpdateHintViewController(QObject* parent)
    : CodeTextEditorViewController(
          Field{QStringLiteral("修改提示语"), QStringLiteral("输入提示语"),
                QStringLiteral("输入提示语长度不能超过50"), QStringLiteral("/auth/updateHintApi"),
                QStringLiteral("hint"), QStringLiteral("批量修改提示语：%1"),
                QStringLiteral("确定清空提示语吗？"), [](const TallyModel& code) { return code.hint(); }},
          parent) {}
