#pragma once

#include "codes/CodeTextEditorViewController.h"

// Edits the remark of one code, or of every code of the list's selection.
class UpdateRemarkViewController : public CodeTextEditorViewController {
    Q_OBJECT
public:
    explicit UpdateRemarkViewController(QObject* parent = nullptr);

    platform::UITextField* remarkTextField() const { return textField(); }
};
