#pragma once

namespace platform {

// The texts Qt itself puts on its standard dialogs and widgets (a save dialog's 保存, 取消 and
// 文件名, a text field's context menu) in the app's one language, from Qt's own Simplified
// Chinese translations. The date picker's texts are not among them: they follow the system's
// language through their own strings.
class StandardDialogTexts {
public:
    // Loads the translations into the application once; later calls do nothing. Without the
    // translation file (a machine without Qt's translations) the failure is logged and Qt's
    // English stays. Returns whether the translations are in place.
    static bool install();
    static bool isInstalled();
};

} // namespace platform
