/*
 * Loads libpq at run time and hands out its function pointers. Libpq keeps them in a
 * function-local static filled by Load. Load opens the library and resolves each function in the
 * QUINTAR_LIBPQ_FUNCTIONS list, throwing StoreError when the library or any symbol cannot be
 * found.
 */
#include "store/libpq_functions.h"

#include "store/store.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace quintar::store {

namespace {

[[noreturn]] void Unavailable(const char* file, const std::string& cause)
{
    throw StoreError(std::string("Der Server-Betrieb braucht die Bibliothek ") + file
        + " (Paket libpq5); sie kann nicht geladen werden: " + cause);
}

LibpqFunctions Load()
{
    const char* named = std::getenv("QUINTAR_LIBPQ");
    // An unset or empty QUINTAR_LIBPQ falls back to libpq.so.5.
    const char* file = named && *named ? named : "libpq.so.5";
    // Never closed: connections and results may live to the end.
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        Unavailable(file, dlerror());
    LibpqFunctions functions;
// Each pointer is cast to the type of the declared function of the same name, and the first symbol
// the library lacks stops the load.
#define QUINTAR_LIBPQ_LOAD(name)                                                                                       \
    functions.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                                       \
    if (!functions.name)                                                                                               \
        Unavailable(file, #name " fehlt");
    QUINTAR_LIBPQ_FUNCTIONS(QUINTAR_LIBPQ_LOAD)
#undef QUINTAR_LIBPQ_LOAD
    return functions;
}

} // namespace

// The static is initialised once; callers that arrive together wait for that first initialisation
// to finish.
const LibpqFunctions& Libpq()
{
    // A throwing initialisation leaves it to the next call.
    static const LibpqFunctions functions = Load();
    return functions;
}

} // namespace quintar::store
