/*
 * Opens the two libraries at run time and fills the function pointers by exported name. load()
 * must succeed before the pointers are used; lastSdlError() alone checks its own pointer. After a
 * failure some pointers may be set and others still null.
 */
#include "sdl2/sdlapi.h"

#include <dlfcn.h>

namespace sdl2 {
namespace {

// Leaves out untouched when the name is missing. The cast checks nothing, so the member's declared
// signature must match the library's function exactly.
template <typename Fn>
bool resolve(void* lib, const char* name, Fn& out, QString& error)
{
    void* sym = ::dlsym(lib, name);
    if (!sym) {
        error = QStringLiteral("missing function %1").arg(QString::fromLatin1(name));
        return false;
    }
    out = reinterpret_cast<Fn>(sym);
    return true;
}

void* open(const QString& name, QString& error)
{
    // RTLD_NOW makes unresolved dependencies fail here instead of at the first call.
    void* lib = ::dlopen(name.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        error = QString::fromLocal8Bit(::dlerror());
    return lib;
}

} // namespace

// The member's name doubles as the exported name, so renaming a pointer breaks its lookup.
#define ORVANTA_RESOLVE(lib, fn) resolve(lib, #fn, fn, m_error)

bool SdlApi::load(const QString& sdlLibrary, const QString& mixerLibrary)
{
    if (m_loaded)
        return true;
    void* sdl = open(sdlLibrary, m_error);
    if (!sdl)
        return false;
    void* mixer = open(mixerLibrary, m_error);
    if (!mixer)
        return false;
    // The chain stops at the first missing function, so the error names that one: without Mix_Init
    // it reads "missing function Mix_Init" and later pointers are not looked up.
    m_loaded = ORVANTA_RESOLVE(sdl, SDL_GetError) && ORVANTA_RESOLVE(sdl, SDL_GetNumAudioDevices)
        && ORVANTA_RESOLVE(sdl, SDL_GetAudioDeviceName) && ORVANTA_RESOLVE(sdl, SDL_RWFromMem)
        && ORVANTA_RESOLVE(mixer, Mix_Init) && ORVANTA_RESOLVE(mixer, Mix_OpenAudio)
        && ORVANTA_RESOLVE(mixer, Mix_CloseAudio) && ORVANTA_RESOLVE(mixer, Mix_LoadWAV_RW)
        && ORVANTA_RESOLVE(mixer, Mix_FreeChunk) && ORVANTA_RESOLVE(mixer, Mix_PlayChannelTimed)
        && ORVANTA_RESOLVE(mixer, Mix_Playing) && ORVANTA_RESOLVE(mixer, Mix_LoadMUS)
        && ORVANTA_RESOLVE(mixer, Mix_LoadMUS_RW) && ORVANTA_RESOLVE(mixer, Mix_FreeMusic)
        && ORVANTA_RESOLVE(mixer, Mix_FadeInMusic) && ORVANTA_RESOLVE(mixer, Mix_HaltMusic)
        && ORVANTA_RESOLVE(mixer, Mix_PauseMusic) && ORVANTA_RESOLVE(mixer, Mix_ResumeMusic)
        && ORVANTA_RESOLVE(mixer, Mix_PlayingMusic);
    // Drops the text left by an earlier failed attempt.
    if (m_loaded)
        m_error.clear();
    return m_loaded;
}

#undef ORVANTA_RESOLVE

QString SdlApi::lastSdlError() const
{
    if (!SDL_GetError)
        return {};
    const char* e = SDL_GetError();
    return e ? QString::fromUtf8(e) : QString();
}

} // namespace sdl2
