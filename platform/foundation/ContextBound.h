#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

namespace platform {

// A block bound to a context object, as Qt's connect binds a functor: once the context is
// destroyed, calling the block does nothing. Every platform API that keeps a block for later (a
// button's action, a sheet's choice, a picker's answer) takes its context and binds it here, so
// a screen passes itself and writes no guard of its own.
template <typename... Args>
std::function<void(Args...)> boundTo(const QObject* context, std::function<void(Args...)> block) {
    if (!block || !context) {
        return {};
    }
    return [guard = QPointer<const QObject>(context), block = std::move(block)](Args... args) {
        if (guard) {
            block(std::forward<Args>(args)...);
        }
    };
}

} // namespace platform
