// tally-service: the stand-in authorization-code service, over HTTPS.
#include "service/HttpsServer.h"
#include "service/ServiceOptions.h"
#include "service/TallyService.h"

#include <csignal>
#include <fstream>
#include <iostream>
#include <pthread.h>

using namespace tally::service;

int main(int argc, char** argv) {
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
