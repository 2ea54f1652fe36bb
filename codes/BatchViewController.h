#pragma once

#include "kit/views/PlaceholderTextView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIViewController.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class ScreenRequests;
class TallyModel;

// "批量删除": the customer pastes or types codes, one per line, and the service deletes them in one
// request. The text goes out as typed; the service splits and trims the lines.
//
// Only an answer with code 0 is a deletion: it opens the result page, empties the text and tells
// the code list and the user page to reload. A refusal, a failure or an answer that says nothing
// shows why and keeps the text, so a long pasted list is never lost to a mistake. One request at a
// time: a confirm while the confirmation is open or the request is out does nothing.
class BatchViewController : public platform::UIViewController {
    Q_OBJECT
public:
    using TallyList = QList<std::shared_ptr<TallyModel>>;

    explicit BatchViewController(QObject* parent = nullptr);
    // Pushes a new batch page on the opener's navigation stack, tab bar hidden; nullptr when the
    // opener is in none.
    static BatchViewController* openFrom(platform::UIViewController* opener);

    void viewDidLoad() override;

    // Bar button "清空".
    void clear();
    // Bar button "粘贴".
    void pasteboard();
    // The confirm button.
    void sureAction();
    void delTallys();
    void openBatchListPage(const TallyList& items);

    // The text after pasting `pasted` onto `current`, or nothing when the paste changes nothing:
    // text already listed as whole lines is not added twice, and pasted text starts on a line of
    // its own.
    static std::optional<QString> textAfterPaste(const QString& current, const QString& pasted);

    PlaceholderTextView* inputTextView() const { return m_inputTextView; }
    platform::UIButton* sureButton() const { return m_sureButton; }
    bool isSending() const;

    static constexpr const char* placeholderText = "请在这里输入授权码，一行一个。";
    static constexpr const char* waitingText = "正在删除...";
    static constexpr const char* emptyText = "输入内容不能为空";
    static constexpr const char* confirmText = "确定批量删除吗？";
    static constexpr const char* refusedText = "删除失败";
    // The service takes at most 1 MiB in one request.
    static constexpr const char* tooLargeText = "输入内容过多，请分批删除";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadInterface();
    // While the text is on its way it stays as it was sent: no typing, pasting or clearing.
    // The pasted list and the bar's buttons stay as they are while the delete is out.
    void lockInput(bool locked);

    QPointer<PlaceholderTextView> m_inputTextView;
    QPointer<platform::UIButton> m_sureButton;
    // From the confirmation until the answer: a second confirm must not send the text again.
    bool m_confirming = false;
    ScreenRequests* m_requests;
};
