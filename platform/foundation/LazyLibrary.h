#pragma once

#include <mutex>

namespace platform {

// A shared library opened when the app first needs it instead of by the program loader at start:
// what the first frame does not need should not delay it. The library stays open for the rest of
// the run. Failures are logged; callers then report their own failure.
class LazyLibrary {
public:
    // The library by its versioned name ("libcurl.so.4"), or nullptr.
    static void* open(const char* soname);
    // Looks `name` up in the library; false when it is missing.
    template <typename Function> static bool resolve(void* library, const char* name, Function& function) {
        function = reinterpret_cast<Function>(symbol(library, name));
        return function != nullptr;
    }

    // The library's table of functions, opened and filled once for the whole run (thread-safe) by
    // fill, which resolves every entry; nullptr when the library or an entry is missing. Each table
    // type belongs to one library.
    template <typename Table>
    static const Table* table(const char* soname, bool (*fill)(void* library, Table& table)) {
        static std::once_flag once;
        static Table loaded;
        static bool complete = false;
        std::call_once(once, [soname, fill] {
            void* library = open(soname);
            complete = library && fill(library, loaded);
        });
        return complete ? &loaded : nullptr;
    }

private:
    static void* symbol(void* library, const char* name);
};

} // namespace platform
