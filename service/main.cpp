// tally-service: the stand-in authorization-code service, over HTTPS.
#include "service/HttpsServer.h"
#include "service/SecodeVault.h"
#include "service/ServiceOptions.h"
#include "service/SqliteDatabase.h"
#include "service/TallyService.h"

#include <csignal>
#include <fstream>
#include <iostream>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>

namespace {

// Runs one change on the security code's tables of an existing database, beside a running service
// or not: the service reads the code and the lock from the database at every try.
template <typename Change> int changeVault(const std::string& database, int iterations, Change change) {
    if (!std::ifstream(database).good()) {
        std::cerr << "tally-service: cannot read " << database << "\n";
        return 2;
    }
    tally::service::SqliteDatabase db;
    std::string error;
    if (!db.open(database, error)) {
        std::cerr << "tally-service: " << error << "\n";
        return 2;
    }
    try {
        std::mutex writer;
        tally::service::SecodeVault vault(db, writer, iterations);
        vault.createSchema();
        return change(vault);
    } catch (const std::exception& e) {
        std::cerr << "tally-service: cannot use database " << database << ": " << e.what() << "\n";
        return 2;
    }
}

// The operator's way out after someone has locked the owner out with wrong codes.
int liftLockout(const std::string& database) {
    return changeVault(database, tally::service::SecodeVault::defaultIterations, [](auto& vault) {
        std::cout << (vault.lift() ? "the security code lock-out is lifted\n"
                                   : "the security code was not locked\n");
        return 0;
    });
}

// The owner's way to a new code when the old one is forgotten: only someone who may write the
// database file can do it. The code comes from a file, never from the command line, which other
// local users can read, and is neither printed nor logged.
int setSecode(const std::string& database, const std::string& file, int iterations) {
    std::string error;
    const std::optional<std::string> code = tally::service::ServiceOptions::readSecodeFile(file, error);
    if (!code) {
        std::cerr << "tally-service: " << error << "\n";
        return 2;
    }
    return changeVault(database, iterations, [&](auto& vault) {
        if (!vault.set(*code)) {
            std::cerr << "tally-service: the security code could not be set\n";
            return 2;
        }
        std::cout << "the security code is set\n";
        return 0;
    });
}

} // namespace

using namespace tally::service;

int main(int argc, char** argv) {
    // Everything the service writes (the database, its -wal and -shm files) is for its owner
    // only: the database holds the security code's hash.
    umask(S_IRWXG | S_IRWXO);

    // SIGINT and SIGTERM are taken by sigwait below; blocked before any thread starts, so the
    // server thread never sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::string error;
    const std::optional<ServiceOptions> options =
        ServiceOptions::parse(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << "tally-service: " << error << "\n" << ServiceOptions::usage();
        return 2;
    }
    if (options->help) {
        std::cout << ServiceOptions::usage();
        return 0;
    }
    if (options->unlock) {
        return liftLockout(options->database);
    }
    if (options->setSecodeFile) {
        return setSecode(options->database, *options->setSecodeFile, options->kdfIterations);
    }

    // A missing certificate is found before the database is touched, so a failed start leaves
    // no security code behind.
    for (const std::string& file : {options->certFile, options->keyFile}) {
        if (!std::ifstream(file).good()) {
            std::cerr << "tally-service: cannot read " << file << "\n";
            return 2;
        }
    }

    TallyService::Settings settings;
    settings.databasePath = options->database;
    settings.pageSize = options->pageSize;
    settings.kdfIterations = options->kdfIterations;
    settings.seedDemo = options->seedDemo;
    if (options->secodeFile) {
        settings.initialSecode = ServiceOptions::readSecodeFile(*options->secodeFile, error);
        if (!settings.initialSecode) {
            std::cerr << "tally-service: " << error << "\n";
            return 2;
        }
    }

    TallyService service;
    if (!service.open(settings, error)) {
        std::cerr << "tally-service: " << error << "\n";
        return 2;
    }
    HttpsServer server(service);
    if (!server.start(options->host, options->port, options->certFile, options->keyFile, error)) {
        std::cerr << "tally-service: " << error << "\n";
        return 2;
    }
    std::cout << "listening on " << server.address() << std::endl;

    int received = 0;
    sigwait(&stopSignals, &received);
    std::cerr << "tally-service: stopping\n";
    server.stop();
    return 0;
}
