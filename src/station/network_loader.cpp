/*
 * Finds and loads the network module at run time. Each candidate path is tried in turn, and the
 * first that exists, opens and has the entry symbol is used, returning what its entry point gives.
 * networkParts does this once and keeps the result, including the failure text, for every later
 * call.
 */
#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "station/network_parts.h"

namespace station {
namespace {

// Beside the program in a build folder; in the package's private library
// folder once installed.
std::vector<std::filesystem::path> modulePlaces() {
    std::error_code failed;
    // The program's own path comes from /proc/self/exe; if that link cannot be read no place is
    // tried and the default reason is reported.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) return {};
    const std::filesystem::path folder = program.parent_path();
    return {folder / CS_NETWORK_MODULE, folder.parent_path() / "lib" / "currentsense" / CS_NETWORK_MODULE};
}

const NetworkParts* loadNetworkParts(std::string& error) {
    std::string why = "found neither beside the program nor in its ../lib/currentsense";
    for (const std::filesystem::path& place : modulePlaces()) {
        if (!std::filesystem::exists(place)) continue;
        // Never closed: the parts it makes live until the program ends.
        void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            // Keeps the latest failure; a later place that succeeds returns without using it.
            why = ::dlerror();
            continue;
        }
        using Entry = const NetworkParts* (*)();
        if (auto entry = reinterpret_cast<Entry>(::dlsym(module, "currentsense_network_parts"))) return entry();
        why = place.string() + " has no entry point";
    }
    error = "cannot load the network module " CS_NETWORK_MODULE ": " + why;
    return nullptr;
}

}  // namespace

const NetworkParts* networkParts(std::string& error) {
    static std::string failure;
    // Static locals are initialized once, on the first call, so the load is attempted only once
    // and its failure text is reused afterwards.
    static const NetworkParts* const parts = loadNetworkParts(failure);
    // error is written only on failure; on success it is left as the caller passed it.
    if (!parts) error = failure;
    return parts;
}

}  // namespace station
