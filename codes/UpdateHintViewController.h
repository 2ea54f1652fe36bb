#pragma once

#include "codes/CodeTextEditorViewController.h"

// Edits the hint of one code, or of every code of the list's selection.
class UpdateHintViewController : public CodeTextEditorViewController {
    Q_OBJECT
public:
    explicit UpdateHintViewController(QObject* parent = nullptr);

    platform::UITextField* hintTextField() const { return textField(); }
};
