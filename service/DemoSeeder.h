#pragma once

#include "service/TallyStore.h"

#include <cstdint>

namespace tally::service {

// Demo data for a first look at the app: groups, codes in every state, notices and jump
// buttons, a popup title and a few weeks of launch statistics.
class DemoSeeder {
public:
    // Adds the demo data only to a database without groups, so a restart never doubles it.
    // true when something was added.
    static bool seed(TallyStore& store, std::int64_t now);

private:
    // Launch statistics for the four weeks up to and including the day of seeding, adding up to
    // codeLaunches, the sum of the demo codes' "launch" counts.
    static void addLaunchDays(TallyStore& store, std::int64_t now, std::int64_t codeLaunches);
};

} // namespace tally::service
