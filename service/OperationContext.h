#pragma once

#include "service/OperationReply.h"
#include "service/RequestParams.h"

#include <cstdint>
#include <functional>

namespace tally::service {

class SecodeVault;
class SessionRegistry;
class TallyStore;

namespace operations {

// What an operation works with besides its parameters.
struct OperationContext {
    // The writer's store for operations that change anything, a reader's otherwise.
    TallyStore& store;
    // Seconds since 1970, read when an operation needs the time.
    const std::function<std::int64_t()>& clock;
    int pageSize;
    SecodeVault& vault;
    SessionRegistry& sessions;

    std::int64_t now() const { return clock(); }
};

// One operation of the web API, one per path.
using Operation = Reply (*)(const RequestParams&, const OperationContext&);

} // namespace operations
} // namespace tally::service
