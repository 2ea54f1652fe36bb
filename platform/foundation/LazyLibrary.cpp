/*
 * Opens shared libraries and looks up symbols through dlopen and dlsym, logging each failure with
 * the loader's reason or the missing name, and returns nullptr.
 */
#include "platform/foundation/LazyLibrary.h"

#include "platform/foundation/Log.h"

#include <dlfcn.h>

namespace platform {

void* LazyLibrary::open(const char* soname) {
    // RTLD_NOW resolves every symbol at open, so unmet dependencies fail here, not at a later
    // call.
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        Log::write(QStringLiteral("cannot load %1: %2")
                       .arg(QLatin1String(soname), QString::fromLocal8Bit(why ? why : "")));
    }
    return library;
}

void* LazyLibrary::symbol(void* library, const char* name) {
    void* found = dlsym(library, name);
    if (!found) {
        Log::write(QStringLiteral("a loaded library lacks %1").arg(QLatin1String(name)));
    }
    return found;
}

} // namespace platform
