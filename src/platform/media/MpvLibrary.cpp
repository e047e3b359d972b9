// The engine's library is not linked: it pulls in some two hundred libraries
// whose loading and relocation took most of the time from exec to the main
// window. It is loaded beside the windows' creation (EnginePreparation) or on
// the first mpv_create. The engine functions the device uses are defined here
// and forward to the library once it is loaded.
//
// Every one of them is looked up at that load, and the library's client API
// is checked there: a library without one of them, of another major version
// or older than the headers is no library at all, so the open fails with the
// engine's error, as with no library, instead of the program aborting later.
#include "platform/media/MpvLibrary.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <dlfcn.h>

#include <cstdio>
#include <string>

// The library's way in, read at the load or defined below on their own.
#define ORVO_MPV_ENTRY(X)                                     \
    X(unsigned long, mpv_client_api_version, (void), ())      \
    X(mpv_handle*, mpv_create, (void), ())

// The rest, forwarded as they are: result, name, parameters, arguments.
#define ORVO_MPV_FORWARDED(X)                                                                    \
    X(int, mpv_initialize, (mpv_handle * ctx), (ctx))                                            \
    X(void, mpv_terminate_destroy, (mpv_handle * ctx), (ctx))                                    \
    X(const char*, mpv_error_string, (int error), (error))                                       \
    X(int, mpv_command, (mpv_handle * ctx, const char** args), (ctx, args))                      \
    X(int, mpv_command_ret, (mpv_handle * ctx, const char** args, mpv_node* result),             \
      (ctx, args, result))                                                                       \
    X(void, mpv_free_node_contents, (mpv_node * node), (node))                                   \
    X(int, mpv_get_property, (mpv_handle * ctx, const char* name, mpv_format format, void* data), \
      (ctx, name, format, data))                                                                 \
    X(int, mpv_set_option_string, (mpv_handle * ctx, const char* name, const char* data),        \
      (ctx, name, data))                                                                         \
    X(int, mpv_set_property_string, (mpv_handle * ctx, const char* name, const char* data),      \
      (ctx, name, data))                                                                         \
    X(int, mpv_observe_property, (mpv_handle * ctx, uint64_t id, const char* name, mpv_format f), \
      (ctx, id, name, f))                                                                        \
    X(void, mpv_set_wakeup_callback, (mpv_handle * ctx, void (*cb)(void*), void* d), (ctx, cb, d)) \
    X(void, mpv_free, (void* data), (data))                                                      \
    X(int, mpv_hook_add, (mpv_handle * ctx, uint64_t id, const char* name, int priority),        \
      (ctx, id, name, priority))                                                                 \
    X(int, mpv_hook_continue, (mpv_handle * ctx, uint64_t id), (ctx, id))                        \
    X(mpv_event*, mpv_wait_event, (mpv_handle * ctx, double timeout), (ctx, timeout))            \
    X(int, mpv_render_context_create,                                                            \
      (mpv_render_context * *res, mpv_handle* mpv, mpv_render_param* params), (res, mpv, params)) \
    X(void, mpv_render_context_free, (mpv_render_context * ctx), (ctx))                          \
    X(int, mpv_render_context_render, (mpv_render_context * ctx, mpv_render_param* params),      \
      (ctx, params))                                                                             \
    X(void, mpv_render_context_set_update_callback,                                              \
      (mpv_render_context * ctx, mpv_render_update_fn callback, void* callback_ctx),             \
      (ctx, callback, callback_ctx))                                                             \
    X(uint64_t, mpv_render_context_update, (mpv_render_context * ctx), (ctx))

std::string orvo::EngineLibraryName() { return "libmpv.so." + std::to_string(MPV_CLIENT_API_VERSION >> 16); }

namespace {

struct Functions {
#define ORVO_FIELD(ret, name, params, args) ret(*name) params = nullptr;
    ORVO_MPV_ENTRY(ORVO_FIELD)
    ORVO_MPV_FORWARDED(ORVO_FIELD)
#undef ORVO_FIELD
};

// Same major version, and at least the minor one the headers describe.
bool CompatibleVersion(unsigned long version) {
    return version >> 16 == MPV_CLIENT_API_VERSION >> 16 &&
           (version & 0xFFFF) >= (MPV_CLIENT_API_VERSION & 0xFFFF);
}

const Functions* Load() {
    const std::string file = orvo::EngineLibraryName();
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "orvo: %s\n", dlerror());
        return nullptr;
    }
    static Functions table;
    bool complete = true;
#define ORVO_RESOLVE(ret, name, params, args)                                                \
    table.name = reinterpret_cast<ret(*) params>(dlsym(library, #name));                     \
    if (!table.name) {                                                                       \
        std::fprintf(stderr, "orvo: the video engine %s has no %s\n", file.c_str(), #name); \
        complete = false;                                                                    \
    }
    ORVO_MPV_ENTRY(ORVO_RESOLVE)
    ORVO_MPV_FORWARDED(ORVO_RESOLVE)
#undef ORVO_RESOLVE
    if (complete && !CompatibleVersion(table.mpv_client_api_version())) {
        const unsigned long version = table.mpv_client_api_version();
        std::fprintf(stderr, "orvo: the video engine %s has client API %lu.%lu, not %lu.%lu or a later %lu.x\n",
                     file.c_str(), version >> 16, version & 0xFFFF, MPV_CLIENT_API_VERSION >> 16,
                     MPV_CLIENT_API_VERSION & 0xFFFF, MPV_CLIENT_API_VERSION >> 16);
        complete = false;
    }
    if (!complete) {
        table = Functions{};
        dlclose(library);
        return nullptr;
    }
    return &table;
}

// Loaded once: a library found wanting stays refused.
const Functions* Table() {
    static const Functions* const table = Load();
    return table;
}

}  // namespace

// The way in: null, as from the engine itself, when the library is missing
// or wanting. Every other function is reached only through the handle it
// returned, so the table is there by then.
extern "C" mpv_handle* mpv_create(void) {
    const Functions* table = Table();
    return table ? table->mpv_create() : nullptr;
}

#define ORVO_FORWARD(ret, name, params, args) \
    extern "C" ret name params { return Table()->name args; }
ORVO_MPV_FORWARDED(ORVO_FORWARD)
