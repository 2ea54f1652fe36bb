/*
 * Reads the service's command line into a ServiceOptions value, with an error text for the first
 * problem found, and reads a security code from a file. parse walks the arguments once and takes
 * the next argument as the value of any option that needs one. It then checks how the options
 * combine and which files are required, and --help skips those checks. Numbers go through
 * readNumber, and the listen address goes through splitListen.
 */
#include "service/ServiceOptions.h"

#include <fstream>
#include <sstream>

namespace tally::service {
namespace {

// Accepts digits only, with no sign or blanks. The cap of 9 characters keeps the value below one
// billion, so the loop cannot overflow a long before the range check.
bool readNumber(const std::string& text, long min, long max, long& out) {
    if (text.empty() || text.size() > 9) {
        return false;
    }
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    if (value < min || value > max) {
        return false;
    }
    out = value;
    return true;
}

bool splitListen(const std::string& text, std::string& host, unsigned short& port) {
    // The last colon splits host from port, so IPv6 colons stay in the host: "[::1]:8443" gives
    // the host "::1" and the port 8443. A leading colon, as in ":8443", leaves no host and is
    // refused.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2); // [::1]:8443
    }
    long value = 0;
    // Port 0 passes. "host:" fails because readNumber refuses empty text.
    if (host.empty() || !readNumber(text.substr(colon + 1), 0, 65535, value)) {
        return false;
    }
    port = static_cast<unsigned short>(value);
    return true;
}

} // namespace

std::string ServiceOptions::usage() {
    return "usage: tally-service --db FILE --cert FILE --key FILE [--listen HOST:PORT] [--secode-file FILE]\n"
           "                     [--seed-demo] [--page-size N] [--kdf-iterations N]\n"
           "       tally-service --db FILE --unlock\n"
           "       tally-service --db FILE --set-secode-file FILE [--kdf-iterations N]\n"
           "  --listen HOST:PORT   address to serve on (default 127.0.0.1:8443; port 0 picks a free one)\n"
           "  --db FILE            SQLite database (created when missing)\n"
           "  --cert FILE          PEM certificate chain of the server\n"
           "  --key FILE           PEM private key of the server\n"
           "  --secode-file FILE   four-digit security code, used when the database has none yet\n"
           "  --seed-demo          add demo data to a database without groups\n"
           "  --page-size N        codes per page, 1 to 1000 (default 20)\n"
           "  --kdf-iterations N   PBKDF2 iterations for a newly set security code (default 600000)\n"
           "  --unlock             lift a lock-out after wrong security codes, then exit (also while\n"
           "                       the service runs)\n"
           "  --set-secode-file FILE  replace the security code of an existing database with the\n"
           "                       four digits in FILE, then exit (also while the service runs)\n";
}

std::optional<ServiceOptions> ServiceOptions::parse(const std::vector<std::string>& args,
                                                    std::string& error) {
    ServiceOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto value = [&](std::string& out) {
            // An empty next argument counts as a missing value. Otherwise the value is consumed by
            // advancing i, so "--db --cert" takes "--cert" as the database path.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string text;
        long number = 0;
        // Options may come in any order and may repeat, and a later value replaces an earlier one.
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--unlock") {
            options.unlock = true;
        } else if (arg == "--seed-demo") {
            options.seedDemo = true;
        } else if (arg == "--listen") {
            if (!value(text)) {
                return std::nullopt;
            }
            // splitListen may already have written to host, but the options are dropped anyway.
            if (!splitListen(text, options.host, options.port)) {
                error = "--listen expects HOST:PORT, got \"" + text + "\"";
                return std::nullopt;
            }
        } else if (arg == "--db") {
            if (!value(options.database)) {
                return std::nullopt;
            }
        } else if (arg == "--cert") {
            if (!value(options.certFile)) {
                return std::nullopt;
            }
        } else if (arg == "--key") {
            if (!value(options.keyFile)) {
                return std::nullopt;
            }
        } else if (arg == "--secode-file") {
            if (!value(text)) {
                return std::nullopt;
            }
            options.secodeFile = text;
        } else if (arg == "--set-secode-file") {
            if (!value(text)) {
                return std::nullopt;
            }
            options.setSecodeFile = text;
        } else if (arg == "--page-size") {
            if (!value(text)) {
                return std::nullopt;
            }
            if (!readNumber(text, 1, 1000, number)) {
                error = "--page-size expects a number from 1 to 1000, got \"" + text + "\"";
                return std::nullopt;
            }
            // The range 1 to 1000 is checked before the narrowing cast, so the int always holds
            // the value read.
            options.pageSize = static_cast<int>(number);
        } else if (arg == "--kdf-iterations") {
            if (!value(text)) {
                return std::nullopt;
            }
            if (!readNumber(text, 1, 100'000'000, number)) {
                error = "--kdf-iterations expects a positive number, got \"" + text + "\"";
                return std::nullopt;
            }
            options.kdfIterations = static_cast<int>(number);
        } else {
            error = "unknown argument \"" + arg + "\"";
            return std::nullopt;
        }
    }
    // With --help, a missing --db, --cert or --key is not reported.
    if (options.help) {
        return options;
    }
    // The two one-shot modes cannot be combined in one run.
    if (options.unlock && options.setSecodeFile) {
        error = "--unlock and --set-secode-file are separate runs";
        return std::nullopt;
    }
    // Example: "--db x --unlock" needs only --db. A normal run that lacks only --key fails with
    // "--key is required", and when several are missing the first in the order db, cert, key is
    // named.
    for (const auto& [name, field] :
         {std::pair{"--db", &options.database}, std::pair{"--cert", &options.certFile},
          std::pair{"--key", &options.keyFile}}) {
        if ((options.unlock || options.setSecodeFile) && field != &options.database) {
            continue; // lifting a lock-out or setting a new code touches only the database
        }
        if (field->empty()) {
            error = std::string(name) + " is required";
            return std::nullopt;
        }
    }
    return options;
}

std::optional<std::string> ServiceOptions::readSecodeFile(const std::string& path, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot read the security code file " + path;
        return std::nullopt;
    }
    std::ostringstream content;
    content << file.rdbuf();
    std::string code = content.str();
    // Only trailing line breaks and spaces are trimmed, so "1234\n" gives "1234". Leading blanks
    // or a tab still fail the check.
    while (!code.empty() && (code.back() == '\n' || code.back() == '\r' || code.back() == ' ')) {
        code.pop_back();
    }
    if (!SecodeVault::isWellFormed(code)) {
        // The file's content is not repeated here: it may be the code itself with a typo.
        error = "the security code file " + path + " must hold exactly four digits";
        return std::nullopt;
    }
    return code;
}

} // namespace tally::service
