#pragma once

#include "platform/uikit/UIButton.h"

#include <QFont>
#include <QRectF>
#include <QString>

// The editors' confirm button: white text on the system blue, rounded corners, as wide as its
// form (it grows with the screen).
class FormButton {
public:
    static platform::UIButton* make(const QRectF& frame, const QString& title, const QFont& font);
};
