#pragma once

#include "service/SecodeVault.h"

#include <optional>
#include <string>
#include <vector>

namespace tally::service {

// The command line of tally-service.
class ServiceOptions {
public:
    std::string host = "127.0.0.1";
    unsigned short port = 8443;
    std::string database;
    std::string certFile;
    std::string keyFile;
    std::optional<std::string> secodeFile;
    bool seedDemo = false;
    int pageSize = 20;
    int kdfIterations = SecodeVault::defaultIterations;
    bool help = false;
    // Lift a lock-out of the security code in the database and exit; needs only --db.
    bool unlock = false;
    // Replace the security code of an existing database with the one in this file and exit; needs
    // only --db. The owner's way to a new code when the old one is forgotten.
    std::optional<std::string> setSecodeFile;

    // args without the program name. nullopt with a readable error on anything unexpected.
    static std::optional<ServiceOptions> parse(const std::vector<std::string>& args, std::string& error);
    static std::string usage();
    // The file holds four digits, optionally followed by a line break.
    static std::optional<std::string> readSecodeFile(const std::string& path, std::string& error);
};

} // namespace tally::service
