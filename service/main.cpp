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

// The operator's way out after someone has locked the owner out with wrong codes. It works
// beside a running service: the service reads the lock from the database at every try.
int liftLockout(const std::string& database) {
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
        tally::service::SecodeVault vault(db, writer, tally::service::SecodeVault::defaultIterations);
        vault.createSchema();
        std::cout << (vault.lift() ? "the security code lock-out is lifted\n"
                                   : "the security code was not locked\n");
    } catch (const std::exception& e) {
        std::cerr << "tally-service: cannot use database " << database << ": " << e.what() << "\n";
        return 2;
    }
    return 0;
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
