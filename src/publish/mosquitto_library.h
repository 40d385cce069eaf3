#pragma once

#include <mosquitto.h>

#include <string>

namespace publish {

// libmosquitto's functions that the MQTT publisher calls, found in the
// library when MQTT is first asked for. A run that does not publish over
// MQTT never maps libmosquitto, nor the TLS library it brings with it (about
// 1.8 MB of a logger's resident memory).
struct MosquittoLibrary {
    decltype(&::mosquitto_lib_init) lib_init;
    decltype(&::mosquitto_new) create;
    decltype(&::mosquitto_destroy) destroy;
    decltype(&::mosquitto_int_option) int_option;
    decltype(&::mosquitto_connect_callback_set) connect_callback_set;
    decltype(&::mosquitto_disconnect_callback_set) disconnect_callback_set;
    decltype(&::mosquitto_publish_callback_set) publish_callback_set;
    decltype(&::mosquitto_log_callback_set) log_callback_set;
    decltype(&::mosquitto_max_inflight_messages_set) max_inflight_messages_set;
    decltype(&::mosquitto_reconnect_delay_set) reconnect_delay_set;
    decltype(&::mosquitto_will_set) will_set;
    decltype(&::mosquitto_username_pw_set) username_pw_set;
    decltype(&::mosquitto_tls_set) tls_set;
    decltype(&::mosquitto_connect_async) connect_async;
    decltype(&::mosquitto_loop_start) loop_start;
    decltype(&::mosquitto_loop_stop) loop_stop;
    decltype(&::mosquitto_disconnect) disconnect;
    decltype(&::mosquitto_publish) publish;
    decltype(&::mosquitto_strerror) strerror;
    decltype(&::mosquitto_connack_string) connack_string;
};

// Loads and initialises the library, once for the process. Null, with
// `error` saying why, when it is missing or lacks a function.
const MosquittoLibrary* loadMosquitto(std::string& error);

}  // namespace publish
