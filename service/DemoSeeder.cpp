#include "service/DemoSeeder.h"

#include "service/CodeMaker.h"
#include "service/TimeText.h"

namespace tally::service {

void DemoSeeder::addLaunchDays(TallyStore& store, std::int64_t now, std::int64_t codeLaunches) {
    constexpr std::int64_t day = 86400;
    constexpr int days = 28;
    // Every sixth day has no launches, so the list shows the gaps its header explains.
    const auto weight = [](int daysAgo) -> std::int64_t {
        return daysAgo % 6 == 5 ? 0 : 5 + (daysAgo * 37) % 41;
    };
    std::int64_t weightSum = 0;
    for (int daysAgo = 0; daysAgo < days; ++daysAgo) {
        weightSum += weight(daysAgo);
    }
    // The days share out the codes' own launch counts, so that both views of the demo tell the
    // same total; what the rounding leaves goes to the day of seeding, which is always listed.
    std::int64_t shared = 0;
    for (int daysAgo = days - 1; daysAgo >= 1; --daysAgo) {
        const std::int64_t count = codeLaunches * weight(daysAgo) / weightSum;
        if (count > 0) {
            store.addLaunches(TimeText::day(now - daysAgo * day), count);
            shared += count;
        }
    }
    if (codeLaunches - shared > 0) {
        store.addLaunches(TimeText::day(now), codeLaunches - shared);
    }
}

bool DemoSeeder::seed(TallyStore& store, std::int64_t now) {
    if (!store.groups().empty()) {
        return false;
    }
    constexpr std::int64_t day = 86400;
    store.database().transaction([&] {
        const std::int64_t standard = *store.insertGroup("默认分组");
        const std::int64_t vip = *store.insertGroup("VIP 用户");
        const std::int64_t trial = *store.insertGroup("试用");
        store.insertGroup("空分组");

        struct Demo {
            std::int64_t group;
            const char* unit;
            std::int64_t duration;
            std::int64_t createdDaysAgo;
            std::int64_t startedDaysAgo; // < 0: never used
            std::int64_t open;
            std::int64_t launch;
            const char* remark;
            const char* hint;
        };
        // Unused, used and running, switched off, expired and never started codes, spread
        // over the groups; 30 of them so that the list has a second page.
        const Demo kinds[] = {
            {standard, "day", 30, 10, 8, 1, 12, "老客户", "欢迎回来"},
            {standard, "month", 1, 40, 35, 1, 57, "", ""},
            {standard, "week", 1, 30, 20, 1, 9, "已过期示例", ""},
            {vip, "year", 1, 60, 50, 1, 230, "VIP", "尊贵的会员"},
            {vip, "day", 7, 5, 2, 0, 3, "暂停使用", ""},
            {trial, "hour", 12, 3, 2, 1, 1, "试用已结束", ""},
            {trial, "day", 3, 1, -1, 1, 0, "", "试用三天"},
            {standard, "day", 10, 2, -1, 1, 0, "", ""},
            {vip, "month", 3, 4, -1, 0, 0, "未开始且关闭", ""},
            {trial, "minute", 30, 0, -1, 1, 0, "", ""},
        };
        int n = 0;
        std::int64_t codeLaunches = 0;
        for (int round = 0; round < 3; ++round) {
            for (const Demo& kind : kinds) {
                TallyStore::NewCode code;
                code.tally =
                    CodeMaker::make(CodeMaker::unitLetter(kind.unit)).value_or("DEMO" + std::to_string(n));
                code.createtime = now - kind.createdDaysAgo * day - (30 - n) * 60;
                code.duration = kind.duration;
                code.unit = kind.unit;
                code.groupId = kind.group;
                code.open = kind.open;
                code.launch = kind.launch;
                code.remark = kind.remark;
                code.hint = kind.hint;
                if (kind.startedDaysAgo >= 0) {
                    code.state = 1;
                    code.begintime = now - kind.startedDaysAgo * day;
                    code.endtime = TimeText::add(*code.begintime, kind.unit, static_cast<int>(kind.duration));
                }
                store.insertCode(code);
                codeLaunches += kind.launch;
                ++n;
            }
        }

        store.setEndtip(1);
        store.setTitle("温馨提示");
        store.setNotice(0, {"欢迎使用，本应用已更新到最新版本。", "https://localhost:8443/", 1, 0});
        store.setNotice(vip, {"尊贵的 VIP 用户，感谢您的支持！", "", 1, 0});
        store.setJump(0, {"前往官网", "https://localhost:8443/", 1});
        store.setJump(vip, {"联系客服", "tel:10000", 0});
        addLaunchDays(store, now, codeLaunches);
    });
    return true;
}

} // namespace tally::service
