#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// The client's public address from the outside lookup service ("/cityjson?ie=utf-8" on the
// client-address host). No screen calls it: it is kept as part of the utility set that Widgets
// offers every screen.
namespace ClientAddressLookup {

// Fetches the address without blocking: completion gets {"cip", "cname"}, or nothing when the
// fetch fails, times out or answers something else. It runs once on the main thread, unless
// context is gone by then.
using ClientIPBlock = std::function<void(const std::optional<QMap<QString, QString>>& result)>;
void queryClientIP(QObject* context, ClientIPBlock completion, double timeoutSeconds = 10);
// The lookup's answer text ("var returnCitySN = {...};") read into {"cip", "cname"}; nothing
// for another beginning. Any input is safe.
std::optional<QMap<QString, QString>> parseClientIPAnswer(const QByteArray& body);
// Test-only seam: look the address up on this scheme and host; an empty text restores the
// build setting.
void setClientIPHostForTesting(const QString& host);

} // namespace ClientAddressLookup
