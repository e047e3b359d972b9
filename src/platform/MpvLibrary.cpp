// The engine's library is not linked: it pulls in some two hundred libraries
// whose loading and relocation took most of the time from exec to the main
// window. It is loaded beside the windows' creation (EnginePreparation) or on
// the first mpv_create. The engine functions the device uses are defined here
// and forward to the library once it is loaded.
#include "platform/MpvLibrary.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

std::string orvo::EngineLibraryName() { return "libmpv.so." + std::to_string(MPV_CLIENT_API_VERSION >> 16); }

namespace {

void* Library() {
    static void* handle = [] {
        void* h = dlopen(orvo::EngineLibraryName().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) std::fprintf(stderr, "orvo: %s\n", dlerror());
        return h;
    }();
    return handle;
}

// Every function but mpv_create is reached only through a handle that
// mpv_create returned, so the library is there by then.
template <class Fn>
Fn Symbol(const char* name) {
    void* library = Library();
    void* symbol = library ? dlsym(library, name) : nullptr;
    if (!symbol) {
        std::fprintf(stderr, "orvo: the video engine has no %s\n", name);
        std::abort();
    }
    return reinterpret_cast<Fn>(symbol);
}

}  // namespace

#define ORVO_FORWARD(ret, name, params, args)                            \
    extern "C" ret name params {                                         \
        static const auto fn = Symbol<decltype(&name)>(#name);          \
        return fn args;                                                  \
    }

extern "C" mpv_handle* mpv_create(void) {
    if (!Library()) return nullptr;
    static const auto fn = Symbol<decltype(&mpv_create)>("mpv_create");
    return fn();
}

ORVO_FORWARD(int, mpv_initialize, (mpv_handle * ctx), (ctx))
ORVO_FORWARD(void, mpv_terminate_destroy, (mpv_handle * ctx), (ctx))
ORVO_FORWARD(const char*, mpv_error_string, (int error), (error))
ORVO_FORWARD(int, mpv_command, (mpv_handle * ctx, const char** args), (ctx, args))
ORVO_FORWARD(int, mpv_command_ret, (mpv_handle * ctx, const char** args, mpv_node* result), (ctx, args, result))
ORVO_FORWARD(void, mpv_free_node_contents, (mpv_node * node), (node))
ORVO_FORWARD(int, mpv_get_property, (mpv_handle * ctx, const char* name, mpv_format format, void* data),
             (ctx, name, format, data))
ORVO_FORWARD(int, mpv_set_option_string, (mpv_handle * ctx, const char* name, const char* data), (ctx, name, data))
ORVO_FORWARD(int, mpv_set_property_string, (mpv_handle * ctx, const char* name, const char* data), (ctx, name, data))
ORVO_FORWARD(int, mpv_observe_property, (mpv_handle * ctx, uint64_t id, const char* name, mpv_format format),
             (ctx, id, name, format))
ORVO_FORWARD(void, mpv_set_wakeup_callback, (mpv_handle * ctx, void (*cb)(void*), void* d), (ctx, cb, d))
ORVO_FORWARD(void, mpv_free, (void* data), (data))
ORVO_FORWARD(int, mpv_hook_add, (mpv_handle * ctx, uint64_t id, const char* name, int priority),
             (ctx, id, name, priority))
ORVO_FORWARD(int, mpv_hook_continue, (mpv_handle * ctx, uint64_t id), (ctx, id))
ORVO_FORWARD(mpv_event*, mpv_wait_event, (mpv_handle * ctx, double timeout), (ctx, timeout))
ORVO_FORWARD(int, mpv_render_context_create, (mpv_render_context * *res, mpv_handle* mpv, mpv_render_param* params),
             (res, mpv, params))
ORVO_FORWARD(void, mpv_render_context_free, (mpv_render_context * ctx), (ctx))
ORVO_FORWARD(int, mpv_render_context_render, (mpv_render_context * ctx, mpv_render_param* params), (ctx, params))
ORVO_FORWARD(void, mpv_render_context_set_update_callback,
             (mpv_render_context * ctx, mpv_render_update_fn callback, void* callback_ctx), (ctx, callback, callback_ctx))
ORVO_FORWARD(uint64_t, mpv_render_context_update, (mpv_render_context * ctx), (ctx))
