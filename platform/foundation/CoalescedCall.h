#pragma once

#include <QObject>
#include <functional>

namespace platform {

// A call that runs once, a while after it was first asked for, however often it is asked for
// meanwhile: several changes in a row bring one reload. Owned by (and dropped with) its context.
class CoalescedCall {
public:
    CoalescedCall(QObject* context, double seconds, std::function<void()> call)
        : m_context(context), m_seconds(seconds), m_call(std::move(call)) {}

    void request();

private:
    QObject* m_context;
    double m_seconds;
    std::function<void()> m_call;
    bool m_pending = false;
};

} // namespace platform
