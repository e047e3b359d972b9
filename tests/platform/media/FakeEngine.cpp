// A stand-in for the engine's library that falls short, for runs of the
// program that must refuse it: built without ORVO_FAKE_OLD it lacks the
// hooks, the event queue and the rendering; with it, it has every function
// but reports a client API older than the headers. What it has answers as
// the real library would, so only the check at the load can stop a run.
#include <mpv/client.h>
#include <mpv/render.h>

namespace {
int handle;
#ifdef ORVO_FAKE_OLD
mpv_event none{};
#endif
}  // namespace

extern "C" {

unsigned long mpv_client_api_version(void) {
#ifdef ORVO_FAKE_OLD
    return MPV_MAKE_VERSION(1, 109);  // the API before the headers' major version
#else
    return MPV_CLIENT_API_VERSION;
#endif
}

mpv_handle* mpv_create(void) { return reinterpret_cast<mpv_handle*>(&handle); }
int mpv_initialize(mpv_handle*) { return 0; }
void mpv_terminate_destroy(mpv_handle*) {}
const char* mpv_error_string(int) { return "fake engine"; }
int mpv_set_option_string(mpv_handle*, const char*, const char*) { return 0; }
int mpv_set_property_string(mpv_handle*, const char*, const char*) { return 0; }
int mpv_observe_property(mpv_handle*, uint64_t, const char*, mpv_format) { return 0; }
void mpv_set_wakeup_callback(mpv_handle*, void (*)(void*), void*) {}
void mpv_free(void*) {}
int mpv_command(mpv_handle*, const char**) { return 0; }
int mpv_get_property(mpv_handle*, const char*, mpv_format, void*) { return MPV_ERROR_PROPERTY_UNAVAILABLE; }

#ifdef ORVO_FAKE_OLD
int mpv_command_ret(mpv_handle*, const char**, mpv_node* result) {
    result->format = MPV_FORMAT_NONE;
    return 0;
}
void mpv_free_node_contents(mpv_node*) {}
int mpv_hook_add(mpv_handle*, uint64_t, const char*, int) { return 0; }
int mpv_hook_continue(mpv_handle*, uint64_t) { return 0; }
mpv_event* mpv_wait_event(mpv_handle*, double) { return &none; }
int mpv_render_context_create(mpv_render_context**, mpv_handle*, mpv_render_param*) {
    return MPV_ERROR_UNSUPPORTED;
}
void mpv_render_context_free(mpv_render_context*) {}
int mpv_render_context_render(mpv_render_context*, mpv_render_param*) { return MPV_ERROR_UNSUPPORTED; }
void mpv_render_context_set_update_callback(mpv_render_context*, mpv_render_update_fn, void*) {}
uint64_t mpv_render_context_update(mpv_render_context*) { return 0; }
#endif
}
