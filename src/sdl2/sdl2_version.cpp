// Placeholder until this library's first real sources land.
namespace sdl2 { const char* libraryName() { return "sdl2"; } }
