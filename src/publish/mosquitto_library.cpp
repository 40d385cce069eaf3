/*
 * Loads libmosquitto at run time with dlopen and fills a MosquittoLibrary table of function
 * pointers by name with dlsym. Loading is tried once per process under std::call_once. The table,
 * the success flag and the failure text are function statics, so every later call gets the same
 * pointer or the same error without trying again.
 */
#include "publish/mosquitto_library.h"

#include <dlfcn.h>

#include <mutex>

namespace publish {
namespace {

template <typename Function>
bool resolve(void* handle, const char* name, Function& function, std::string& missing) {
    // dlsym returns a void*, which is cast to the member's pointer type. The name that fails is
    // kept for the error.
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    if (function == nullptr) missing = name;
    return function != nullptr;
}

bool findAll(void* handle, MosquittoLibrary& m, std::string& missing) {
    // The && chain stops at the first missing symbol, so missing names only that one and later
    // members stay unset. On success all twenty are filled.
    return resolve(handle, "mosquitto_lib_init", m.lib_init, missing) &&
           resolve(handle, "mosquitto_new", m.create, missing) &&
           resolve(handle, "mosquitto_destroy", m.destroy, missing) &&
           resolve(handle, "mosquitto_int_option", m.int_option, missing) &&
           resolve(handle, "mosquitto_connect_callback_set", m.connect_callback_set, missing) &&
           resolve(handle, "mosquitto_disconnect_callback_set", m.disconnect_callback_set, missing) &&
           resolve(handle, "mosquitto_publish_callback_set", m.publish_callback_set, missing) &&
           resolve(handle, "mosquitto_log_callback_set", m.log_callback_set, missing) &&
           resolve(handle, "mosquitto_max_inflight_messages_set", m.max_inflight_messages_set, missing) &&
           resolve(handle, "mosquitto_reconnect_delay_set", m.reconnect_delay_set, missing) &&
           resolve(handle, "mosquitto_will_set", m.will_set, missing) &&
           resolve(handle, "mosquitto_username_pw_set", m.username_pw_set, missing) &&
           resolve(handle, "mosquitto_tls_set", m.tls_set, missing) &&
           resolve(handle, "mosquitto_connect_async", m.connect_async, missing) &&
           resolve(handle, "mosquitto_loop_start", m.loop_start, missing) &&
           resolve(handle, "mosquitto_loop_stop", m.loop_stop, missing) &&
           resolve(handle, "mosquitto_disconnect", m.disconnect, missing) &&
           resolve(handle, "mosquitto_publish", m.publish, missing) &&
           resolve(handle, "mosquitto_strerror", m.strerror, missing) &&
           resolve(handle, "mosquitto_connack_string", m.connack_string, missing);
}

}  // namespace

const MosquittoLibrary* loadMosquitto(std::string& error) {
    static std::once_flag once;
    static MosquittoLibrary library{};
    static bool loaded = false;
    static std::string problem;
    std::call_once(once, [] {
        // Never closed: its network threads live as long as the publishers.
        void* handle = ::dlopen(CS_MOSQUITTO_SONAME, RTLD_NOW | RTLD_LOCAL);
        // The library was opened with RTLD_NOW, so unresolved symbols fail the load here, and with
        // RTLD_LOCAL, so its symbols are not offered to objects loaded later. dlerror can return
        // null, hence the fallback text.
        if (handle == nullptr) {
            const char* why = ::dlerror();
            problem = "MQTT needs libmosquitto (" CS_MOSQUITTO_SONAME "): " + std::string(why ? why : "not found");
            return;
        }
        std::string missing;
        if (!findAll(handle, library, missing)) {
            problem = CS_MOSQUITTO_SONAME " lacks " + missing;
            return;
        }
        // The library's own init runs only after every symbol resolved. loaded is set last, so an
        // early return leaves it false.
        library.lib_init();
        loaded = true;
    });
    // error is written only on failure; on success it stays as the caller left it.
    if (!loaded) error = problem;
    return loaded ? &library : nullptr;
}

}  // namespace publish
