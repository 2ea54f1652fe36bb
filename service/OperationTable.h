#pragma once

#include "service/OperationContext.h"

#include <string>
#include <string_view>

namespace tally::service::operations {

// Where an operation is found: the path after "/auth/", its method, whether it needs a session,
// and what answers it.
struct Route {
    std::string_view name;
    std::string_view method;
    bool needsSession;
    Operation operation;
};

// The operation of that name, or nullptr.
const Route* findRoute(std::string_view name);

// A request target cut into path and query, with the operation its path names: nullptr for an
// unknown operation or a path outside "/auth/".
struct Target {
    std::string path;
    std::string query;
    const Route* route = nullptr;
};
Target readTarget(const std::string& target);

} // namespace tally::service::operations
